#pragma once

#include "Base/Commits/Commit.h"
#include "Base/Commits/CommitDispatch.h"
#include "Base/Commits/StoreCommittable.h"
#include "Base/Runtime/Store.h"
#include "Base/Runtime/WorkerQueueProtocol.h"
#include "Base/Store/Cache.h"
#include "Base/Store/Predicate.h"
#include "Observables/Observable.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace orvanta {

class Tab;

// The commit store publishes nothing.
enum class CommitStoreAction {};

// The owner of the queued commits.
//
// Every commit its CommitDispatch announces (the mail dispatcher's newCommit)
// is received on the
// Commit queue ("commitSerial"), one at a time in order of announcement: it is
// stored (replacing a stored record of the same id), applied to the local copy
// of its resource by the StoreCommittable registered for its resource type,
// and then the delivery worker is woken with run(). A commit whose resource
// type has no store, or whose resource is not stored, is still stored and
// delivered. The dispatcher does not replay, so the store must exist before
// the first announcement.
//
// The queries run on the caller's thread, each in a context of its own.
// tryUndo() returns at once; the undo runs on the Commit queue after the
// commits announced before it, so an undo right after a move reverses that
// move, and two undos in a row reverse two moves.
//
// Undo reverses the newest stored commit that is undoable (canUndo, with the
// values it replaced in undoParams) and not rejected (status Error); with a
// mailbox code (MailBox::compareCode(true) of the tab shown), only among the
// moves out of that mailbox (identifier "move-", the code and "-": any account of
// an all-accounts box). The reversal, with
// the same id, created and identifier, params = the undoParams and canUndo
// false, is announced like any commit: it replaces a commit still waiting
// (whose change is then never sent) and follows a delivered one as a further
// write. With nothing to undo, nothing happens.
//
// No change is lost to a store file that refuses it: the commit is still
// applied and offered for delivery, held in memory and written at the next
// chance, and writesFailing says so meanwhile.
//
// Make instances with create(); instance() is the process-wide one, wired to
// CommitDispatch::shared() (the mail dispatcher), Cache::sharedInstance(),
// CommitSync::instance(), the thread store (through a forwarder that makes it
// at the first thread commit) and the signed-in user's valid accounts
// (User::validAccountsPredicate()). Release an instance only after dispose() and after
// the Commit queue has run what was queued for it.
class CommitStore : public Store<CommitStoreAction>, public std::enable_shared_from_this<CommitStore> {
public:
    using Stores = std::map<QString, std::shared_ptr<StoreCommittable>>;

    struct Dependencies {
        CommitDispatch *dispatcher = nullptr; // announcements in, reversals out
        Cache *cache = nullptr; // where commits live
        Stores stores; // by raw value of ResourceType
        // The accounts that may deliver, as a predicate on "accountId"; none
        // when any account may (nobody signed in, or no accounts at all).
        std::function<std::optional<Predicate>()> validAccountsPredicate;
        // The delivery worker to wake after each commit; may give none.
        std::function<std::shared_ptr<WorkerQueueProtocol>()> worker;
        // Told, on the main queue, true when changes stop reaching the store
        // file and false when they reach it again; may be empty.
        std::function<void(bool)> writesFailing;
    };

    static std::shared_ptr<CommitStore> create(Dependencies dependencies);
    static CommitStore &instance();
    static std::shared_ptr<CommitStore> sharedPointer();

    CommitDispatch &dispatcher() const { return *m_dependencies.dispatcher; }
    Cache &cache() const { return *m_dependencies.cache; }

    // Whether the delivery worker is in a pass; read without a lock.
    bool isRunning() const;

    // Applies the commit locally: yields once whether a stored record changed
    // (false when no store takes its resource type).
    Observable<bool> execute(const Commit &commit) const;

    // At most 20 ready commits of the accounts that may deliver, oldest first,
    // held in memory or stored. A stored commit whose body cannot be read is
    // set aside as Error (logged, and told as an unreadable StoreLoss) rather
    // than sent as another write. A
    // stored commit is taken as its own row (read by id) has it: one that the
    // status index lists as ready while its row is settled is never sent, and
    // is left out (and logged once) until it is saved as ready again.
    std::vector<Commit> fetchNextReady() const;
    // Ready commits of every account, or the error that keeps the store from
    // counting them: an unreadable store never reads as an empty queue.
    std::variant<qint64, StoreError> remainingCount() const;

    // Writes of the delivery worker: each commit is stored, or held in
    // memory when the store does not take it. save() and saveAll() write the
    // held commits first; saveAll() writes all of them in one transaction.
    void save(const Commit &commit) const;
    void saveAll(const std::vector<Commit> &commits) const;
    void remove(const Commit &commit) const;
    // The commit of that id as last saved (held in memory or stored).
    std::optional<Commit> storedCommit(const Commit &commit) const;
    // Writes the commits held in memory to the store; true when none is left.
    bool flushUnsaved() const;
    // Whether changes are held in memory because the store does not take them.
    bool writesFailing() const { return m_writesFailing.load(); }
    // Records beside the store file how many changes wait there, so that a
    // later opening can tell when some went missing; after each delivery batch.
    void recordUndelivered() const { cache().recordUndelivered(); }
    // Forgets the changes held in memory and the commits set aside: the
    // session they were made in has ended. On the Commit queue.
    void forgetUnsaved() const;
    // The ready commits of one resource, oldest first, of every account: what
    // a fresh copy from the service must still have laid over it.
    std::vector<Commit> fetchUnresolvedCommits(const QString &resourceId) const;
    // The same for many resources in one read, by resource id; a resource
    // without any has no entry.
    QHash<QString, std::vector<Commit>> fetchUnresolvedCommits(const QStringList &resourceIds) const;

    // The commit an undo would reverse: with a mailbox code (that of the tab
    // shown), the newest reversible move out of it; without one, the newest
    // reversible commit of any kind.
    std::optional<Commit> fetchLastReversibleCommit(const std::optional<QString> &mailboxCode) const;
    // Announces the reversal of that commit, if there is one.
    void tryUndo(const std::optional<QString> &mailboxCode);
    // The same for the tab shown: its mailbox's code, none for a tab without
    // a mailbox (drafts, send later, the lists heading). Defined with Tab
    // (for TabType = Tab), which this floor cannot see; templates, so that
    // calls with a code never look into Tab.
    template<std::same_as<Tab> TabType>
    std::optional<Commit> fetchLastReversibleCommit(const std::optional<TabType> &tab) const;
    template<std::same_as<Tab> TabType> void tryUndo(const std::optional<TabType> &tab);

    static constexpr qint64 batchLimit = 20;

private:
    explicit CommitStore(Dependencies dependencies);
    void subscribeDispatcher();
    void receive(const Commit &commit);
    void undo(const std::optional<QString> &mailboxCode);
    void wakeWorker() const;
    // Records the held commits and reports a change of state.
    void hold(const std::vector<Commit> &commits) const;
    void reportWrites(bool failing) const;
    std::vector<Commit> heldCommits() const;

    Dependencies m_dependencies;
    // Commits the store did not take, by id; newer than any stored copy.
    mutable std::mutex m_heldMutex;
    mutable std::map<QString, Commit> m_held;
    // Settled commits that the status index still lists as ready, by id;
    // under m_heldMutex.
    mutable std::set<QString> m_setAside;
    mutable std::atomic<bool> m_writesFailing = false;
};

} // namespace orvanta
