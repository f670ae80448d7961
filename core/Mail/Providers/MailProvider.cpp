/*
 * Runs the sync loop of one account: choose unresolved threads, hand them to batch(), merge what
 * was fetched into the stored threads, and go round again. single() starts a pass and passBody()
 * chooses its threads on the sync queue; resolveAndSave() takes a fetch that succeeded and
 * handleBatchError() one that failed, while nextPass() and backOff() schedule another run().
 * Delayed work holds the provider weakly and checks for cleanup when it wakes. Merging and saving
 * hold the thread store's write lock, so that a change written during a fetch is not overwritten
 * by the older copy.
 */
#include "Mail/Providers/MailProvider.h"

#include "Base/Dispatch/RandomSource.h"
#include "Base/Network/APIError.h"
#include "Base/Network/NetworkError.h"
#include "Base/Network/NetworkStore.h"
#include "Base/Network/Session.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "Observables/SingleEmitObservable.h"
#include "Observables/TransientSubscriptions.h"
#include "SupportingFiles/Logger.h"
#include "SupportingFiles/Telemetry.h"
#include "User/Account.h"
#include "User/User.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace orvanta {

namespace {

// With a limit the order decides which rows come back, so a limited query takes the newest by
// sortDate. Counts and single lookups pass no limit and go unsorted.
Query threadQuery(Predicate predicate, std::optional<qint64> limit = std::nullopt)
{
    return Query { .entity = Thread::entityName(),
        .parameters = std::nullopt,
        .predicate = std::move(predicate),
        .sort = limit ? std::optional(QuerySort::descending(QStringLiteral("sortDate"))) : std::nullopt,
        .limit = limit };
}

} // namespace

MailProvider::MailProvider(QString accountId, QString providerName, Dependencies dependencies)
    : m_accountId(std::move(accountId))
    , m_providerName(std::move(providerName))
    , m_dependencies(std::move(dependencies))
    , m_passes(std::make_shared<TransientSubscriptions>())
{
    // Puts the held passes under m_forever, so the one dispose() in cleanup() cancels them too.
    m_forever.add(m_passes->asDisposable());
}

MailProvider::~MailProvider() = default;

// Must follow construction: the telemetry subscription calls weakSelf(), and shared_from_this()
// throws std::bad_weak_ptr while no shared_ptr owns the object.
void MailProvider::start()
{
    subscribeTelemetry();
    updateFetchLimit(true);
}

std::weak_ptr<MailProvider> MailProvider::weakSelf()
{
    return std::static_pointer_cast<MailProvider>(shared_from_this());
}

// The store is optional, so callers have to handle null.
std::shared_ptr<ThreadStore> MailProvider::threadStore() const
{
    return m_dependencies.threadStore ? m_dependencies.threadStore() : nullptr;
}

void MailProvider::publishSyncFinished() const
{
    if (const std::shared_ptr<ThreadStore> store = threadStore())
        store->emit(ThreadStore::StoreAction::completed(ThreadStoreAction::syncFinished));
}

quint64 MailProvider::sessionGeneration() const
{
    return m_dependencies.sessionGeneration ? m_dependencies.sessionGeneration() : 0;
}

// Shared by the count, the choice of threads and the telemetry, so that all three agree on what is
// left. A stale thread counts as unresolved just as a meta one does.
Predicate MailProvider::unresolvedPredicate() const
{
    return Predicate::andPredicate({
        Predicate::format(QStringLiteral("status != %@"), { QStringLiteral("resolved") }),
        Predicate::format(QStringLiteral("accountId == %@"), { m_accountId }),
    });
}

// The flag changes before the event goes out, so a listener that reads it sees the new state. The
// event is sent for a start as well as for an end.
void MailProvider::toggle(bool running)
{
    setRunning(running);
    publishSyncFinished();
}

void MailProvider::cleanup()
{
    // Set before the disposal, because the timers of nextPass() and backOff() are not held in
    // m_forever: they still fire, and stop when they see this flag.
    m_cleanedUp.store(true);
    m_forever.dispose();
}

