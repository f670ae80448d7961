#include "Base/Commits/CommitStore.h"

#include "Base/Commits/CommitSync.h"
#include "Base/Dispatch/Dispatch.h"
#include "Base/Store/AttributeCodec.h"
#include "Base/Store/StoreLoss.h"
#include "Observables/Scheduler.h"
#include "Observables/SingleEmitObservable.h"
#include "SupportingFiles/SystemLog.h"

#include <QSet>

#include <algorithm>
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

// The texts of a commit that a condition on held commits may read, as stored.
std::optional<QString> storedText(const Commit &commit, const QString &key)
{
    if (key == QLatin1String("accountId"))
        return commit.accountId;
    if (key == QLatin1String("id"))
        return commit.id;
    if (key == QLatin1String("resourceId"))
        return commit.resourceId;
    if (key == QLatin1String("identifierString"))
        return commit.identifier;
    return std::nullopt;
}

// Whether a commit held in memory meets a condition as the store's query
// would find it: texts compared for equality or membership, joined by AND,
// OR and NOT. None when that cannot be told in memory; such a commit is not
// offered until the store takes it and its own query decides.
std::optional<bool> holds(const PredicateNode &node, const Commit &commit)
{
    switch (node.kind) {
    case PredicateNode::Kind::And:
    case PredicateNode::Kind::Or: {
        const bool isAnd = node.kind == PredicateNode::Kind::And;
        bool unknown = false;
        for (const auto &child : node.children) {
            const std::optional<bool> one = holds(*child, commit);
            if (!one)
                unknown = true;
            else if (*one != isAnd)
                return !isAnd;
        }
        return unknown ? std::nullopt : std::optional<bool>(isAnd);
    }
    case PredicateNode::Kind::Not: {
        const std::optional<bool> one = node.children.empty() ? std::nullopt : holds(*node.children.front(), commit);
        return one ? std::optional<bool>(!*one) : std::nullopt;
    }
    case PredicateNode::Kind::Comparison:
        break;
    }
    const std::optional<QString> text = storedText(commit, node.key);
    if (!text)
        return std::nullopt;
    const auto equals = [&text](const QVariant &value) -> std::optional<bool> {
        if (AttributeCodec::isNull(value))
            return false; // these texts are never missing
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return value.toString() == *text;
    };
    switch (node.op) {
    case PredicateNode::Operator::Equal:
        return equals(node.value);
    case PredicateNode::Operator::NotEqual: {
        const std::optional<bool> equal = equals(node.value);
        return equal ? std::optional<bool>(!*equal) : std::nullopt;
    }
    case PredicateNode::Operator::In: {
        bool unknown = false;
        for (const QVariant &value : node.value.toList()) {
            const std::optional<bool> equal = equals(value);
            if (!equal)
                unknown = true;
            else if (*equal)
                return true;
        }
        return unknown ? std::nullopt : std::optional<bool>(false);
    }
    default:
        return std::nullopt;
    }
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
    // A commit the store does not take is held in memory: the change is
    // still applied and offered for delivery.
    save(commit);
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

void CommitStore::reportWrites(bool failing) const
{
    if (m_writesFailing.exchange(failing) == failing)
        return;
    if (failing)
        qCWarning(systemLog) << "Error: the local store does not take changes; they are kept in memory until it does";
    else
        qCInfo(systemLog) << "The local store takes changes again; the changes kept in memory are saved";
    if (m_dependencies.writesFailing)
        orvanta::main([report = m_dependencies.writesFailing, failing] { report(failing); });
}

void CommitStore::hold(const std::vector<Commit> &commits) const
{
    {
        std::lock_guard lock(m_heldMutex);
        for (const Commit &commit : commits)
            m_held.insert_or_assign(commit.id, commit);
    }
    reportWrites(true);
}

std::vector<Commit> CommitStore::heldCommits() const
{
    std::lock_guard lock(m_heldMutex);
    std::vector<Commit> commits;
    commits.reserve(m_held.size());
    for (const auto &[id, commit] : m_held)
        commits.push_back(commit);
    return commits;
}

bool CommitStore::flushUnsaved() const
{
    const std::vector<Commit> held = heldCommits();
    if (held.empty())
        return true;
    if (!cache().saveBatch(held))
        return false;
    {
        std::lock_guard lock(m_heldMutex);
        // Drop what was written, unless a newer copy came meanwhile.
        for (const Commit &commit : held) {
            const auto found = m_held.find(commit.id);
            if (found != m_held.end() && found->second == commit)
                m_held.erase(found);
        }
        if (!m_held.empty())
            return false;
    }
    reportWrites(false);
    return true;
}

void CommitStore::forgetUnsaved() const
{
    assertOnQueue(Queue::Commit);
    {
        std::lock_guard lock(m_heldMutex);
        m_held.clear();
        m_setAside.clear();
    }
    reportWrites(false);
}

void CommitStore::save(const Commit &commit) const
{
    saveAll({ commit });
}

void CommitStore::saveAll(const std::vector<Commit> &commits) const
{
    if (commits.empty())
        return;
    {
        // A commit made ready again (an undo of a delivered one) is sent.
        std::lock_guard lock(m_heldMutex);
        for (const Commit &commit : commits) {
            if (commit.status == CommitStatus::Ready)
                m_setAside.erase(commit.id);
        }
    }
    // Held commits go first, in the same transaction, so that the store never
    // holds a newer state under an older one.
    std::vector<Commit> batch = heldCommits();
    std::erase_if(batch, [&commits](const Commit &held) {
        return std::any_of(commits.begin(), commits.end(), [&held](const Commit &c) { return c.id == held.id; });
    });
    batch.insert(batch.end(), commits.begin(), commits.end());
    if (!cache().saveBatch(batch)) {
        hold(commits);
        return;
    }
    bool empty = false;
    {
        std::lock_guard lock(m_heldMutex);
        for (const Commit &written : batch) {
            const auto found = m_held.find(written.id);
            if (found != m_held.end() && found->second == written)
                m_held.erase(found);
        }
        for (const Commit &commit : commits)
            m_held.erase(commit.id);
        empty = m_held.empty();
    }
    if (empty)
        reportWrites(false);
}

void CommitStore::remove(const Commit &commit) const
{
    {
        std::lock_guard lock(m_heldMutex);
        m_held.erase(commit.id);
    }
    cache().delete_(commit.singleQuery());
}

std::optional<Commit> CommitStore::storedCommit(const Commit &commit) const
{
    {
        std::lock_guard lock(m_heldMutex);
        if (const auto found = m_held.find(commit.id); found != m_held.end())
            return found->second;
    }
    return cache().fetchSingle<Commit>(commit.singleQuery());
}

std::vector<Commit> CommitStore::fetchNextReady() const
{
    const std::optional<Predicate> accounts
        = m_dependencies.validAccountsPredicate ? m_dependencies.validAccountsPredicate() : std::nullopt;
    std::vector<Predicate> conditions { isReady() };
    if (accounts)
        conditions.push_back(*accounts);
    const std::vector<Commit> held = heldCommits();
    QStringList leftOut;
    {
        std::lock_guard lock(m_heldMutex);
        for (const QString &id : m_setAside)
            leftOut.append(id);
    }
    if (!leftOut.isEmpty())
        conditions.push_back(Predicate::notPredicate(Predicate::format(QStringLiteral("id IN %@"), { leftOut })));
    const std::vector<Commit> stored = cache().fetchAll<Commit>(commitQuery(Predicate::andPredicate(conditions),
        QuerySort::ascending(QStringLiteral("created")), batchLimit + qint64(held.size())));
    const auto isHeld = [&held](const Commit &commit) {
        return std::any_of(held.begin(), held.end(), [&commit](const Commit &h) { return h.id == commit.id; });
    };

    // The status index picks the rows, and a row found through it reads its
    // status from the index: an index out of step with the rows brings back
    // commits settled long ago. Each commit's own row, read by id, decides.
    QStringList candidates;
    for (const Commit &commit : stored) {
        if (commit.status == CommitStatus::Ready && !isHeld(commit))
            candidates.append(commit.id);
    }
    std::map<QString, Commit> ownRows;
    if (!candidates.isEmpty()) {
        for (Commit &commit : cache().fetchAll<Commit>(
                 Query { .entity = Commit::entityName(),
                         .predicate = Predicate::format(QStringLiteral("id IN %@"), { candidates }) }))
            ownRows.try_emplace(commit.id, std::move(commit));
    }

    std::vector<Commit> ready;
    QSet<QString> taken;
    qint64 unreadable = 0;
    for (const Commit &commit : stored) {
        // A held copy is newer than the stored one.
        if (isHeld(commit))
            continue;
        if (commit.status != CommitStatus::Ready) {
            // Stored as ready, but read back otherwise: its body cannot be
            // read, and sending what is left would be another write than the
            // one the user made.
            qCWarning(systemLog).noquote()
                << QStringLiteral("Error: the commit %1 (%2) cannot be read back whole; it is set aside and not sent")
                       .arg(commit.id, commit.identifier);
            Commit setAside = commit;
            setAside.status = CommitStatus::Error;
            save(setAside);
            ++unreadable;
            continue;
        }
        const auto own = ownRows.find(commit.id);
        // A row not read again (the store failed meanwhile) waits for a later pass.
        if (own == ownRows.end() || taken.contains(commit.id))
            continue;
        if (own->second.status != CommitStatus::Ready) {
            // Settled already: writing the row again would not mend the
            // index, so it is left out of this process's queries instead.
            qCWarning(systemLog).noquote()
                << QStringLiteral("Error: the commit %1 (%2) is listed as ready by the store's status index, but its "
                                  "record is %3; it is set aside and not sent again")
                       .arg(commit.id, commit.identifier, rawValue(own->second.status));
            std::lock_guard lock(m_heldMutex);
            m_setAside.insert(commit.id);
            continue;
        }
        taken.insert(commit.id);
        ready.push_back(own->second);
    }
    // A change the user made is lost there: told, as the store's losses are.
    if (unreadable > 0)
        StoreLossReports::report(StoreLoss { StoreLoss::Kind::unreadable, QString(), unreadable, 0 });
    for (const Commit &commit : held) {
        if (commit.status != CommitStatus::Ready)
            continue;
        // The accounts that may deliver, as the stored commits are taken.
        if (accounts && !(accounts->root() && holds(*accounts->root(), commit).value_or(false)))
            continue;
        ready.push_back(commit);
    }
    std::stable_sort(
        ready.begin(), ready.end(), [](const Commit &a, const Commit &b) { return a.created < b.created; });
    if (ready.size() > std::size_t(batchLimit))
        ready.resize(std::size_t(batchLimit));
    return ready;
}

std::variant<qint64, StoreError> CommitStore::remainingCount() const
{
    std::variant<qint64, StoreError> counted
        = cache().countOrError(Query { .entity = Commit::entityName(), .predicate = isReady() });
    qint64 *stored = std::get_if<qint64>(&counted);
    if (!stored)
        return counted;
    const std::vector<Commit> held = heldCommits();
    for (const Commit &commit : held) {
        // A held commit may stand in for a stored one of any status.
        const std::optional<Commit> old = cache().fetchSingle<Commit>(commit.singleQuery());
        *stored += (commit.status == CommitStatus::Ready ? 1 : 0) - (old && old->status == CommitStatus::Ready ? 1 : 0);
    }
    return counted;
}

std::vector<Commit> CommitStore::fetchUnresolvedCommits(const QString &resourceId) const
{
    std::vector<Commit> commits = cache().fetchAll<Commit>(Query { .entity = Commit::entityName(),
        .parameters = QueryParameters {
            { QStringLiteral("status"), rawValue(CommitStatus::Ready) },
            { QStringLiteral("resourceId"), resourceId },
        },
        .sort = QuerySort::ascending(QStringLiteral("created")) });
    const std::vector<Commit> held = heldCommits();
    std::erase_if(commits, [&held](const Commit &commit) {
        return std::any_of(held.begin(), held.end(), [&commit](const Commit &h) { return h.id == commit.id; });
    });
    for (const Commit &commit : held) {
        if (commit.status == CommitStatus::Ready && commit.resourceId == resourceId)
            commits.push_back(commit);
    }
    std::stable_sort(
        commits.begin(), commits.end(), [](const Commit &a, const Commit &b) { return a.created < b.created; });
    return commits;
}

QHash<QString, std::vector<Commit>> CommitStore::fetchUnresolvedCommits(const QStringList &resourceIds) const
{
    QHash<QString, std::vector<Commit>> byResource;
    if (resourceIds.isEmpty())
        return byResource;
    const std::vector<Commit> held = heldCommits();
    const auto isHeld = [&held](const Commit &commit) {
        return std::any_of(held.begin(), held.end(), [&commit](const Commit &h) { return h.id == commit.id; });
    };
    // No order asked of the store: an order by date alone would have it scan
    // every ready commit by date rather than look up each resource's, which
    // the resource index gives oldest first; the sort below keeps that.
    for (Commit &commit : cache().fetchAll<Commit>(
             Query { .entity = Commit::entityName(),
                     .predicate = Predicate::andPredicate({
                         Predicate::format(QStringLiteral("resourceId IN %@"), { resourceIds }),
                         Predicate::keyEquals(QStringLiteral("status"), rawValue(CommitStatus::Ready)),
                     }) })) {
        if (!isHeld(commit))
            byResource[commit.resourceId].push_back(std::move(commit));
    }
    const QSet<QString> wanted(resourceIds.begin(), resourceIds.end());
    for (const Commit &commit : held) {
        if (commit.status == CommitStatus::Ready && wanted.contains(commit.resourceId))
            byResource[commit.resourceId].push_back(commit);
    }
    for (std::vector<Commit> &commits : byResource) {
        std::stable_sort(
            commits.begin(), commits.end(), [](const Commit &a, const Commit &b) { return a.created < b.created; });
    }
    return byResource;
}

std::optional<Commit> CommitStore::fetchLastReversibleCommit(const std::optional<QString> &mailboxCode) const
{
    std::vector<Predicate> conditions;
    // A whole code: the account closes with "-" before "-to-", so the view of
    // "acc1" does not find moves out of "acc10".
    const std::optional<QString> prefix = mailboxCode
        ? std::optional<QString>(QStringLiteral("move-") + *mailboxCode + QLatin1Char('-'))
        : std::nullopt;
    if (prefix)
        conditions.push_back(Predicate::format(QStringLiteral("identifierString BEGINSWITH %@"), { *prefix }));
    conditions.push_back(Predicate::format(QStringLiteral("canUndo == 1")));
    // A rejected commit has been rolled back already, and a commit without
    // the values it replaced has nothing to put back.
    conditions.push_back(Predicate::format(QStringLiteral("status != %@"), { rawValue(CommitStatus::Error) }));
    conditions.push_back(Predicate::format(QStringLiteral("undoParams != NULL")));
    const std::vector<Commit> held = heldCommits();
    const auto isHeld = [&held](const Commit &commit) {
        return std::any_of(held.begin(), held.end(), [&commit](const Commit &h) { return h.id == commit.id; });
    };
    std::optional<Commit> newest;
    // Stored candidates newest first; one that a held copy replaces is skipped.
    for (const Commit &commit : cache().fetchAll<Commit>(commitQuery(Predicate::andPredicate(conditions),
             QuerySort::descending(QStringLiteral("created")), 1 + qint64(held.size())))) {
        if (!isHeld(commit)) {
            newest = commit;
            break;
        }
    }
    for (const Commit &commit : held) {
        const bool matches = commit.canUndo && commit.status != CommitStatus::Error && commit.undoParams
            && (!prefix || commit.identifier.startsWith(*prefix));
        if (matches && (!newest || commit.created > newest->created))
            newest = commit;
    }
    return newest;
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
    save(reversal);
    dispatcher().announceCommit(reversal);
}

} // namespace orvanta
