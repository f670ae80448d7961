#include "History/TeamHistoryPage.h"

#include "Base/Store/Cache.h"
#include "Base/Store/CacheClearType.h"
#include "Base/Sync/ModelStorePaths.h"
#include "Contacts/ContactDispatcher.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactNoteStore.h"
#include "Integrations/IntegrationStore.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Stores/ThreadStore.h"

#include <QJsonObject>

#include <vector>

namespace orvanta {

namespace {

// The stored records of these ids, in the order of the ids; an id matches
// literally, whatever it holds.
template<class T> std::vector<T> storedTeamRecordsByIds(Cache &cache, const QStringList &ids)
{
    std::vector<T> found;
    for (const QString &id : ids) {
        if (std::optional<T> stored = cache.fetchSingle<T>(modelIdQuery(T::entityName(), id)))
            found.push_back(std::move(*stored));
    }
    return found;
}

} // namespace

TeamHistoryPage::TeamHistoryPage(
    const Dependencies &dependencies, std::function<void(const HistorySyncAction &)> publish, CompositeDisposable held)
    : m_dependencies(dependencies)
    , m_publish(std::move(publish))
    , m_held(std::move(held))
{
}

void TeamHistoryPage::apply(const QList<History> &records)
{
    for (const History &record : records)
        applyRecord(record);
    m_dependencies.cache->saveBatch(std::vector<Contact>(m_contacts.begin(), m_contacts.end()));
    m_dependencies.contacts->invalidate(m_contacts);
}

void TeamHistoryPage::applyRecord(const History &record)
{
    // The user's own stream carries these.
    if (record.object == HistoryObject::thread || record.object == HistoryObject::draft)
        return;
    applyKind(record);

    if (!record.teamMembers.isEmpty())
        m_publish(HistorySyncAction::teamUpdated());

    Cache &cache = *m_dependencies.cache;
    const std::vector<ContactGroup> groups(record.contactGroups.begin(), record.contactGroups.end());
    if (cache.saveBatch(groups)) {
        for (const ContactGroup &group : groups)
            m_dependencies.groups->emit(ContactGroupStore::StoreAction::created(group));
    }
    const std::vector<ContactNote> notes(record.contactNotes.begin(), record.contactNotes.end());
    if (cache.saveBatch(notes)) {
        for (const ContactNote &note : notes)
            m_dependencies.notes->emit(ContactNoteStore::StoreAction::created(note));
    }

    if (!m_clearedKinds.count(HistoryObject::contact)) {
        for (Contact contact : record.contacts) {
            if (m_seenEmails.contains(contact.email))
                continue;
            contact.type = ContactType::team;
            m_seenEmails.insert(contact.email);
            m_contacts.append(std::move(contact));
        }
    }

    if (record.clear == HistoryClear::all || record.clear == HistoryClear::queries) {
        m_clearedKinds.insert(record.object);
        clear(record);
    }
}

void TeamHistoryPage::applyKind(const History &record)
{
    Cache &cache = *m_dependencies.cache;
    switch (record.object) {
    case HistoryObject::contact: {
        m_publish(HistorySyncAction::deleted(record.object, record.deleted));
        const std::vector<Contact> found = storedTeamRecordsByIds<Contact>(cache, record.deleted);
        cache.deleteBatch(found);
        QList<Contact> stale(found.begin(), found.end());
        m_dependencies.contacts->invalidate(stale);
        return;
    }
    case HistoryObject::contactNote: {
        m_publish(HistorySyncAction::deleted(record.object, record.deleted));
        const std::vector<ContactNote> found = storedTeamRecordsByIds<ContactNote>(cache, record.deleted);
        cache.deleteBatch(found);
        for (const ContactNote &note : found)
            m_dependencies.notes->emit(ContactNoteStore::StoreAction::deleted(note));
        return;
    }
    case HistoryObject::contactGroup:
        m_publish(HistorySyncAction::deleted(record.object, record.deleted));
        for (const QString &id : record.deleted) {
            // The row goes too, or the group would come back at the next read.
            cache.delete_(modelIdQuery(ContactGroup::entityName(), id));
            m_dependencies.contacts->strip(id);
            ContactGroup group { QJsonObject() };
            group.id = id;
            m_dependencies.groups->emit(ContactGroupStore::StoreAction::deleted(group));
        }
        return;
    case HistoryObject::template_:
        // The team's template engine follows these.
        m_publish(HistorySyncAction::deleted(record.object, record.deleted));
        return;
    case HistoryObject::teamMember:
    case HistoryObject::team:
        m_publish(HistorySyncAction::teamUpdated());
        return;
    case HistoryObject::integration:
        // What comes back is published by the integration store itself.
        m_dependencies.integrations->getIntegrations(true)
            .subscribe([](const Integrations &) {}, [](const Error &) {})
            .addTo(m_held);
        return;
    case HistoryObject::thread:
    case HistoryObject::draft:
    case HistoryObject::unknown:
        return;
    }
}

void TeamHistoryPage::clear(const History &record)
{
    switch (record.clear) {
    case HistoryClear::queries:
        m_dependencies.keyValues->removePrefix(QStringLiteral("query.Thread"));
        if (m_dependencies.existingThreads) {
            if (const std::shared_ptr<ThreadStore> threads = m_dependencies.existingThreads())
                threads->reset();
        }
        if (m_dependencies.requestSync)
            m_dependencies.requestSync();
        return;
    case HistoryClear::all:
        if (record.object == HistoryObject::contact)
            m_dependencies.cache->clear(CacheClearType::contacts(ContactType::team));
        return;
    case HistoryClear::none:
        return;
    }
}

} // namespace orvanta