void MailProvider::single()
{
    toggle(true);
    const std::shared_ptr<User> user = Session::instance().currentUser();
    const std::shared_ptr<Account> account = user ? user->accountForId(m_accountId) : nullptr;
    // No user, no such account or an account that is not ok ends the loop before any thread is
    // chosen.
    if (!account || account->status() != AccountStatus::ok) {
        endLoop();
        return;
    }
    // Later on the provider's queue; held so that cleanup() cancels it.
    const std::weak_ptr<MailProvider> weak = weakSelf();
    m_passes->hold<Empty>(
        SingleEmitObservable(Empty {}).observeOn(Scheduler::serial(syncQueue())), [weak](const Empty &) {
            if (const std::shared_ptr<MailProvider> provider = weak.lock())
                provider->passBody();
        });
}

// Ends the loop without a follow-up: unlike nextPass() and backOff() it sets no timer, so another
// call has to start the next pass.
void MailProvider::endLoop()
{
    setRunning(false);
    publishSyncFinished();
}

void MailProvider::passBody()
{
    const std::shared_ptr<ThreadStore> store = threadStore();
    // Clears the flag without an event: there is either no store to send it through or the
    // provider has been cleaned up.
    if (!store || isCleanedUp()) {
        setRunning(false);
        return;
    }
    const Predicate unresolved = unresolvedPredicate();
    // Only whether any is left matters: the count stops at the first.
    if (store->cache().count(Query { .entity = Thread::entityName(), .predicate = unresolved, .limit = 1 }) == 0) {
        endLoop();
        return;
    }
    // At least one: with a limit of 0 nothing would be chosen, and the loop would end although
    // unresolved threads remain.
    const qint64 limit = std::max(1, fetchLimit());
    std::vector<Thread> chosen;
    QSet<QString> taken;
    const auto choose = [&](const std::vector<Thread> &threads) {
        for (const Thread &thread : threads) {
            if (qint64(chosen.size()) >= limit)
                return;
            if (!taken.contains(thread.id)) {
                taken.insert(thread.id);
                chosen.push_back(thread);
            }
        }
    };

    // The priority thread goes alone, ahead of the usual choice. The account is part of the query,
    // so a thread of another account is not found here and its id stays set for that account's
    // provider.
    if (const std::optional<QString> priority = store->priorityThreadId()) {
        const std::optional<Thread> thread = cache().fetchSingle<Thread>(threadQuery(Predicate::andPredicate({
            Predicate::format(QStringLiteral("id == %@"), { *priority }),
            Predicate::format(QStringLiteral("accountId == %@"), { m_accountId }),
            Predicate::format(QStringLiteral("status != %@"), { QStringLiteral("resolved") }),
        })));
        if (thread) {
            // Cleared before the batch starts, so the next pass returns to the usual choice
            // instead of picking this thread again.
            store->setPriorityThreadId(std::nullopt);
            batch({ *thread });
            return;
        }
    }
    choose(cache().fetchAll<Thread>(
        threadQuery(Predicate::andPredicate({ unresolved, store->priorityBox().predicate(std::nullopt) }), limit)));
    // Fills what the priority box left free from all unresolved threads. These can include threads
    // already taken, which choose() skips: with a limit of 10 and 7 from the box, 3 more are read,
    // and if 2 of them are known the pass carries 8.
    if (qint64(chosen.size()) < limit)
        choose(cache().fetchAll<Thread>(threadQuery(unresolved, limit - qint64(chosen.size()))));
    if (chosen.empty()) {
        endLoop();
        return;
    }
    // Marked before batch() starts, so that the marking cannot overwrite a value written during
    // the fetch. resolve() discards the result of a thread whose entry has become true by then.
    for (const Thread &thread : chosen)
        store->setOngoingFetch(thread.id, false);
    batch(chosen);
}

