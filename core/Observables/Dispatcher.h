#pragma once

#include "Observables/Publisher.h"

namespace orvanta {

// A bare publisher used as an event bus: whatever is emitted reaches the
// subscribers of that moment, on the emitting thread (see Publisher).
template<class T> class Dispatcher : public Publisher<T> {
public:
    Dispatcher() = default;
};

} // namespace orvanta
