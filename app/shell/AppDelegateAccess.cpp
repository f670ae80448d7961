/*
 * Keeps one process-wide pointer to the delegate. The release store and acquire load let a thread
 * that reads it also see the object fully built.
 */
#include "shell/AppDelegateAccess.h"

#include <QtGlobal>

#include <atomic>

namespace orvanta::app {

namespace {

std::atomic<AppDelegate *> g_delegate = nullptr;

} // namespace

AppDelegate &appDelegate()
{
    AppDelegate *delegate = g_delegate.load(std::memory_order_acquire);
    if (!delegate)
        qFatal("appDelegate() was read before the application delegate was installed");
    return *delegate;
}

// Takes no ownership. After null is installed, the next appDelegate() call stops the program.
void installAppDelegate(AppDelegate *delegate)
{
    g_delegate.store(delegate, std::memory_order_release);
}

} // namespace orvanta::app
