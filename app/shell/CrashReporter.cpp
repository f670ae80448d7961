/*
 * Turns each call into one line of text and passes it to note(), which logs it and appends it to a
 * list guarded by a mutex; calls() returns a copy taken under the same lock.
 */
#include "shell/CrashReporter.h"

#include <QLoggingCategory>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(reporterLog, "orvanta.app.reporter", QtWarningMsg)

} // namespace

CrashReporter &CrashReporter::sharedInstance()
{
    static auto *shared = new CrashReporter; // lives as long as the process
    return *shared;
}

void CrashReporter::start()
{
    note(QStringLiteral("start"));
}

void CrashReporter::setUserIdentifier(const QString &id)
{
    note(QStringLiteral("user ") + id);
}

void CrashReporter::record(
    const QString &name, std::optional<bool> success, const std::optional<QVariantMap> &attributes)
{
    // Absent parts add nothing to the line, while a map that is present but empty still adds "
    // {}".
    QString call = QStringLiteral("record ") + name;
    if (success)
        call += *success ? QStringLiteral(" true") : QStringLiteral(" false");
    // Attribute names only: their values may be anything the caller had.
    if (attributes)
        call += QStringLiteral(" {") + attributes->keys().join(QLatin1Char(',')) + QLatin1Char('}');
    note(call);
}

QStringList CrashReporter::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void CrashReporter::note(const QString &call)
{
    qCDebug(reporterLog).noquote() << "crash reporter:" << call;
    // Taken after the debug line is written, so the lock covers only the append.
    std::lock_guard lock(m_mutex);
    m_calls << call;
}

} // namespace orvanta
