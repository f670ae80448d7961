/*
 * Keeps several records per address (personal, team, enriched, generated) and merges them into one
 * computed contact, which is cached as a record of its own. Reads find matching records, gather
 * all records of the same addresses and merge them from the weakest kind to the strongest. Writes
 * go to the service, and most then invalidate the affected contacts on the shared bus. The store
 * also listens to that bus: it deletes the contacts named there and strips deleted groups from the
 * records. Asynchronous handlers hold the store weakly and lock it before use.
 */
#include "Contacts/ContactStore.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "Base/Store/Predicate.h"
#include "Contacts/ContactDispatcher.h"
#include "Observables/Zip.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/SystemLog.h"
#include "Team/TeamStore.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <limits>

namespace orvanta {

namespace {

// Large address sets are asked for in slices, so no statement grows
// without bound.
constexpr qsizetype addressChunk = 500;
// Fourteen days in seconds (1,209,600), the unit secsTo() returns in populate().
constexpr qint64 populateInterval = 14 * 24 * 3600;

// The address is appended so that contacts with equal names still have a fixed order. A contact
// without a full name sorts by its address.
QString nameKey(const Contact &contact)
{
    return contact.fullName.value_or(contact.email) + contact.email;
}

double lastSentInterval(const Contact &contact, const QDateTime &now)
{
    // Minus infinity puts contacts never written to at the end of the descending order.
    if (!contact.lastSent)
        return -std::numeric_limits<double>::infinity();
    // Seconds from now, negative for the past: a mail sent an hour ago gives -3600 and one sent a
    // day ago -86400, so the larger value is the more recent.
    return double(now.msecsTo(*contact.lastSent)) / 1000.0;
}

void sortContacts(std::vector<Contact> &contacts, ContactSort sort)
{
    if (sort == ContactSort::name) {
        std::sort(contacts.begin(), contacts.end(), contactNameKeyLess);
        return;
    }
    // Read once, so every comparison uses the same reference time; a clock moving during the sort
    // could make the order inconsistent.
    const QDateTime now = TimeSource::instance().currentDateTime();
    std::sort(contacts.begin(), contacts.end(),
        [&now](const Contact &a, const Contact &b) { return lastSentInterval(a, now) > lastSentInterval(b, now); });
}

bool passesLevel(const Contact &contact, std::optional<ContactType> level)
{
    // Compares ranks, not single flags. A set of 5 (personal and generated) passes for personal,
    // as 5 >= 4, but not for team, as 5 < 8. A set of 12 passes for both.
    return !level || contact.patchLevel.rawValue >= patchLevel(*level).rawValue;
}

Query contactQuery(const std::optional<Predicate> &predicate)
{
    return Query { .entity = Contact::entityName(), .predicate = predicate };
}

// The records whose address is one of emails, with extra AND-ed in, a slice
// at a time.
std::vector<Contact> fetchByAddresses(
    const Cache &cache, const QStringList &emails, const std::optional<Predicate> &extra = std::nullopt)
{
    std::vector<Contact> found;
    // 1200 addresses make three queries, starting at 0, 500 and 1000, the last with 200 addresses.
    // An empty list makes none.
    for (qsizetype start = 0; start < emails.size(); start += addressChunk) {
        // The slice is wrapped in one QVariant because the format has a single placeholder for the
        // whole list.
        Predicate predicate
            = Predicate::format(QStringLiteral("email IN %@"), { QVariant(emails.mid(start, addressChunk)) });
        if (extra)
            predicate = Predicate::andPredicate({ *extra, predicate });
        std::vector<Contact> slice = cache.fetchAll<Contact>(contactQuery(predicate));
        found.insert(found.end(), std::make_move_iterator(slice.begin()), std::make_move_iterator(slice.end()));
    }
    return found;
}

Observable<Empty> notFoundIsDone(Observable<Empty> request)
{
    // Deleting something the service no longer has counts as success, so the steps that follow can
    // still remove the local copy. Any other error is passed on.
    return request.catch_([](const Error &error) {
        if (const APIError *cause = error.as<APIError>(); cause && cause->kind() == APIError::Case::notFound)
            return SingleEmitObservable(Empty {});
        return ImmediateErrorObservable<Empty>(error);
    });
}

} // namespace

bool contactNameKeyLess(const Contact &a, const Contact &b)
{
    return nameKey(a) < nameKey(b);
}

ContactStore::ContactStore(Dependencies dependencies, ContactDispatcher &dispatcher)
    : MultiStore(std::move(dependencies))
    , m_dispatcher(dispatcher)
{
}

std::shared_ptr<ContactStore> ContactStore::create(Dependencies dependencies, ContactDispatcher &dispatcher)
{
    auto store = std::make_shared<ContactStore>(std::move(dependencies), dispatcher);
    // Done after construction because weak_from_this() is empty until a shared_ptr owns the store.
    store->subscribeDispatcher();
    return store;
}

// Read side

std::vector<Contact> ContactStore::fetch(ContactType type) const
{
    // Gives the raw records of one kind, without merging.
    return cache().fetchAll<Contact>(Query { .entity = Contact::entityName(),
        .parameters = QueryParameters { { QStringLiteral("type"), rawValue(type) } } });
}

std::vector<Contact> ContactStore::fetch(
    const ContactGroup &group, std::optional<ContactType> patchLevel, ContactSort sort) const
{
    // An empty id is contained in every list of groups.
    if (group.id.isEmpty())
        return {};
    std::vector<Contact> matches = cache().fetchAll<Contact>(
        contactQuery(Predicate::format(QStringLiteral("groupsAsString CONTAINS[cd] %@"), { group.id })));
    // The substring test also finds "g10" for "g1".
    std::erase_if(matches, [&group](const Contact &contact) { return !contact.groups.contains(group.id); });
    // Other records of the same address may not list the group and so are missing from matches;
    // merged() has to fetch them again by address.
    return merged(matches, patchLevel, sort, false);
}

std::vector<Contact> ContactStore::fetch(
    const QString &searchQuery, std::optional<ContactType> patchLevel, ContactSort sort) const
{
    if (searchQuery.isEmpty())
        return merged(cache().fetchAll<Contact>(contactQuery(std::nullopt)), patchLevel, sort, true);
    const QVariantList text { searchQuery };
    const Predicate predicate = Predicate::orPredicate({
        Predicate::format(QStringLiteral("email CONTAINS[cd] %@"), { QLatin1Char('@') + searchQuery }),
        Predicate::format(QStringLiteral("email BEGINSWITH[cd] %@"), text),
        Predicate::format(QStringLiteral("givenName BEGINSWITH[cd] %@"), text),
        Predicate::format(QStringLiteral("familyName BEGINSWITH[cd] %@"), text),
        Predicate::format(QStringLiteral("fullName BEGINSWITH[cd] %@"), text),
    });
    return merged(cache().fetchAll<Contact>(contactQuery(predicate)), patchLevel, sort, false);
}

std::vector<Contact> ContactStore::merged(
    const std::vector<Contact> &matches, std::optional<ContactType> patchLevel, ContactSort sort, bool reuse) const
{
    QStringList emails;
    QSet<QString> seen;
    for (const Contact &contact : matches) {
        // One matching record that passes the level is enough to bring in its address. The merge
        // below then uses all records of that address, also those that did not pass.
        if (passesLevel(contact, patchLevel) && !seen.contains(contact.email)) {
            seen.insert(contact.email);
            emails << contact.email;
        }
    }
    if (emails.isEmpty())
        return {};
    // With every record at hand already, the second fetch would read them again.
    std::vector<Contact> fetched;
    if (!reuse)
        fetched = fetchByAddresses(cache(), emails);
    const std::vector<Contact> &records = reuse ? matches : fetched;
    QHash<QString, QList<Contact>> byEmail;
    byEmail.reserve(emails.size());
    for (const Contact &record : records) {
        // With reuse, matches still holds records of addresses that were filtered out above; these
        // are skipped.
        if (seen.contains(record.email))
            byEmail[record.email].append(record);
    }
    std::vector<Contact> result;
    result.reserve(size_t(emails.size()));
    // compute() is called once per distinct address, in the order of first appearance, which
    // sortContacts() then replaces.
    for (const QString &email : emails)
        result.push_back(compute(email, byEmail.value(email)));
    sortContacts(result, sort);
    return result;
}

// Merge side

std::recursive_mutex &ContactStore::computeMutex()
{
    // One mutex for every store in the process. It is recursive, so a thread that already holds it
    // can still call computed().
    static std::recursive_mutex mutex;
    return mutex;
}

Contact ContactStore::computed(const QString &email, bool force, bool ignoreSave) const
{
    // Keyed as Contact::withEmail stores it: a text that is not one address
    // is all name, and must not borrow the record of an address inside it.
    const QString address = extractEmailString(receivedAddressText(email), true);
    // Held from the lookup to the save; otherwise two threads could both find no computed record
    // and both merge and store one.
    const std::lock_guard lock(computeMutex());
    if (!force) {
        if (std::optional<Contact> stored = cache().fetchSingle<Contact>(Query { .entity = Contact::entityName(),
                .parameters = QueryParameters { { QStringLiteral("email"), address },
                    { QStringLiteral("type"), rawValue(ContactType::computed) } } }))
            return *stored;
    }
    const std::vector<Contact> stored = cache().fetchAll<Contact>(Query {
        .entity = Contact::entityName(), .parameters = QueryParameters { { QStringLiteral("email"), address } } });
    const QList<Contact> records(stored.begin(), stored.end());
    Contact result = compute(email, records);
    // compute() returns the bare contact unchanged when the address has no records, so the type is
    // set here for that case too.
    result.type = ContactType::computed;
    if (!ignoreSave)
        cache().save(result);
    return result;
}

Contact ContactStore::compute(const QString &email, const QList<Contact> &contacts) const
{
    const auto computed = std::find_if(
        contacts.begin(), contacts.end(), [](const Contact &c) { return c.type == ContactType::computed; });
    // A computed record among the contacts is taken as it stands; merging happens only when there
    // is none.
    if (computed != contacts.end())
        return *computed;
    Contact result = Contact::withEmail(email);
    // An address without records gets a bare contact, which is stored at once, so this const
    // method can write to the cache.
    if (contacts.isEmpty()) {
        cache().save(result);
        return result;
    }
    // The records in order of patch level, lowest first; sorted by reference, not copied.
    std::vector<const Contact *> ordered;
    ordered.reserve(size_t(contacts.size()));
    for (const Contact &contact : contacts)
        ordered.push_back(&contact);
    // Later patches overwrite earlier ones, so the order decides who wins: rank 1 first, then
    // personal (4), then team (8). The sort is stable, so among records of equal rank the one the
    // store returned last wins.
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const Contact *a, const Contact *b) { return patchLevel(a->type).rawValue < patchLevel(b->type).rawValue; });
    for (const Contact *contact : ordered)
        result = patch(std::move(result), *contact);
    return result;
}

