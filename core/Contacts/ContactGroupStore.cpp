/*
 * Adds to the base store's handling of contact groups the rules that tie groups to contacts.
 * Queries read only the local cache, matching group ids against the list each contact record
 * carries. Writes go through the base store first. A save is then checked for an id, and a
 * successful delete is passed to the contact bus so that the id also disappears from the contact
 * records.
 */
#include "Contacts/ContactGroupStore.h"

#include "Base/Store/Predicate.h"
#include "Contacts/ContactDispatcher.h"
#include "SupportingFiles/SystemLog.h"

namespace orvanta {

ContactGroupStore::ContactGroupStore(Dependencies dependencies, ContactDispatcher &dispatcher)
    : MultiStore(std::move(dependencies))
    , m_dispatcher(dispatcher)
{
}

std::shared_ptr<ContactGroupStore> ContactGroupStore::create(Dependencies dependencies, ContactDispatcher &dispatcher)
{
    auto store = std::make_shared<ContactGroupStore>(std::move(dependencies), dispatcher);
    // The bus asks nothing of groups; the subscription keeps the store on it
    // as the contact store is.
    dispatcher.subscribe([](const ContactAction &) {}).addTo(store->forever());
    return store;
}

qint64 ContactGroupStore::contactsCount(const ContactGroup &group) const
{
    // A group the service has not created has no members; its empty id
    // would be contained in every list.
    if (group.id.isEmpty())
        return 0;
    // The count is of records, not people: an address with both a personal and a team record in
    // the group counts twice.
    return cache().count(Query { .entity = Contact::entityName(),
        .predicate = Predicate::format(QStringLiteral("groupsAsString CONTAINS[cd] %@"), { group.id }) });
}

std::vector<ContactGroup> ContactGroupStore::fetchGroups(const Contact &contact) const
{
    if (contact.groups.isEmpty())
        return {};
    std::vector<Predicate> ids;
    ids.reserve(contact.groups.size());
    // Ids g1 and g2 become id == g1 OR id == g2. An id with no stored group adds nothing to the
    // result.
    for (const QString &id : contact.groups)
        ids.push_back(Predicate::format(QStringLiteral("id == %@"), { id }));
    return cache().fetchAll<ContactGroup>(
        Query { .entity = ContactGroup::entityName(), .predicate = Predicate::orPredicate(ids) });
}

std::vector<ContactGroup> ContactGroupStore::search(const QString &query) const
{
    Query all { .entity = ContactGroup::entityName() };
    // Without a predicate the query selects every stored group.
    if (!query.isEmpty())
        all.predicate = Predicate::format(QStringLiteral("name CONTAINS[cd] %@"), { query });
    return cache().fetchAll<ContactGroup>(all);
}

Observable<ContactGroup> ContactGroupStore::save(const ContactGroup &group, const std::optional<Scheduler> &queue)
{
    return MultiStore::save(group, queue).flatMap([](const ContactGroup &reply) {
        if (reply.id.isEmpty()) {
            qCWarning(systemLog).noquote() << "Error: the service answered a contact group save without an id";
            return ImmediateErrorObservable<ContactGroup>(APIError::serverError());
        }
        return SingleEmitObservable(reply);
    });
}

void ContactGroupStore::handleSave(const ContactGroup &group)
{
    // The check in save() runs only after the base store's save has emitted, so the record has to
    // be kept out here.
    if (!group.id.isEmpty())
        MultiStore::handleSave(group);
}

Observable<Empty> ContactGroupStore::delete_(const QString &id)
{
    // The bus outlives every store, so it is safe to hold here.
    return MultiStore::delete_(id).map([dispatcher = &m_dispatcher, id](const Empty &) {
        // Runs only when the base delete succeeded; after a failure the contacts keep the id.
        dispatcher->strip(id);
        return Empty {};
    });
}

} // namespace orvanta
