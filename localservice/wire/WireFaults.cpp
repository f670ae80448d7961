/*
 * Keeps one process-wide fault handler behind a mutex and passes each reported fault to it, or to
 * qWarning when none is set.
 */
#include "localservice/wire/WireFaults.h"

#include <QtGlobal>

#include <mutex>

namespace orvanta::loopback {

namespace {

std::mutex faultMutex;

FaultHandler &installedHandler()
{
    static FaultHandler handler;
    return handler;
}

} // namespace

void setFaultHandler(FaultHandler handler)
{
    std::lock_guard lock(faultMutex);
    installedHandler() = std::move(handler);
}

void reportFault(const QString &fault)
{
    // Copied under the lock and called after it is released, so a handler may itself report or
    // replace the handler without deadlocking.
    FaultHandler handler;
    {
        std::lock_guard lock(faultMutex);
        handler = installedHandler();
    }
    if (handler)
        handler(fault);
    else
        qWarning("loopback: %s", qPrintable(fault));
}

} // namespace orvanta::loopback
