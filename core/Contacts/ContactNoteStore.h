#pragma once

#include "Base/Sync/MultiStore.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactNote.h"
#include "Contacts/ContactStoreAction.h"

#include <memory>
#include <vector>

namespace orvanta {

class ContactDispatcher;

// The notes about contacts, the user's own and the team's, kept by the
// service under each contact (v2/contacts/<key>/notes). Besides its own
// writes, the history sync publishes here: created for each note a history
// record brings, deleted for each stored note the service deleted. Never
// publishes completed.
class ContactNoteStore : public MultiStore<ContactNote, ContactStoreAction> {
public:
    // Over the shared local store and the shared contact bus; made on first
    // use, never released.
    static ContactNoteStore &instance();
    static std::shared_ptr<ContactNoteStore> create(Dependencies dependencies, ContactDispatcher &dispatcher);

    // The stored notes of the contact, in the store's order: those under its
    // key for no kind and, for a team contact, also the user's own notes on
    // the address (its personal key). On the caller's thread.
    std::vector<ContactNote> fetch(const Contact &contact) const;
    using MultiStore::fetch;

    QString resourceName() const override { return QStringLiteral("contactNotes"); }
    int version() const override { return 2; }
    ContactDispatcher &dispatcher() const { return m_dispatcher; }

    ContactNoteStore(Dependencies dependencies, ContactDispatcher &dispatcher);

private:
    ContactDispatcher &m_dispatcher;
};

} // namespace orvanta
