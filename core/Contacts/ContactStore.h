#pragma once

#include "Base/Sync/MultiStore.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactGroup.h"
#include "Contacts/ContactSort.h"
#include "Contacts/ContactStoreAction.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvanta {

class ContactDispatcher;

// The name order of contact lists: the full name (the address when there is
// none) followed by the address, compared by UTF-16 code unit, so case
// matters and no locale applies.
bool contactNameKeyLess(const Contact &a, const Contact &b);

// The one store of contacts. An address may have one stored record of each
// kind (team, personal, enriched, generated) and a computed record merging
// them, which screens show: computed() builds and stores it, the contact bus
// drops it when the address's records change.
//
// | operation                | service (on queue)                            | afterwards                           |
// |--------------------------|-----------------------------------------------|--------------------------------------|
// | create(contact)          | POST v2/contacts (Contact)                    | reply team or personal, invalidated, |
// | create(contact, team)    | POST v2/contacts, team set (Sync)             | stored as the computed record        |
// | update(contact)          | PATCH v2/contacts/<idHash(none)> (Contact)    | nothing                              |
// | addGroup / removeGroup   | POST v2/contacts/<idHash(level)>/apply (Sync) | invalidated                          |
// | delete_(contacts)        | DELETE v2/contacts/<idHash(kind)> per stored  | handleDelete; not found counts done  |
// |                          | personal or team record (Sync)                |                                      |
// | populate(contact)        | GET v1/enrichedContacts/<address> (Contact)   | stored enriched, invalidated         |
//
// Each key and address is one encoded path segment. Queries and merges run
// on the caller's thread and never fail (an unreadable store gives no
// records); a failed request fails the stream, keeping earlier steps. Bus
// actions are handled on the sender's thread before it returns.
class ContactStore : public MultiStore<Contact, ContactStoreAction> {
public:
    // Over the shared local store and bus; made on first use, never released.
    static ContactStore &instance();
    static std::shared_ptr<ContactStore> create(Dependencies dependencies, ContactDispatcher &dispatcher);

    // Every stored record of one kind, in the store's order.
    std::vector<Contact> fetch(ContactType type) const;
    // The record of an id.
    using MultiStore::fetch;
    // One merged contact per address among the group's members (records
    // listing exactly its id), not stored.
    std::vector<Contact> fetch(const ContactGroup &group, std::optional<ContactType> patchLevel = std::nullopt,
        ContactSort sort = ContactSort::name) const;
    // One merged contact per address whose address (local or domain part),
    // given, family or full name begins with the text, ignoring case and
    // accents; every address for an empty text. Not stored. The level has no
    // default, since a text alone asks for the record of that id.
    std::vector<Contact> fetch(const QString &searchQuery, std::optional<ContactType> patchLevel,
        ContactSort sort = ContactSort::lastSent) const;

    // The computed contact of an address ("Name <addr>" or "addr"): the
    // stored one unless force, else merged from the address's records and
    // stored unless ignoreSave.
    Contact computed(const QString &email, bool force = false, bool ignoreSave = false) const;
    // The first computed record when there is one; otherwise a new contact
    // for the address with every record merged into it, weakest level first.
    // With no records the new contact stays generated and is stored; in
    // every other case nothing is written.
    Contact compute(const QString &email, const QList<Contact> &contacts) const;
    // Held while computed contacts are read, merged and stored, by computed()
    // and by a contact page's rebuild of them: a merge read before a page came
    // and stored after it would outlive the page's records (a picture lost).
    static std::recursive_mutex &computeMutex();
    // Merges next into old and returns it (team over personal over the rest).
    static Contact patch(Contact old, const Contact &next);
    // Asks the service for the address's enriched record when it is due (at
    // most every 14 days); returns at once.
    void populate(const Contact &contact);

    Observable<Contact> create(const Contact &contact);
    Observable<Contact> create(const Contact &contact, const QString &team);
    Observable<Contact> update(const Contact &contact);
    // update() for a contact with a personal or team level, else create();
    // queue is not used.
    Observable<Contact> save(const Contact &contact, const std::optional<Scheduler> &queue = std::nullopt) override;
    // Makes sure the contact exists at the service at the level; the contact
    // itself when its level already holds it.
    Observable<Contact> upsert(const Contact &contact, ContactType level = ContactType::personal);
    // Deletes the stored personal and team records of the contacts'
    // addresses; one Empty at once when there are none.
    Observable<Empty> delete_(const QList<Contact> &contacts);
    using MultiStore::delete_;
    Observable<Contact> addGroup(const Contact &contact, const ContactGroup &group);
    Observable<Contact> removeGroup(const Contact &contact, const ContactGroup &group);

    QString resourceName() const override { return QStringLiteral("contacts"); }
    int version() const override { return 2; }
    ContactDispatcher &dispatcher() const { return m_dispatcher; }

    ContactStore(Dependencies dependencies, ContactDispatcher &dispatcher);

private:
    void subscribeDispatcher();
    void handleGroupDelete(const QString &group);
    std::vector<Contact> merged(
        const std::vector<Contact> &matches, std::optional<ContactType> patchLevel, ContactSort sort, bool reuse) const;
    Observable<Contact> created(Observable<Contact> request, std::optional<ContactType> kind);
    Observable<Contact> apply(
        const Contact &contact, const ContactGroup &group, bool add, std::optional<Contact> invalidate = std::nullopt);

    ContactDispatcher &m_dispatcher;
};

} // namespace orvanta