// Without a store the lock owns nothing, and callers need no branch. The mutex has to be
// recursive: resolveAndSave() holds it while resolve() and batchSave() take it again on the same
// thread, where a plain mutex would deadlock.
std::unique_lock<std::recursive_mutex> MailProvider::writeLock(const std::shared_ptr<ThreadStore> &store)
{
    return store ? std::unique_lock(store->writeLock()) : std::unique_lock<std::recursive_mutex>();
}

// Lays commits still pending over the threads about to be saved, so that the fetched state does
// not undo them. With threads A, B and C, a patch pending for A and a delete for B, the result is
// the patched A and C as it was.
std::vector<Thread> MailProvider::withPendingCommits(const std::vector<Thread> &threads) const
{
    if (!m_dependencies.pendingCommits || threads.empty())
        return threads;
    QStringList ids;
    ids.reserve(qsizetype(threads.size()));
    for (const Thread &thread : threads)
        ids.append(thread.id);
    const QHash<QString, std::vector<Commit>> pending = m_dependencies.pendingCommits(ids);
    if (pending.isEmpty())
        return threads;
    std::vector<Thread> merged;
    merged.reserve(threads.size());
    for (const Thread &thread : threads) {
        const auto found = pending.constFind(thread.id);
        if (found == pending.constEnd()) {
            merged.push_back(thread);
            continue;
        }
        // One delete among the commits is enough to leave the thread out, whatever else is
        // pending; saving it would bring back a thread that is being deleted.
        const bool deleted = std::any_of(
            found->begin(), found->end(), [](const Commit &commit) { return commit.method == HTTPMethod::delete_; });
        if (deleted)
            continue;
        Thread laid = thread;
        // Each commit is applied to the result of those before it, so their order matters.
        for (const Commit &commit : *found)
            laid = laid.patch(laid, commit);
        merged.push_back(std::move(laid));
    }
    return merged;
}

void MailProvider::batchSave(const Resolution &resolution)
{
    if (m_dependencies.beforeSave)
        m_dependencies.beforeSave();
    const std::shared_ptr<ThreadStore> store = threadStore();
    std::vector<Thread> threads;
    bool threadsSaved = false;
    {
        // The read of the pending commits, the merge and the write never
        // interleave with a commit applied to the same threads.
        const std::unique_lock lock = writeLock(store);
        threads = withPendingCommits(resolution.threads);
        threadsSaved = cache().saveBatch(threads, false);
    }
    // Written whether or not the threads were stored; only the events below depend on that.
    cache().saveBatch(std::vector<Message>(resolution.messages.begin(), resolution.messages.end()), false);
    // Announced only when stored: a list that reads the store on the event
    // would otherwise show the thread as it was.
    if (!threadsSaved || !store)
        return;
    // The merged copies are announced, not those in the resolution: listeners see the pending
    // commits applied, and a thread left out for its delete is not announced.
    for (const Thread &thread : threads)
        store->emit(ThreadStore::StoreAction::single(thread));
}

// Holds the lock across both steps. If it were released between them, a commit could change the
// thread after resolve() had read the stored copy and batchSave() would then write over it. What
// comes back is the resolution before pending commits are merged in.
MailProvider::Resolution MailProvider::resolveAndSave(const Thread &thread, const QList<Message> &messages)
{
    const std::unique_lock lock = writeLock(threadStore());
    Resolution resolution = resolve(thread, messages);
    batchSave(resolution);
    return resolution;
}

void MailProvider::handleBatchError(
    const QString &message, const Error &error, double nextRun, std::optional<quint64> generation)
{
    // Fixed now and compared when the closure runs on the sync queue, so a failure that belongs to
    // an earlier session is dropped there.
    const quint64 begun = generation.value_or(sessionGeneration());
    const std::weak_ptr<MailProvider> weak = weakSelf();
    syncQueue().queue().async([weak, message, error, nextRun, begun] {
        const std::shared_ptr<MailProvider> provider = weak.lock();
        if (!provider || provider->isCleanedUp() || !provider->isCurrentSession(begun))
            return;
        provider->handleBatchErrorHere(message, error, nextRun);
    });
}

