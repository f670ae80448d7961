/*
 * Applies a page of history records to the local store, partly at once and partly at the end.
 * Deletions, notes, groups and wipes take effect record by record, while threads and contacts are
 * gathered in a PageState and written after the last record. That state also remembers which
 * thread ids and kinds later records must pass over, so the order of the records matters.
 */
#include "History/HistoryPageApplier.h"

#include "Base/Commits/CommitStore.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CacheClearType.h"
#include "Base/Sync/ModelStorePaths.h"
#include "Configuration/CoreManager.h"
#include "Contacts/ContactDispatcher.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactNoteStore.h"
#include "History/HistoryContactWrites.h"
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

// Threads seen holds both collected and deleted ids, so one lookup covers both reasons to skip.
struct HistoryPageApplier::PageState {
    QSet<QString> seenThreadIds;
    std::vector<Thread> threads;
    PageContacts contacts { ContactType::personal };
    std::set<HistoryObject> clearedKinds;
};

HistoryPageApplier::HistoryPageApplier(Dependencies dependencies)
    : m_dependencies(dependencies)
    , m_writes { dependencies.cache, dependencies.contacts, dependencies.groups, dependencies.notes }
{
}

void HistoryPageApplier::applyPage(HistorySync &engine, const QList<History> &page)
{
    // Starts empty for each page: a thread deleted in one page can be collected again from the
    // next.
    PageState state;
    for (const History &record : page)
        applyRecord(engine, record, state);

    state.contacts.save(m_writes);
    HistorySync::resolve(state.threads, *m_dependencies.threads, *m_dependencies.commits);
}

void HistoryPageApplier::runThreadWorkers()
{
    m_dependencies.threads->run();
    m_dependencies.threads->messageStore().single();
}

void HistoryPageApplier::applyRecord(HistorySync &engine, const History &record, PageState &state)
{
    // Runs before the threads are collected, so an id that a record both deletes and carries is
    // not gathered from it.
    applyDeletions(engine, record, state);

    if (!state.clearedKinds.count(HistoryObject::thread)) {
        for (const Thread &thread : record.threads) {
            if (state.seenThreadIds.contains(thread.id))
                continue;
            state.threads.push_back(thread);
            state.seenThreadIds.insert(thread.id);
        }
    }

    m_writes.saveNotesAndGroups(record);
    if (!state.clearedKinds.count(HistoryObject::contact))
        state.contacts.collect(record.contacts);

    // Comes last, so the wiping record's own threads and contacts are still collected. As
    // applyPage writes the gathered ones at the end, they land after the wipe: with records A, B
    // (wipes threads) and C, the threads of A and B are merged and those of C skipped.
    if (record.clear == HistoryClear::all || record.clear == HistoryClear::queries) {
        state.clearedKinds.insert(record.object);
        clear(record);
    }
}

void HistoryPageApplier::applyDeletions(HistorySync &engine, const History &record, PageState &state)
{
    switch (record.object) {
    case HistoryObject::thread: {
        // The engine's event goes out before any row is removed, and once per record rather than
        // per id.
        engine.emit(HistorySyncAction::deleted(record.object, record.deleted));
        ThreadStore &threads = *m_dependencies.threads;
        for (const QString &id : record.deleted) {
            {
                // A commit applied meanwhile must not write the row back.
                std::lock_guard lock(threads.writeLock());
                m_dependencies.cache->delete_(modelIdQuery(Thread::entityName(), id));
            }
            // Emitted after the inner block has released the write lock, so no listener runs while
            // it is held.
            threads.emit(ThreadStore::StoreAction::deleted(Thread(QJsonObject { { QStringLiteral("id"), id } })));
            state.seenThreadIds.insert(id);
        }
        return;
    }
    case HistoryObject::contact:
        engine.emit(HistorySyncAction::deleted(record.object, record.deleted));
        m_writes.deleteContacts(record.deleted);
        return;
    case HistoryObject::contactNote:
        engine.emit(HistorySyncAction::deleted(record.object, record.deleted));
        m_writes.deleteNotes(record.deleted);
        return;
    case HistoryObject::contactGroup:
        engine.emit(HistorySyncAction::deleted(record.object, record.deleted));
        m_writes.deleteGroups(record.deleted);
        return;
    case HistoryObject::draft:
    case HistoryObject::template_:
        // The resource engines following the engine act on these.
        engine.emit(HistorySyncAction::deleted(record.object, record.deleted));
        return;
    // These kinds cause no deletion and no event here; the rest of the record is still applied.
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
        // Wipes the thread query records whatever the record's object is, unlike "all" below.
        m_dependencies.keyValues->removePrefix(QStringLiteral("query.Thread"));
        m_dependencies.threads->reset();
        // Without a shared configuration only the sync is left out; the keys are already removed
        // and the store reset.
        if (const std::shared_ptr<CoreConfiguration> configuration = CoreManager::sharedConfiguration())
            configuration->sync(false);
        return;
    case HistoryClear::all:
        // A wipe of "all" clears the cache for contacts and threads only; for another kind it
        // changes nothing in the store.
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
