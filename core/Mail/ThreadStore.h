#pragma once

#include <atomic>

namespace orvanta {

// The store of the mailbox threads, so far as the session needs it: the flag
// of its background pass. The pass itself comes with the thread subsystem.
class ThreadStore {
public:
    // The process-wide store, made on first use and never destroyed.
    static ThreadStore &instance();

    // True while a background pass runs; false lets the next run start one.
    // Read and written from any thread.
    std::atomic<bool> isRunning { false };

private:
    ThreadStore() = default;
};

} // namespace orvanta
