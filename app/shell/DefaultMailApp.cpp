/*
 * Asks a helper program for the desktop's mail link handler, or tells it to set one, and blocks
 * the caller until the helper ends or times out. Both requests go through run(), which reports
 * success only for a normal exit with status zero. registerDefault() combines them with one key in
 * the user defaults that remembers the replaced handler.
 */
#include "shell/DefaultMailApp.h"

#include "state/UserDefaults.h"

#include "SupportingFiles/SystemLog.h"

#include <QProcess>

namespace orvanta {

namespace {

const QString mailtoType = QStringLiteral("x-scheme-handler/mailto");
const QString previousHandlerKey = QStringLiteral("previousMailHandler");
// Bounds a hung helper; it answers in milliseconds.
constexpr int helperTimeoutMs = 10000;

struct Run {
    bool ok = false;
    QByteArray output;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(helperTimeoutMs)) {
        qCWarning(systemLog()) << "Cannot run" << program << "to change the mail handler:" << process.errorString();
        return {};
    }
    if (!process.waitForFinished(helperTimeoutMs)) {
        process.kill();
        // Waits for the killed child to end, so that the QProcess is not destroyed while its
        // process still runs.
        process.waitForFinished();
        qCWarning(systemLog()) << program << "did not finish";
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qCWarning(systemLog()) << program << arguments.value(0) << "failed with status" << process.exitCode();
        return {};
    }
    return { true, process.readAllStandardOutput() };
}

} // namespace

DefaultMailApp::DefaultMailApp(QString program)
    : m_program(std::move(program))
{
}

QString DefaultMailApp::currentHandler() const
{
    const Run query = run(m_program, { QStringLiteral("query"), QStringLiteral("default"), mailtoType });
    // A failed query and an empty answer look the same to callers; trimming drops the line end
    // after the name.
    return query.ok ? QString::fromUtf8(query.output).trimmed() : QString();
}

bool DefaultMailApp::setHandler(const QString &desktopFile) const
{
    return run(m_program, { QStringLiteral("default"), desktopFile, mailtoType }).ok;
}

bool DefaultMailApp::isDefault() const
{
    return currentHandler().compare(desktopFileName, Qt::CaseInsensitive) == 0;
}

void DefaultMailApp::registerDefault(bool on) const
{
    const std::unique_ptr<QSettings> defaults = app::userDefaults();
    if (on) {
        const QString previous = currentHandler();
        // Returns before anything is stored: otherwise our own entry would be kept as the earlier
        // handler, and unregistering would put back ourselves.
        if (previous.compare(desktopFileName, Qt::CaseInsensitive) == 0)
            return;
        if (setHandler(desktopFileName) && !previous.isEmpty())
            defaults->setValue(previousHandlerKey, previous);
        return;
    }
    const QString previous = defaults->value(previousHandlerKey).toString();
    if (previous.isEmpty()) {
        qCInfo(systemLog()) << "No earlier mail handler kept; the mail handler stays as it is";
        return;
    }
    // Another program took over since: leave its choice alone.
    if (!isDefault()) {
        defaults->remove(previousHandlerKey);
        return;
    }
    // The key goes only once the earlier handler is back, so a failed attempt can be repeated.
    if (setHandler(previous))
        defaults->remove(previousHandlerKey);
}

} // namespace orvanta
