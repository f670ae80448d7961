#pragma once

#include "Base/Runtime/Sync.h"

namespace orvanta {

// A sync engine whose stream ends: emitCompleted() or emitError() tells the
// current subscribers that the job is done or failed, on the calling thread.
// From then on emit() delivers nothing and a later subscriber receives the
// same ending at once. Destroying a worker disposes it (cancel(), then
// forever).
template<class T> class Worker : public Sync<T> {
public:
    Worker() = default;

    void emitError(const Error &error) { this->subject().onError(error); }
    void emitCompleted() { this->subject().onCompleted(); }
};

} // namespace orvanta
