/*
 * Keeps a process-wide atomic count of calls, so calling and reading the count from different
 * threads needs no lock of its own.
 */
#include "shell/ApplicationMover.h"

#include <QLoggingCategory>

#include <atomic>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(moverLog, "orvanta.app.mover", QtWarningMsg)
std::atomic<int> callCount { 0 };

} // namespace

void ApplicationMover::moveToApplicationsFolderIfNecessary()
{
    qCDebug(moverLog) << "application mover: nothing to move";
    ++callCount;
}

int ApplicationMover::calls()
{
    return callCount.load();
}

} // namespace orvanta