Contact ContactStore::patch(Contact old, const Contact &next)
{
    // Taken over without a test, so the merged contact ends with the id of the last, highest
    // ranked record.
    old.id = next.id;
    // An empty name never replaces a known one. The optional fields further down, such as bio, are
    // tested for presence only, so a present but empty value does replace the old one.
    if (!next.givenName.isEmpty())
        old.givenName = next.givenName;
    if (next.familyName && !next.familyName->isEmpty())
        old.familyName = next.familyName;
    if (next.fullName && !next.fullName->isEmpty())
        old.fullName = next.fullName;
    if (next.bio)
        old.bio = next.bio;
    if (next.organization)
        old.organization = next.organization;
    if (next.organizationTitle)
        old.organizationTitle = next.organizationTitle;
    if (!next.socialMedia.isEmpty())
        old.socialMedia = next.socialMedia;
    // The creation date of the enriched record becomes the date that populate() measures its
    // waiting time from.
    if (next.type == ContactType::enriched)
        old.populatedDate = next.createdDate;
    if (next.photoUrl)
        old.photoUrl = next.photoUrl;
    if (next.lastSent)
        old.lastSent = next.lastSent;
    if (next.team)
        old.team = next.team;
    // While no level has been merged in yet, the contact's own type gives the starting rank.
    const ContactPatchLevel current = old.patchLevel.isEmpty() ? patchLevel(old.type) : old.patchLevel;
    const ContactPatchLevel incoming = patchLevel(next.type);
    // Groups are added only by a record that outranks everything merged so far. From set 1, a
    // personal record (4) adds its groups and makes the set 5. A team record (8) then adds its own
    // and makes it 13. A second personal record after the first would add none, as 5 is not below
    // 4.
    if (current.rawValue < incoming.rawValue)
        old.groups += next.groups;
    old.patchLevel = current.united(incoming);
    old.type = ContactType::computed;
    return old;
}

