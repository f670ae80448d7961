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
//
// The service's answers to save() and delete_() are handled on the main
// thread, whoever calls: their local writes, their publications and the
// streams' values and errors arrive there.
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

    // POST v2/contacts/<key>/notes for a note with an empty id (isNew plays
    // no part), else PATCH v2/contacts/<key>/notes/<id>. The answer is
    // stored through handleSave and then announced as updated in every case,
    // also when a newer stored copy was kept. queue is not used. A note
    // without a contact key fails at once with edgeCase and sends nothing;
    // an answer without an id fails with serverError and is not stored.
    Observable<ContactNote> save(
        const ContactNote &note, const std::optional<Scheduler> &queue = std::nullopt) override;
    // DELETE v2/contacts/<key>/notes/<id> with the stored note's key; an id
    // not stored succeeds at once without a request, the service's not found
    // counts as deleted, any other failure keeps the note. A stored note
    // without a contact key fails at once with edgeCase and is kept.
    Observable<Empty> delete_(const QString &id) override;

    QString resourceName() const override { return QStringLiteral("contactNotes"); }
    int version() const override { return 2; }
    ContactDispatcher &dispatcher() const { return m_dispatcher; }

    ContactNoteStore(Dependencies dependencies, ContactDispatcher &dispatcher);

private:
    ContactDispatcher &m_dispatcher;
};

} // namespace orvanta
