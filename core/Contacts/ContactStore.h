#pragma once

#include "Base/Runtime/Store.h"
#include "Base/Sync/APIStoreAction.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactStoreAction.h"

#include <QList>

namespace orvanta {

class Cache;

// The contacts of the local store and the computed contact of each address:
// one record of kind computed that merges the address's other records (team
// over personal over enriched and generated).
//
// Publishes APIStoreAction values of contacts on the thread that changed
// them; updated(contact) announces a changed contact.
class ContactStore : public Store<APIStoreAction<Contact, ContactStoreAction>> {
public:
    // Over the shared local store; created on first use, never released.
    static ContactStore &instance();

    explicit ContactStore(Cache &cache);

    // The computed contact of one address from that address's records: the
    // first computed record when there is one; otherwise a new contact for
    // the address with every record merged into it, weakest level first.
    // With no records the new contact stays generated and is stored; in
    // every other case nothing is written.
    Contact compute(const QString &email, const QList<Contact> &contacts) const;

    // Merges next into old and returns it: id, and team when present, come
    // from next; old's level gains next's kind's; old becomes computed.
    static Contact patch(Contact old, const Contact &next);

private:
    Cache &m_cache;
};

} // namespace orvanta
