#pragma once

#include <QString>

#include <variant>

namespace orvanta {

// An event of one upload: progress(fraction of the bytes sent to the storage,
// 0 to 1), then result(the cloud file, as the service named it).
class APIUpload {
public:
    enum class Kind { progress, result };

    static APIUpload progress(double fraction) { return APIUpload(Progress { fraction }); }
    static APIUpload result(QString cloudFile) { return APIUpload(Result { std::move(cloudFile) }); }

    Kind kind() const { return Kind(m_value.index()); }
    // The payloads; 0 and empty text for the other case.
    double fraction() const;
    QString cloudFile() const;

    friend bool operator==(const APIUpload &, const APIUpload &) = default;

private:
    struct Progress {
        double fraction;
        friend bool operator==(const Progress &, const Progress &) = default;
    };
    struct Result {
        QString cloudFile;
        friend bool operator==(const Result &, const Result &) = default;
    };
    explicit APIUpload(std::variant<Progress, Result> value)
        : m_value(std::move(value))
    {
    }

    std::variant<Progress, Result> m_value;
};

} // namespace orvanta