// Fetches enrichment data for an address, at most once per interval for a contact that already has
// some. The checks run from cheapest to dearest: the date, the address, the local store, then the
// service.
void ContactStore::populate(const Contact &contact)
{
    const QDateTime now = TimeSource::instance().currentDateTime();
    if (contact.populatedDate && contact.populatedDate->secsTo(now) < populateInterval)
        return;
    const QString address = contact.email;
    // The address comes from received mail: one that names no resource asks nothing.
    if (address.isEmpty() || address == QLatin1String(".") || address == QLatin1String(".."))
        return;
    const std::optional<Contact> enriched = cache().fetchSingle<Contact>(Query { .entity = Contact::entityName(),
        .parameters = QueryParameters {
            { QStringLiteral("email"), address }, { QStringLiteral("type"), rawValue(ContactType::enriched) } } });
    // The enriched record is already here but the contact was merged without it, so invalidating
    // the contact is enough and no request is sent.
    if (enriched && !contact.populatedDate) {
        QList<Contact> stale { contact };
        m_dispatcher.invalidate(stale);
        return;
    }
    ContactDispatcher *dispatcher = &m_dispatcher;
    api()
        ->requestObject<Contact>(HTTPMethod::get, QStringLiteral("v1/enrichedContacts/") + API::pathSegment(address),
            std::nullopt, Scheduler::serial(Queue::Contact))
        .subscribe(
            [weak = std::weak_ptr<MultiStore>(weak_from_this()), dispatcher, address](Contact reply) {
                // The answer may arrive after the store has gone; it is then dropped.
                const auto store = weak.lock();
                if (!store)
                    return;
                // Stored as this address's record whatever address the answer names.
                if (!reply.email.isEmpty() && reply.email.compare(address, Qt::CaseInsensitive) != 0) {
                    // Keeps data about one person from being stored under the address of another.
                    // An answer with no address is accepted.
                    qCWarning(systemLog).noquote() << "Error: the enrichment of an address named another address";
                    return;
                }
                // The answer may differ in letter case, so the requested spelling is put back;
                // later lookups use that text.
                reply.email = address;
                reply.type = ContactType::enriched;
                // The set is 2 here, whereas patchLevel() would give 1 for this type; either way
                // it stays below personal (4).
                reply.patchLevel = ContactPatchLevel::enriched;
                // Stored before the bus is told, so a merge that follows the invalidation can find
                // the new record.
                store->cache().save(reply);
                QList<Contact> stale { reply };
                dispatcher->invalidate(stale);
            },
            [](const Error &) {})
        .addTo(forever());
}

