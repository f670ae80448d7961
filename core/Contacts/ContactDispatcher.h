#pragma once

#include "Contacts/Contact.h"
#include "Contacts/ContactAction.h"
#include "Observables/Dispatcher.h"

#include <QList>
#include <QString>

namespace orvanta {

// The bus on which stored contacts are announced stale: whoever changes a
// team, personal or enriched record of an address invalidates it here, and
// the contact store drops the address's computed record so the next lookup
// rebuilds it. Also carries the removal of a contact group. Stores nothing.
//
// Delivery is synchronous, on the publishing thread, before invalidate() or
// strip() returns; nothing is replayed to later subscribers.
class ContactDispatcher : public Dispatcher<ContactAction> {
public:
    // The process-wide bus, made on first use (any thread), never released.
    static ContactDispatcher &instance();

    // Marks every contact computed, in the caller's list, and publishes
    // delete_ with them; an empty list is published too.
    void invalidate(QList<Contact> &contacts);
    void strip(const QString &groupId);
};

} // namespace orvanta
