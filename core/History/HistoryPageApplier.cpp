#include "History/HistoryPageApplier.h"

#include "Base/Commits/CommitStore.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CacheClearType.h"
#include "Base/Sync/ModelStorePaths.h"
#include "Configuration/CoreManager.h"
#include "Contacts/ContactDispatcher.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactNoteStore.h"
#include "History/HistorySync.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"

#include <QJsonObject>
#include <QSet>

#include <mutex>
#include <set>
#include <vector>

namespace orvanta {

struct HistoryPageApplier::PageState {
    QSet<QString> seenThreadIds;
    std::vector<Thread> threads;
    QSet<QString> seenEmails;
    QList<Contact> contacts;
    std::set<HistoryObject> clearedKinds;
};

namespace {

// The stored records of these ids, in the order of the ids; an id matches
// literally, whatever it holds.
template<class T> std::vector<T> storedByIds(Cache &cache, const QStringList &ids)
{
    std::vector<T> found;
    for (const QString &id : ids) {
        if (std::optional<T> stored = cache.fetchSingle<T>(modelIdQuery(T::entityName(), id)))
            found.push_back(std::move(*stored));
    }
    return found;
}

} // namespace

HistoryPageApplier::HistoryPageApplier(Dependencies dependencies)
    : m_dependencies(dependencies)
{
}

void HistoryPageApplier::applyPage(HistorySync &engine, const QList<History> &page)
{
    PageState state;
    for (const History &record : page)
        applyRecord(engine, record, state);

    Cache &cache = *m_dependencies.cache;
    cache.saveBatch(std::vector<Contact>(state.contacts.begin(), state.contacts.end()));
    // After the save: the stored copies stay personal, the announced ones
    // become computed.
    m_dependencies.contacts->invalidate(state.contacts);
    HistorySync::resolve(state.threads, *m_dependencies.threads, *m_dependencies.commits);
}

void HistoryPageApplier::runThreadWorkers()
{
    m_dependencies.threads->run();
    m_dependencies.threads->messageStore().single();
}

void HistoryPageApplier::applyRecord(HistorySync &engine, const History &record, PageState &state)
{
    applyDeletions(engine, record, state);

    if (!state.clearedKinds.count(HistoryObject::thread)) {
        for (const Thread &thread : record.threads) {
            if (state.seenThreadIds.contains(thread.id))
                continue;
            state.threads.push_back(thread);
            state.seenThreadIds.insert(thread.id);
        }
    }

    Cache &cache = *m_dependencies.cache;
    const std::vector<ContactNote> notes(record.contactNotes.begin(), record.contactNotes.end());
    if (cache.saveBatch(notes)) {
        for (const ContactNote &note : notes)
            m_dependencies.notes->emit(ContactNoteStore::StoreAction::created(note));
    }
    const std::vector<ContactGroup> groups(record.contactGroups.begin(), record.contactGroups.end());
    if (cache.saveBatch(groups)) {
        for (const ContactGroup &group : groups)
            m_dependencies.groups->emit(ContactGroupStore::StoreAction::created(group));
    }

    if (!state.clearedKinds.count(HistoryObject::contact)) {
        for (Contact contact : record.contacts) {
            contact.type = ContactType::personal;
            if (state.seenEmails.contains(contact.email))
                continue;
            state.seenEmails.insert(contact.email);
            state.contacts.append(std::move(contact));
        }
    }

    if (record.clear == HistoryClear::all || record.clear == HistoryClear::queries) {
        state.clearedKinds.insert(record.object);
        clear(record);
    }
}

void HistoryPageApplier::applyDeletions(HistorySync &engine, const History &record, PageState &state)
{
    Cache &cache = *m_dependencies.cache;
    switch (record.object) {
    case HistoryObject::thread: {
        engine.emit(HistorySyncAction::deleted(record.object, record.deleted));
        ThreadStore &threads = *m_dependencies.threads;
        for (const QString &id : record.deleted) {
            {
                // A commit applied meanwhile must not write the row back.
                std::lock_guard lock(threads.writeLock());
                cache.delete_(modelIdQuery(Thread::entityName(), id));
            }
            threads.emit(ThreadStore::StoreAction::deleted(Thread(QJsonObject { { QStringLiteral("id"), id } })));
            state.seenThreadIds.insert(id);
        }
        return;
    }
    case HistoryObject::contact: {
        engine.emit(HistorySyncAction::deleted(record.object, record.deleted));
        const std::vector<Contact> found = storedByIds<Contact>(cache, record.deleted);
        cache.deleteBatch(found);
        QList<Contact> stale(found.begin(), found.end());
        m_dependencies.contacts->invalidate(stale);
        return;
    }
    case HistoryObject::contactNote: {
        engine.emit(HistorySyncAction::deleted(record.object, record.deleted));
        const std::vector<ContactNote> found = storedByIds<ContactNote>(cache, record.deleted);
        cache.deleteBatch(found);
        for (const ContactNote &note : found)
            m_dependencies.notes->emit(ContactNoteStore::StoreAction::deleted(note));
        return;
    }
    case HistoryObject::contactGroup:
        engine.emit(HistorySyncAction::deleted(record.object, record.deleted));
        for (const QString &id : record.deleted) {
            // The row goes too, or the group would come back at the next start.
            cache.delete_(modelIdQuery(ContactGroup::entityName(), id));
            m_dependencies.contacts->strip(id);
            ContactGroup group { QJsonObject() };
            group.id = id;
            m_dependencies.groups->emit(ContactGroupStore::StoreAction::deleted(group));
        }
        return;
    case HistoryObject::draft:
    case HistoryObject::template_:
        // The resource engines following the engine act on these.
        engine.emit(HistorySyncAction::deleted(record.object, record.deleted));
        return;
    case HistoryObject::teamMember:
    case HistoryObject::integration:
    case HistoryObject::team:
    case HistoryObject::unknown:
        return;
    }
}

void HistoryPageApplier::clear(const History &record)
{
    switch (record.clear) {
    case HistoryClear::queries:
        m_dependencies.keyValues->removePrefix(QStringLiteral("query.Thread"));
        m_dependencies.threads->reset();
        if (const std::shared_ptr<CoreConfiguration> configuration = CoreManager::sharedConfiguration())
            configuration->sync(false);
        return;
    case HistoryClear::all:
        if (record.object == HistoryObject::contact)
            m_dependencies.cache->clear(CacheClearType::contacts(ContactType::personal));
        else if (record.object == HistoryObject::thread)
            m_dependencies.cache->clear(CacheClearType::history());
        return;
    case HistoryClear::none:
        return;
    }
}

} // namespace orvanta