// Write side

Observable<Contact> ContactStore::created(Observable<Contact> request, std::optional<ContactType> kind)
{
    return request.map(
        [weak = std::weak_ptr<MultiStore>(weak_from_this()), dispatcher = &m_dispatcher, kind](Contact reply) {
            // A given kind wins over the answer. Without one, an answer that names a team becomes
            // a team record with level 8, any other a personal one with level 4.
            reply.type = kind.value_or(reply.team ? ContactType::team : ContactType::personal);
            reply.patchLevel = patchLevel(reply.type);
            // A named list is needed because invalidate() changes its elements in place; the
            // changed first element is what gets stored and returned.
            QList<Contact> replies { reply };
            // Marks it computed: it is stored as the address's computed record.
            dispatcher->invalidate(replies);
            // Without the store only the saving is left out; the caller still gets the contact.
            if (const auto store = weak.lock())
                store->cache().save(replies.first());
            return replies.first();
        });
}

Observable<Contact> ContactStore::create(const Contact &contact)
{
    return created(
        api()->requestObject<Contact>(HTTPMethod::post, url(), contact.json(), Scheduler::serial(Queue::Contact)),
        std::nullopt);
}

Observable<Contact> ContactStore::create(const Contact &contact, const QString &team)
{
    Contact teamContact = contact;
    // Set on a copy, so the JSON names the team while the caller's contact stays as it was.
    teamContact.team = team;
    return created(
        api()->requestObject<Contact>(HTTPMethod::post, url(), teamContact.json(), syncQueue()), ContactType::team);
}

