#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <mutex>
#include <optional>

namespace orvanta {

// Stands where a crash and usage-event reporter would be: there is none on
// this platform and nothing of the user goes to a third party, so each call
// is recorded (a debug line and calls()) and nothing else happens.
class CrashReporter {
public:
    static CrashReporter &sharedInstance();

    void start();
    // The signed-in user, by id only: the address is never handed over.
    void setUserIdentifier(const QString &id);
    // A usage event: its name, a success flag where the kind has one, and its
    // attributes (none when there are none).
    void record(const QString &name, std::optional<bool> success, const std::optional<QVariantMap> &attributes);

    // What was called, one line per call, e.g. "record signUp false {error}".
    QStringList calls() const;

private:
    void note(const QString &call);

    mutable std::mutex m_mutex;
    QStringList m_calls;
};

} // namespace orvanta