// Picks one of three outcomes: end the loop, back off, or retry quickly once. A 503 backs off at
// once. A 401 first deals with the credentials, then gets the quick retry, or the back-off if that
// has been used.
void MailProvider::handleBatchErrorHere(const QString &message, const Error &error, double nextRun)
{
    const int code = errorCode(error);
    if (const APIError *cause = error.as<APIError>()) {
        // Being offline ends the loop with no timer, while a server error backs off; neither is
        // logged.
        if (cause->kind() == APIError::Case::offline) {
            endLoop();
            return;
        }
        if (cause->kind() == APIError::Case::serverError) {
            tryResume();
            return;
        }
    }
    // A missing connection is not logged and changes neither credentials nor fetch limit, but it
    // still reaches the retry at the end.
    if (code != int(NetworkError::Code::NotConnectedToInternet)) {
        Logger::instance().log(LogLevel::Error, message,
            QJsonObject { { QStringLiteral("type"), m_providerName }, { QStringLiteral("account"), m_accountId },
                { QStringLiteral("code"), code }, { QStringLiteral("error"), error.description() } });
        if (code == 401) {
            const std::shared_ptr<User> user = Session::instance().currentUser();
            const std::shared_ptr<Account> account = user ? user->accountForId(m_accountId) : nullptr;
            if (account) {
                // The kind of account decides how refused credentials are handled; after this
                // switch the code goes on to the retry below in each case.
                switch (account->type()) {
                case AccountType::google:
                case AccountType::office365:
                    if (m_dependencies.clearToken)
                        m_dependencies.clearToken(*account);
                    break;
                case AccountType::icloud:
                    if (m_dependencies.reauthenticateAccount)
                        m_dependencies.reauthenticateAccount(m_accountId);
                    break;
                case AccountType::alias:
                case AccountType::imap:
                case AccountType::unknown:
                    break;
                }
            }
        } else if (code == 429 || (code >= 500 && code <= 599)) {
            tryResume();
            return;
        } else if (code == int(NetworkError::Code::TimedOut) || code == int(NetworkError::Code::CannotFindHost)
            || code == int(NetworkError::Code::NetworkConnectionLost)) {
            if (m_dependencies.networkStore)
                m_dependencies.networkStore->emit(NetworkStoreAction::poorConnection(true));
            // Halves the next batches on a poor connection: a limit of 8 goes to 4, 2 and 1 with
            // repeated failures, then stays at 1 because integer division would give 0.
            setFetchLimit(std::max(1, fetchLimit() / 2));
        }
    }
    // A failure that a quick retry does not mend (refused credentials, a
    // certificate, a 403) would otherwise come back about once a second.
    if (m_fastRetryUsed) {
        tryResume();
        return;
    }
    // Set before the retry is scheduled, so that another such failure takes the branch above while
    // the flag stands.
    m_fastRetryUsed = true;
    nextPass(nextRun);
}

// The running flag stays set during the wait and is cleared just before run(), with the event in
// between to mark the end of the pass.
void MailProvider::nextPass(double seconds)
{
    const std::weak_ptr<MailProvider> weak = weakSelf();
    syncQueue().queue().asyncAfter(millisecondsFromSeconds(seconds), [weak] {
        const std::shared_ptr<MailProvider> provider = weak.lock();
        if (!provider || provider->isCleanedUp())
            return;
        provider->setRunning(false);
        provider->publishSyncFinished();
        provider->run();
    });
}

// The new timeToRetry is stored before waiting, so a further failure continues from it instead of
// repeating this step. Unlike nextPass(), no event is sent when the wait is over.
void MailProvider::backOff(BackOffWait wait)
{
    const WorkerQueueProtocol::RetryStep step = WorkerQueueProtocol::nextRetry(timeToRetry(), 5);
    setTimeToRetry(step.timeToRetry);
    const double seconds = wait == BackOffWait::exact ? step.timeToRetry : double(step.wait);
    const std::weak_ptr<MailProvider> weak = weakSelf();
    syncQueue().queue().asyncAfter(millisecondsFromSeconds(seconds), [weak] {
        const std::shared_ptr<MailProvider> provider = weak.lock();
        if (!provider || provider->isCleanedUp())
            return;
        provider->setRunning(false);
        provider->run();
    });
}

