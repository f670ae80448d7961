#pragma once

#include "Observables/Disposable.h"

#include <mutex>

namespace orvanta::detail {

// One replaceable subscription, for operators that move from one source to
// the next: set() disposes the previous one; once the slot is disposed,
// whatever is set is disposed at once.
class DisposableSlot final : public DisposableBase {
public:
    void set(const Disposable &next);
    // Sets the first subscription, unless set() has already put a later one
    // in its place (the first source ended while it was being subscribed):
    // then the first is disposed instead.
    void setFirst(const Disposable &first);
    void dispose() override;

private:
    std::mutex m_mutex;
    Disposable m_current;
    bool m_disposed = false;
    bool m_replaced = false;
};

} // namespace orvanta::detail