Observable<Contact> ContactStore::update(const Contact &contact)
{
    // The answer goes to the caller as it comes: nothing here stores it or tells the bus.
    return api()->requestObject<Contact>(
        HTTPMethod::patch, url(contact.idHash(std::nullopt)), contact.json(), Scheduler::serial(Queue::Contact));
}

Observable<Contact> ContactStore::save(const Contact &contact, const std::optional<Scheduler> &)
{
    // The level set decides, not the id. A set of 5 shares the personal bit with 12 (team and
    // personal) and is updated, while 1, 2 or 3 share none and lead to a create.
    if (!contact.patchLevel.isDisjoint(ContactPatchLevel { ContactPatchLevel::team, ContactPatchLevel::personal }))
        return update(contact);
    return create(contact);
}

Observable<Contact> ContactStore::upsert(const Contact &contact, ContactType level)
{
    // Nothing is sent when the contact already includes a record of this level: a set of 13
    // contains personal (4), a set of 9 does not.
    if (contact.patchLevel.contains(patchLevel(level)))
        return SingleEmitObservable(contact);
    switch (level) {
    case ContactType::team:
        // Without a current team there is no id to create the record under, so the plain save
        // decides.
        if (const std::optional<Team> team = TeamStore::sharedInstance().currentTeam())
            return create(contact, team->id);
        return save(contact);
    case ContactType::personal: {
        Contact personal = contact;
        // The team is cleared because a merged contact may carry one from its team record, and the
        // JSON would otherwise describe a team contact.
        personal.team.reset();
        return create(personal);
    }
    case ContactType::enriched:
    case ContactType::computed:
    case ContactType::generated:
        break;
    }
    return save(contact);
}

Observable<Contact> ContactStore::apply(
    const Contact &contact, const ContactGroup &group, bool add, std::optional<Contact> invalidate)
{
    const QString key = add ? QStringLiteral("addGroups") : QStringLiteral("removeGroups");
    // The group's kind selects the contact's key: a team group changes the team record, a personal
    // group the personal one.
    const QString path = url(contact.idHash(group.contactLevel()), QStringLiteral("apply"));
    return api()
        ->requestObject<Contact>(HTTPMethod::post, path, QJsonObject { { key, QJsonArray { group.id } } }, syncQueue())
        .map([dispatcher = &m_dispatcher, invalidate](const Contact &reply) {
            // The contact the caller passed is invalidated if there is one, otherwise the one in
            // the answer.
            QList<Contact> stale { invalidate.value_or(reply) };
            dispatcher->invalidate(stale);
            return reply;
        });
}

Observable<Contact> ContactStore::addGroup(const Contact &contact, const ContactGroup &group)
{
    // The record of the group's kind has to exist before the group can be applied to it, so
    // upsert() comes first and apply() runs on its result. If the first step fails, the second is
    // never sent.
    return upsert(contact, group.contactLevel())
        .flatMap([weak = std::weak_ptr<MultiStore>(weak_from_this()), group](const Contact &existing) {
            // weak_from_this() yields the base type; the cast back holds because the pointer was
            // taken from a ContactStore.
            const auto store = std::static_pointer_cast<ContactStore>(weak.lock());
            if (!store)
                return ImmediateErrorObservable<Contact>(APIError::edgeCase(QStringLiteral("Contact store gone")));
            return store->apply(existing, group, true);
        });
}