namespace {

// A Message-ID worth matching: an empty one would tie unrelated messages.
std::optional<QString> messageIdOf(const std::optional<QString> &id)
{
    return id && !id->isEmpty() ? id : std::nullopt;
}

// The fetch read the mailbox before a change written to the stored thread
// meanwhile (a commit, a history merge) reached it: a flag that changed
// between the copy read before the fetch and the stored one keeps the stored
// value.
QList<Message> withStoredFlags(const QList<Message> &fetched, const Thread &read, const Thread &stored)
{
    // The hashes point into the two threads' own lists, which outlive this function. For an id
    // listed twice the first summary counts.
    QHash<QString, const ThreadMessage *> before;
    for (const ThreadMessage &summary : read.messages) {
        if (!before.contains(summary.id))
            before.insert(summary.id, &summary);
    }
    QHash<QString, const ThreadMessage *> now;
    for (const ThreadMessage &summary : stored.messages) {
        if (!now.contains(summary.id))
            now.insert(summary.id, &summary);
    }
    QList<Message> messages = fetched;
    for (Message &message : messages) {
        const ThreadMessage *was = before.value(message.id);
        const ThreadMessage *is = now.value(message.id);
        // Without both copies there is no change to detect, so the fetched flags stand.
        if (!was || !is)
            continue;
        // If the message was unread before the fetch, is read in the store now and was fetched as
        // unread, it becomes read. If the two copies agree, the fetched value is kept even when it
        // differs from both.
        if (was->read != is->read)
            message.read = is->read;
        if (was->starred != is->starred)
            message.starred = is->starred;
    }
    return messages;
}

} // namespace

