#include "Base/Commits/CommitStore.h"

#include "Base/Commits/CommitSync.h"
#include "Observables/Scheduler.h"
#include "Observables/SingleEmitObservable.h"
#include "User/User.h"

#include <atomic>

namespace orvanta {

namespace {

Query commitQuery(std::optional<Predicate> predicate, QuerySort sort, std::optional<qint64> limit = std::nullopt)
{
    return Query {
        .entity = Commit::entityName(), .predicate = std::move(predicate), .sort = std::move(sort), .limit = limit
    };
}

Predicate isReady()
{
    return Predicate::format(QStringLiteral("status == %@"), { rawValue(CommitStatus::Ready) });
}

} // namespace

std::shared_ptr<CommitStore> CommitStore::create(Dependencies dependencies)
{
    std::shared_ptr<CommitStore> store(new CommitStore(std::move(dependencies)));
    store->subscribeDispatcher();
    return store;
}

CommitStore::CommitStore(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

bool CommitStore::isRunning() const
{
    const auto worker = m_dependencies.worker ? m_dependencies.worker() : nullptr;
    return worker && worker->isRunning();
}

void CommitStore::subscribeDispatcher()
{
    const std::weak_ptr<CommitStore> weak = weak_from_this();
    dispatcher()
        .newCommits()
        .observeOn(Scheduler::serial(Queue::Commit))
        .subscribeNext([weak](const Commit &commit) {
            if (const auto self = weak.lock())
                self->receive(commit);
        })
        .addTo(forever());
}

void CommitStore::receive(const Commit &commit)
{
    assertOnQueue(Queue::Commit);
    // A failed write is logged by the cache; the change is still applied and
    // offered for delivery.
    cache().save(commit);
    // Wake the worker once the store has answered, however it answers.
    const std::weak_ptr<CommitStore> weak = weak_from_this();
    auto woken = std::make_shared<std::atomic<bool>>(false);
    const auto wake = [weak, woken] {
        if (woken->exchange(true))
            return;
        if (const auto self = weak.lock())
            self->wakeWorker();
    };
    execute(commit).subscribe([wake](bool) { wake(); }, [wake](const Error &) { wake(); }, wake);
}

void CommitStore::wakeWorker() const
{
    if (const auto worker = m_dependencies.worker ? m_dependencies.worker() : nullptr)
        worker->run();
}

Observable<bool> CommitStore::execute(const Commit &commit) const
{
    const auto found = m_dependencies.stores.find(rawValue(commit.resourceType));
    if (found == m_dependencies.stores.end() || !found->second)
        return SingleEmitObservable(false);
    return found->second->execute(commit);
}

std::vector<Commit> CommitStore::fetchNextReady() const
{
    std::vector<Predicate> conditions { isReady() };
    if (m_dependencies.validAccountsPredicate) {
        if (std::optional<Predicate> accounts = m_dependencies.validAccountsPredicate())
            conditions.push_back(*accounts);
    }
    return cache().fetchAll<Commit>(
        commitQuery(Predicate::andPredicate(conditions), QuerySort::ascending(QStringLiteral("created")), batchLimit));
}

qint64 CommitStore::remainingCount() const
{
    return cache().count(Query { .entity = Commit::entityName(), .predicate = isReady() });
}

std::vector<Commit> CommitStore::fetchUnresolvedCommits(const QString &resourceId) const
{
    return cache().fetchAll<Commit>(Query { .entity = Commit::entityName(),
        .parameters = QueryParameters {
            { QStringLiteral("status"), rawValue(CommitStatus::Ready) },
            { QStringLiteral("resourceId"), resourceId },
        },
        .sort = QuerySort::ascending(QStringLiteral("created")) });
}

std::optional<Commit> CommitStore::fetchLastReversibleCommit(const std::optional<QString> &mailboxCode) const
{
    std::vector<Predicate> conditions;
    if (mailboxCode) {
        conditions.push_back(Predicate::format(
            QStringLiteral("identifierString BEGINSWITH %@"), { QStringLiteral("move-") + *mailboxCode }));
    }
    conditions.push_back(Predicate::format(QStringLiteral("canUndo == 1")));
    // A rejected commit has been rolled back already, and a commit without
    // the values it replaced has nothing to put back.
    conditions.push_back(Predicate::format(QStringLiteral("status != %@"), { rawValue(CommitStatus::Error) }));
    conditions.push_back(Predicate::format(QStringLiteral("undoParams != NULL")));
    return cache().fetchSingle<Commit>(
        commitQuery(Predicate::andPredicate(conditions), QuerySort::descending(QStringLiteral("created")), 1));
}

void CommitStore::tryUndo(const std::optional<QString> &mailboxCode)
{
    // On the Commit queue, behind the commits announced before: an undo right
    // after a move finds that move stored.
    const std::weak_ptr<CommitStore> weak = weak_from_this();
    Queue(Queue::Commit).queue().async([weak, mailboxCode] {
        if (const auto self = weak.lock())
            self->undo(mailboxCode);
    });
}

void CommitStore::undo(const std::optional<QString> &mailboxCode)
{
    const std::optional<Commit> commit = fetchLastReversibleCommit(mailboxCode);
    if (!commit || !commit->undoParams || commit->undoParams->isEmpty())
        return;
    const Commit reversal = commit->reversed(CommitStatus::Ready);
    // Stored now, so that an undo queued meanwhile reaches the move before
    // this one; reception stores it again and applies it.
    cache().save(reversal);
    dispatcher().announceCommit(reversal);
}

} // namespace orvanta
