#pragma once

#include "Base/Sync/MultiStore.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactGroup.h"

#include <memory>
#include <vector>

namespace orvanta {

class ContactDispatcher;

// The group store's own events: none; its stream carries created, updated,
// deleted and cleared only.
enum class ContactGroupAction {};

// The user's contact groups and those shared with the team: the service's
// collection v1/contactGroups through the base store. Besides its own writes,
// the history sync publishes here: created for each group a history record
// brings, deleted for each group the service deleted (a record holding only
// the id).
//
// A successful delete_ also strips the group's id from the stored contacts
// (strip on the contact bus, on the thread that handled the answer). The
// local queries run on the caller's thread, bind every value, and never
// fail: a failing read gives 0 or an empty list.
class ContactGroupStore : public MultiStore<ContactGroup, ContactGroupAction> {
public:
    // Over the shared local store and the shared contact bus; made on first
    // use, never released.
    static ContactGroupStore &instance();
    static std::shared_ptr<ContactGroupStore> create(Dependencies dependencies, ContactDispatcher &dispatcher);

    // The stored contact records, of every kind, that list the group.
    qint64 contactsCount(const ContactGroup &group) const;
    // The stored groups among the contact's group ids, in the store's order;
    // reads nothing for a contact in no group.
    std::vector<ContactGroup> fetchGroups(const Contact &contact) const;
    // The stored groups whose name holds the text, ignoring case and
    // accents; every group for an empty text.
    std::vector<ContactGroup> search(const QString &query) const;

    // The base store's save; an answer without an id is stored nowhere and
    // fails the stream with serverError.
    Observable<ContactGroup> save(
        const ContactGroup &group, const std::optional<Scheduler> &queue = std::nullopt) override;
    // A group without an id names no group: it is not stored.
    void handleSave(const ContactGroup &group) override;
    Observable<Empty> delete_(const QString &id) override;

    QString resourceName() const override { return QStringLiteral("contactGroups"); }
    ContactDispatcher &dispatcher() const { return m_dispatcher; }

    ContactGroupStore(Dependencies dependencies, ContactDispatcher &dispatcher);

private:
    ContactDispatcher &m_dispatcher;
};

} // namespace orvanta