// Works on the stored copy: drops summaries that were replaced or duplicated, patches the rest
// with the fetched messages, then settles what is still unresolved. An empty Resolution tells
// batchSave() to write nothing, either because the fetch was discarded or because the thread was
// deleted.
MailProvider::Resolution MailProvider::resolve(const Thread &read, const QList<Message> &fetchedMessages)
{
    const std::shared_ptr<ThreadStore> store = threadStore();
    // Held up to the caller's batchSave(), which holds it too.
    const std::unique_lock lock = writeLock(store);
    // A thread without an entry counts as false and goes through; an entry that is true discards
    // the fetch unsaved.
    if (store && store->ongoingFetches().value(read.id, false))
        return {};
    // The copy given was read before the fetch; what was written to the
    // thread since is in its stored copy.
    const std::optional<Thread> stored = cache().fetchSingle<Thread>(
        Query { .entity = Thread::entityName(), .parameters = QueryParameters { { QStringLiteral("id"), read.id } } });
    // From here on thread is the state to build on, while read still tells what the fetch was
    // asked to look for.
    const Thread &thread = stored ? *stored : read;
    const QList<Message> messages = stored ? withStoredFlags(fetchedMessages, read, *stored) : fetchedMessages;

    // Removes the stored message at once; its summary goes later, when kept is built.
    const auto deleteMessage = [this](const QString &id, const QString &accountId) {
        cache().delete_(Query { .entity = Message::entityName(),
            .parameters
            = QueryParameters { { QStringLiteral("id"), id }, { QStringLiteral("accountId"), accountId } } });
    };
    QSet<QString> fetchedMessageIds;
    for (const Message &message : messages) {
        if (const std::optional<QString> smtpId = messageIdOf(message.smtpId))
            fetchedMessageIds.insert(*smtpId);
    }

    QStringList replaced;
    QStringList duplicates;
    QStringList withoutMessageId;
    QHash<QString, QString> owners; // Message-ID to the summary that has it
    for (const ThreadMessage &summary : thread.messages) {
        // The set holds Message-IDs, not record ids. An optimistic summary matches because its id
        // is the Message-ID of the message it stands for, and it gives way once the real copy has
        // been fetched.
        if (summary.optimistic && fetchedMessageIds.contains(summary.id)) {
            deleteMessage(summary.id, summary.accountId);
            replaced.append(summary.id);
            continue;
        }
        const std::optional<QString> messageId = messageIdOf(summary.rfcId);
        if (!messageId) {
            withoutMessageId.append(summary.id);
            continue;
        }
        // A summary listed twice under one id is not its own duplicate.
        const QString previous = owners.value(*messageId);
        // The later summary wins: if a and then b carry the same Message-ID, a is recorded as the
        // owner first, then goes to the duplicates and b takes its place.
        if (!previous.isEmpty() && previous != summary.id) {
            duplicates.append(previous);
            deleteMessage(previous, summary.accountId);
        }
        owners.insert(*messageId, summary.id);
    }
    // Summaries whose Message-ID is known only from their fetched content
    // supersede those that carried it in their metadata.
    for (const QString &id : withoutMessageId) {
        const auto fetched
            = std::find_if(messages.begin(), messages.end(), [&](const Message &message) { return message.id == id; });
        const std::optional<QString> messageId
            = fetched != messages.end() ? messageIdOf(fetched->smtpId) : std::nullopt;
        // A message that was not fetched, or whose content has no Message-ID either, cannot be
        // matched and keeps its summary.
        if (!messageId)
            continue;
        const QString previous = owners.value(*messageId);
        if (!previous.isEmpty() && previous != id) {
            duplicates.append(previous);
            deleteMessage(previous, thread.accountId);
        }
        owners.insert(*messageId, id);
    }

    const QSet<QString> dropped(duplicates.begin(), duplicates.end());
    QSet<QString> removed = dropped;
    for (const QString &id : replaced)
        removed.insert(id);
    Thread kept = thread;
    kept.messages.clear();
    for (const ThreadMessage &summary : thread.messages) {
        if (!removed.contains(summary.id))
            kept.messages.append(summary);
    }
    QList<Message> keptMessages;
    for (const Message &message : messages) {
        if (!dropped.contains(message.id))
            keptMessages.append(message);
    }
    // Comes after both filters, so neither the summaries nor the messages given to the patch
    // contain a superseded duplicate.
    Thread patched = kept.patch(keptMessages);

    // The copy of a just-sent message that is the whole thread: its stand-in
    // (named by the Message-ID) or an older copy goes. The thread itself,
    // found under its own id, stays.
    if (messages.size() == 1 && messageIdOf(messages.front().smtpId) && thread.messages.size() == 1 && thread.sent()) {
        const std::optional<Thread> found = cache().fetchSingle<Thread>(Query { .entity = Thread::entityName(),
            .parameters = QueryParameters { { QStringLiteral("rfcId"), *messages.front().smtpId },
                { QStringLiteral("accountId"), thread.accountId } } });
        if (found && found->id != thread.id) {
            const QString victim = found->rfcId() == found->id ? found->id : thread.id;
            cache().delete_(Query {
                .entity = Thread::entityName(), .parameters = QueryParameters { { QStringLiteral("id"), victim } } });
            if (store)
                store->emit(
                    ThreadStore::StoreAction::deleted(Thread(QJsonObject { { QStringLiteral("id"), victim } })));
        }
    }

    // The service cannot see into these mailboxes; what the fetch did not
    // find is trimmed or the thread dropped, and the service told to look.
    const std::shared_ptr<User> user = Session::instance().currentUser();
    const std::shared_ptr<Account> account = user ? user->accountForId(m_accountId) : nullptr;
    // Without a user or account nothing is trimmed, and for the other account types a thread that
    // is still unresolved is saved as patched.
    const bool trimmed = account
        && (account->type() == AccountType::icloud || account->type() == AccountType::office365
            || account->type() == AccountType::imap);
    if (trimmed && patched.status != ThreadStatus::resolved) {
        const QJsonObject properties { { QStringLiteral("type"), m_providerName },
            { QStringLiteral("account"), m_accountId }, { QStringLiteral("thread"), patched.id } };
        const bool anyResolved = std::any_of(patched.messages.begin(), patched.messages.end(),
            [](const ThreadMessage &summary) { return summary.status == ThreadStatus::resolved; });
        // Not one message could be read, so the thread is taken as gone. This is why a provider
        // has to report a failed read as an error: an empty list given instead would delete the
        // thread here.
        if (!anyResolved) {
            Logger::instance().log(LogLevel::Info,
                QStringLiteral("Patched thread did not have any resolved messages. Deleting Threads."), properties,
                true);
            MessageStore::instance().repair(patched.id);
            cache().delete_(Query { .entity = Thread::entityName(),
                .parameters = QueryParameters { { QStringLiteral("id"), patched.id } } });
            return {};
        }
        // Only what the fetch looked for can have been missed by it: a
        // summary added since the read stays, for the next pass.
        QSet<QString> looked;
        for (const ThreadMessage &summary : read.messages)
            looked.insert(summary.id);
        // If the fetch looked for a and b and found a, while c was added to the stored thread
        // meanwhile, b is removed and c stays.
        patched.messages.removeIf([&looked](const ThreadMessage &summary) {
            return summary.status == ThreadStatus::meta && looked.contains(summary.id);
        });
        Logger::instance().log(LogLevel::Info,
            QStringLiteral("Patched thread had some unresolved messages. Removing metas."), properties, true);
        MessageStore::instance().repair(patched.id);
        const bool added = std::any_of(patched.messages.begin(), patched.messages.end(),
            [](const ThreadMessage &summary) { return summary.status == ThreadStatus::meta; });
        // A remaining meta summary makes the thread stale, which unresolvedPredicate() still
        // matches, so a later pass picks it up. Otherwise it is resolved and leaves the loop.
        patched.status = added ? ThreadStatus::stale : ThreadStatus::resolved;
    }

    if (store)
        store->removeOngoingFetch(patched.id);
    return Resolution { { patched }, keptMessages };
}

