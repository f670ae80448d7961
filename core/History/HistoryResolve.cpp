// The merge of threads that came from the service, shared by the history
// pages and the thread store's single read.
#include "History/HistorySync.h"

#include "Base/Commits/CommitStore.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"

#include <QHash>

namespace orvanta {

void HistorySync::resolve(const std::vector<Thread> &threads, ThreadStore &store, CommitStore &commits)
{
    struct Change {
        Thread old;
        Thread merged;
    };
    std::vector<Change> changes;
    std::vector<Thread> added;
    {
        // The read, merge and write of the stored copies never interleave
        // with a commit applied to them, so a pending change is never lost.
        std::lock_guard lock(store.writeLock());
        QStringList ids;
        for (const Thread &thread : threads)
            ids.append(thread.id);
        QHash<QString, Thread> stored;
        if (!ids.isEmpty()) {
            for (Thread &thread : store.cache().fetchAll<Thread>(
                     Query { .entity = Thread::entityName(),
                             .predicate = Predicate::format(QStringLiteral("id IN %@"), { ids }) }))
                stored.insert(thread.id, std::move(thread));
        }
        // The pending commits of every stored copy, in one read.
        const QHash<QString, std::vector<Commit>> pending = commits.fetchUnresolvedCommits(stored.keys());
        std::vector<Thread> toWrite;
        for (const Thread &thread : threads) {
            const auto found = stored.find(thread.id);
            if (found == stored.end()) {
                if (store.queries().inPaginationRange(thread) || thread.sent()) {
                    toWrite.push_back(thread);
                    added.push_back(thread);
                }
                continue;
            }
            Thread merged = Thread::patch(*found, thread);
            for (const Commit &commit : pending.value(thread.id))
                merged = merged.patch(merged, commit);
            changes.push_back({ *found, merged });
            toWrite.push_back(merged);
            // A later copy in the same list merges into this one.
            *found = merged;
        }
        if (!toWrite.empty() && !store.cache().saveBatch(toWrite)) {
            // Nothing was written: nothing to announce.
            changes.clear();
            added.clear();
        }
    }
    for (const Change &change : changes) {
        if (!Thread::isSame(change.old, change.merged))
            store.setOngoingFetchIfPresent(change.merged.id, true);
        store.emit(ThreadStore::StoreAction::updated(change.old, change.merged));
    }
    // New mail reaches the open lists as a page's new threads do.
    store.announceArrivals(added);
    store.run();
    store.messageStore().single();
}

} // namespace orvanta
