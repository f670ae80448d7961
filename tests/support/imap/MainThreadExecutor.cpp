#include "support/imap/MainThreadExecutor.h"

#include "Base/Dispatch/ThreadContext.h"

namespace orvanta::test {

imapkit::CallbackExecutor mainThreadExecutor()
{
    // Through the main thread's own queue, so thread checkers see the hand-off.
    return [](std::function<void()> callback) { ThreadContext::main()->post(std::move(callback)); };
}

} // namespace orvanta::test