// The provider name gmail is reported as google, giving client.google.sync.queued; microsoft and
// imap go in unchanged.
QString MailProvider::telemetryName(const QString &providerName)
{
    QString kind;
    if (providerName == QLatin1StringView("gmail"))
        kind = QStringLiteral("google");
    else if (providerName == QLatin1StringView("microsoft") || providerName == QLatin1StringView("imap"))
        kind = providerName;
    return QStringLiteral("client.") + kind + QStringLiteral(".sync.queued");
}

void MailProvider::subscribeTelemetry()
{
    if (!m_dependencies.realtime)
        return;
    // The subscription lives in m_forever, which the provider owns; a strong pointer in the
    // closure would make a cycle and keep the provider alive.
    const std::weak_ptr<MailProvider> weak = weakSelf();
    m_forever.add(
        m_dependencies.realtime->observeOn(Scheduler::serial(Queue::Analytics))
            .subscribeNext([weak](const RealTimeEvent &event) {
                if (event.kind() != RealTimeEvent::Case::telemetryRequested)
                    return;
                const std::shared_ptr<MailProvider> provider = weak.lock();
                const std::shared_ptr<ThreadStore> store = provider ? provider->threadStore() : nullptr;
                if (!store)
                    return;
                // Counted without a limit, since here the full number is wanted and not just
                // whether any thread is left.
                const qint64 count = store->cache().count(threadQuery(provider->unresolvedPredicate()));
                // Drawn anew for each request, which spreads out the records of providers that
                // answer the same event.
                const quint32 delay = RandomSource::instance().uniform(120);
                // Written even if the provider goes meanwhile: the
                // count was taken when the service asked.
                Queue(Queue::Analytics)
                    .queue()
                    .asyncAfter(std::chrono::seconds(delay),
                        [name = telemetryName(provider->providerName()), count, account = provider->accountId()] {
                            Telemetry::instance().log(name, count, account);
                        });
            }));
}

} // namespace orvanta
