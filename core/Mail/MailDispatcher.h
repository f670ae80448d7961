#pragma once

#include "Mail/MailAction.h"
#include "Observables/Publisher.h"

namespace orvanta {

// The bus of thread operations. Publishes MailAction events synchronously on
// the emitting thread to the subscribers of that moment; nothing is replayed,
// so an announcement made while nobody listens is lost.
class MailDispatcher : public Publisher<MailAction> {
public:
    MailDispatcher() = default;

    // The process-wide dispatcher, created on first use, never destroyed.
    static MailDispatcher &sharedInstance();
};

} // namespace orvanta
