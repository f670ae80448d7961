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
// rebuilds it. Also carries the removal of a contact group. Stores nothing,
// never completes.
//
// | action   | emitted by                                   | when                               |
// |----------|----------------------------------------------|------------------------------------|
// | delete_  | invalidate(): the contact store (enrichment, | a team, personal or enriched       |
// |          | writes), the history syncs                   | record changed, arrived or went    |
// | strip    | strip(): the group store after a successful  | a contact group no longer exists   |
// |          | delete_, the history applier for a group the |                                    |
// |          | history deleted                              |                                    |
//
// Delivery is synchronous, to every subscriber in publication order, on the
// publishing thread (the Contact, Sync or history queue, or the main thread),
// before invalidate() or strip() returns; nothing is replayed to later
// subscribers. The bus takes no lock of its own. The group and note stores
// subscribe and ignore every action.
class ContactDispatcher : public Dispatcher<ContactAction> {
public:
    // The process-wide bus, made on first use (any thread), never released.
    static ContactDispatcher &instance();

    // Marks every contact computed, in the caller's own list (so the caller
    // sees the change), and publishes delete_ with them in their order; an
    // empty list is published too.
    void invalidate(QList<Contact> &contacts);
    void strip(const QString &groupId);
};

} // namespace orvanta
