#pragma once

#include <QByteArray>
#include <QUrl>

#include <optional>
#include <variant>

namespace orvanta {

// An event of one download: progress(fraction, totalCompleted) while the
// response arrives (both about the response as sent, the JSON text with the
// encoded contents, not the decoded bytes), then result(data, url) with the
// decoded contents. A download from a provider yields no url; the member lets
// callers pass on events that point at a stored copy.
class APIDownload {
public:
    enum class Kind { progress, result };

    static APIDownload progress(double fraction, double totalCompleted)
    {
        return APIDownload(Progress { fraction, totalCompleted });
    }
    static APIDownload result(QByteArray data, std::optional<QUrl> url = std::nullopt)
    {
        return APIDownload(Result { std::move(data), std::move(url) });
    }

    Kind kind() const { return Kind(m_value.index()); }
    // The payloads; 0, empty bytes and none for the other case.
    double fraction() const;
    double totalCompleted() const;
    QByteArray data() const;
    std::optional<QUrl> url() const;

    friend bool operator==(const APIDownload &, const APIDownload &) = default;

private:
    struct Progress {
        double fraction;
        double totalCompleted;
        friend bool operator==(const Progress &, const Progress &) = default;
    };
    struct Result {
        QByteArray data;
        std::optional<QUrl> url;
        friend bool operator==(const Result &, const Result &) = default;
    };
    explicit APIDownload(std::variant<Progress, Result> value)
        : m_value(std::move(value))
    {
    }

    std::variant<Progress, Result> m_value;
};

} // namespace orvanta