Observable<Contact> ContactStore::removeGroup(const Contact &contact, const ContactGroup &group)
{
    // No record is created first, and the contact passed in is the one invalidated, not the
    // answer.
    return apply(contact, group, false, contact);
}

Observable<Empty> ContactStore::delete_(const QList<Contact> &contacts)
{
    QStringList emails;
    for (const Contact &contact : contacts) {
        if (!emails.contains(contact.email))
            emails << contact.email;
    }
    // The contacts passed in may be merged ones, so the records behind them are looked up by
    // address. Only personal and team records are deleted at the service; an address with both
    // leads to two requests.
    const std::vector<Contact> stored = fetchByAddresses(cache(), emails,
        Predicate::format(QStringLiteral("type IN %@"),
            { QVariant(QStringList { rawValue(ContactType::personal), rawValue(ContactType::team) }) }));
    std::vector<Observable<Empty>> requests;
    requests.reserve(stored.size());
    for (const Contact &record : stored) {
        // The key is built from the record's own type, so the personal and the team record of one
        // address are addressed separately.
        const QString id = record.idHash(record.type);
        requests.push_back(notFoundIsDone(api()->requestEmpty(HTTPMethod::delete_, url(id), std::nullopt, syncQueue()))
                               .map([weak = std::weak_ptr<MultiStore>(weak_from_this()), id](const Empty &) {
                                   // The local record goes only after its own request succeeded or
                                   // was answered with not found.
                                   if (const auto store = weak.lock())
                                       store->handleDelete(id);
                                   return Empty {};
                               }));
    }
    return zip(std::move(requests)).map([](const std::vector<Empty> &) { return Empty {}; });
}

// The bus

void ContactStore::subscribeDispatcher()
{
    // Bus actions come on the sender's thread; the bus outlives the store.
    m_dispatcher
        .subscribe([weak = std::weak_ptr<MultiStore>(weak_from_this())](const ContactAction &action) {
            const auto store = std::static_pointer_cast<ContactStore>(weak.lock());
            if (!store)
                return;
            switch (action.kind()) {
            case ContactAction::Case::delete_: {
                const QList<Contact> contacts = action.contacts();
                // Deleted before the event is emitted, so a listener that reads again does not get
                // the old records.
                store->cache().deleteBatch(std::vector<Contact>(contacts.begin(), contacts.end()));
                store->emit(StoreAction::completed(ContactStoreAction::invalidated(contacts)));
                break;
            }
            case ContactAction::Case::strip:
                // Reached when a group has been deleted: ContactGroupStore::delete_ calls strip on
                // the bus with the group's id.
                store->handleGroupDelete(action.groupId());
                break;
            }
        })
        .addTo(forever());
}

void ContactStore::handleGroupDelete(const QString &group)
{
    // An empty id would match the group list of every contact in the query below.
    if (group.isEmpty())
        return;
    cache().delete_(Query {
        .entity = ContactGroup::entityName(), .parameters = QueryParameters { { QStringLiteral("id"), group } } });
    std::vector<Contact> records = cache().fetchAll<Contact>(
        contactQuery(Predicate::format(QStringLiteral("groupsAsString CONTAINS[cd] %@"), { group })));
    // Computed records are derived from the others, so only the source records are edited; the
    // computed ones are left to the invalidation below.
    std::erase_if(records, [](const Contact &contact) { return contact.type == ContactType::computed; });
    if (records.empty())
        return;
    // Whole ids are compared, so removing "g1" leaves "g10" in place, although the substring query
    // also finds that record.
    for (Contact &record : records)
        record.groups.removeAll(group);
    cache().saveBatch(records, false);
    QList<Contact> stale(records.begin(), records.end());
    // Comes after the save, so contacts merged again from here on read the shortened group lists.
    m_dispatcher.invalidate(stale);
}

} // namespace orvanta
