#pragma once

#include "Base/Dispatch/Queue.h"

#include <utility>

namespace orvanta {

// A sync engine's cleared flag: every read and write is one synchronous block
// on the Lock queue, so that clearing the local store from any thread is seen
// by the engine's next page before it writes anything.
class LockQueueFlag {
public:
    bool get() const
    {
        bool value = false;
        Queue(Queue::Lock).queue().sync([&] { value = m_value; });
        return value;
    }
    void set(bool value)
    {
        Queue(Queue::Lock).queue().sync([&] { m_value = value; });
    }
    // Reads the flag and lowers it in one step.
    bool take()
    {
        bool value = false;
        Queue(Queue::Lock).queue().sync([&] { value = std::exchange(m_value, false); });
        return value;
    }

private:
    bool m_value = false; // touched on the Lock queue only
};

} // namespace orvanta
