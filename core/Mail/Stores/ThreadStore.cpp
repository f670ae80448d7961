#include "Mail/Stores/ThreadStore.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/API.h"
#include "Base/Network/Session.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Runtime/WorkerQueueProtocol.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MailSource.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStoreSubscriptions.h"
#include "SupportingFiles/CollectionHelpers.h"
#include "User/List.h"
#include "User/User.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace orvanta {

namespace {

Query idQuery(const QString &id)
{
    return Query { .entity = Thread::entityName(), .parameters = QueryParameters { { QStringLiteral("id"), id } } };
}

QDateTime now()
{
    return TimeSource::instance().currentDateTime();
}

} // namespace

ThreadStore::ThreadStore(Dependencies dependencies)
    : LazyStore(ModelStoreDependencies { .api = dependencies.api, .cache = dependencies.cache, .currentTeam = {} })
    , m_dependencies(std::move(dependencies))
    , m_subscriptions(std::make_shared<Subscriptions>())
{
}

std::shared_ptr<ThreadStore> ThreadStore::create(Dependencies dependencies)
{
    std::shared_ptr<ThreadStore> store(new ThreadStore(std::move(dependencies)));
    const std::shared_ptr<Subscriptions> subscriptions = store->m_subscriptions;
    store->forever().add(Disposable::create([subscriptions] { subscriptions->dispose(); }));
    store->subscribeRealTime();
    store->subscribeDraftStore();
    return store;
}

std::weak_ptr<ThreadStore> ThreadStore::weakSelf()
{
    return std::static_pointer_cast<ThreadStore>(shared_from_this());
}

int ThreadStore::heldSubscriptions() const
{
    return m_subscriptions->count();
}

void ThreadStore::subscribeRealTime()
{
    if (!m_dependencies.realtime)
        return;
    std::weak_ptr<ThreadStore> weak = weakSelf();
    forever().add(m_dependencies.realtime->subscribe([weak](const RealTimeEvent &event) {
        if (event.kind() != RealTimeEvent::Case::notification || !event.notificationValue())
            return;
        const std::optional<QString> thread = event.notificationValue()->thread;
        const std::shared_ptr<ThreadStore> store = weak.lock();
        if (!thread || !store)
            return;
        // Values only: a failed read is dropped, later notices still count.
        store->m_subscriptions->hold<Thread>(
            store->get(*thread),
            [weak](const Thread &) {
                if (const std::shared_ptr<ThreadStore> current = weak.lock())
                    current->run();
            },
            {}, store->m_subscriptions);
    }));
}

void ThreadStore::endPassesInFlight()
{
    m_subscriptions->end();
}

std::optional<QString> ThreadStore::priorityThreadId() const
{
    std::lock_guard lock(m_hintsMutex);
    return m_priorityThreadId;
}

void ThreadStore::setPriorityThreadId(std::optional<QString> id)
{
    const bool present = id.has_value();
    {
        std::lock_guard lock(m_hintsMutex);
        m_priorityThreadId = std::move(id);
    }
    if (present)
        run();
}

MailBox ThreadStore::priorityBox() const
{
    std::lock_guard lock(m_hintsMutex);
    return m_priorityBox;
}

void ThreadStore::setPriorityBox(MailBox box)
{
    std::lock_guard lock(m_hintsMutex);
    m_priorityBox = std::move(box);
}

QMap<QString, bool> ThreadStore::ongoingFetches() const
{
    QMap<QString, bool> copy;
    Queue(Queue::Lock).queue().sync([&] { copy = m_ongoingFetches; });
    return copy;
}

void ThreadStore::setOngoingFetches(const QMap<QString, bool> &fetches)
{
    Queue(Queue::Lock).queue().sync([&] { m_ongoingFetches = fetches; });
}

bool ThreadStore::insertOngoingFetchIfAbsent(const QString &id, bool value)
{
    bool inserted = false;
    Queue(Queue::Lock).queue().sync([&] {
        if (!m_ongoingFetches.contains(id)) {
            m_ongoingFetches.insert(id, value);
            inserted = true;
        }
    });
    return inserted;
}

void ThreadStore::setOngoingFetch(const QString &id, bool value)
{
    Queue(Queue::Lock).queue().sync([&] { m_ongoingFetches.insert(id, value); });
}

bool ThreadStore::setOngoingFetchIfPresent(const QString &id, bool value)
{
    bool present = false;
    Queue(Queue::Lock).queue().sync([&] {
        const auto found = m_ongoingFetches.find(id);
        if (found != m_ongoingFetches.end()) {
            *found = value;
            present = true;
        }
    });
    return present;
}

void ThreadStore::removeOngoingFetch(const QString &id)
{
    Queue(Queue::Lock).queue().sync([&] { m_ongoingFetches.remove(id); });
}

bool ThreadStore::isSyncing() const
{
    for (const std::shared_ptr<MailSource> &provider : messageStore().providers()) {
        if (provider->isRunning())
            return true;
    }
    return false;
}

void ThreadStore::run()
{
    messageStore().single();
    // Signed out there is nothing to page and no session to page it with:
    // a pass would only draw refusals and retry them for ever.
    if (!isRunning() && Session::instance().hasSignedInUser())
        single();
    emit(StoreAction::completed(ThreadStoreAction::syncBegan));
}

void ThreadStore::single()
{
    const QDateTime start = now();
    setRunning(true);
    const std::weak_ptr<ThreadStore> weak = weakSelf();
    const Observable<bool> pass = SingleEmitObservable(Empty {})
                                      .observeOn(Scheduler::serial(syncQueue()))
                                      .flatMap([weak](const Empty &) -> Observable<bool> {
                                          // A pass due after a sign-out (queued, or the next page of
                                          // one) ends as run() would not start it.
                                          const std::shared_ptr<ThreadStore> store = weak.lock();
                                          if (store && Session::instance().hasSignedInUser())
                                              return store->resolveOutstandingFetches();
                                          return SingleEmitObservable(false);
                                      });
    m_subscriptions->hold<bool>(
        pass,
        [weak, start](const bool &readOne) {
            const std::shared_ptr<ThreadStore> store = weak.lock();
            if (!store)
                return;
            if (readOne)
                store->delayNext(start);
            else
                store->setRunning(false);
        },
        [weak](const Error &) {
            if (const std::shared_ptr<ThreadStore> store = weak.lock())
                store->tryResume();
        },
        m_subscriptions);
}

void ThreadStore::delayNext(const QDateTime &start)
{
    const qint64 elapsed = start.msecsTo(now());
    const qint64 wait = std::max<qint64>(0, 100 - elapsed);
    const std::weak_ptr<ThreadStore> weak = weakSelf();
    syncQueue().queue().asyncAfter(std::chrono::milliseconds(wait), [weak] {
        if (const std::shared_ptr<ThreadStore> store = weak.lock())
            store->single();
    });
}

void ThreadStore::tryResume()
{
    setRunning(false);
    const WorkerQueueProtocol::RetryStep step = WorkerQueueProtocol::nextRetry(m_timeToRetry.load());
    m_timeToRetry.store(step.timeToRetry);
    const std::weak_ptr<ThreadStore> weak = weakSelf();
    syncQueue().queue().asyncAfter(std::chrono::seconds(step.wait), [weak] {
        if (const std::shared_ptr<ThreadStore> store = weak.lock())
            store->run();
    });
}

void ThreadStore::reset()
{
    setRunning(false);
    dropPagesInFlight();
    // Taken in one step: a provider made meanwhile stays, never dropped unstopped.
    for (const std::shared_ptr<MailSource> &provider : messageStore().takeAllProviders()) {
        provider->toggle(false);
        provider->cleanup();
    }
    {
        std::lock_guard lock(m_readOnceMutex);
        m_readOnce.clear();
    }
    emit(StoreAction::completed(ThreadStoreAction::cleared));
    run();
}

QString ThreadStore::queryId(const MailBox &box)
{
    return APIQuery::idForThreads(box);
}

QString ThreadStore::queryId(const QString &email)
{
    return APIQuery::idFor(Thread::entityName(), { { QStringLiteral("email"), email } });
}

Observable<std::vector<Thread>> ThreadStore::get(
    const MailBox &box, const std::optional<QString> &from, const Filters &, int)
{
    QJsonObject parameters;
    const QueryParameters listParameters = box.listThreadsParams();
    for (auto parameter = listParameters.cbegin(); parameter != listParameters.cend(); ++parameter)
        parameters.insert(parameter.key(), parameter.value());
    if (from)
        parameters.insert(QStringLiteral("from"), *from);
    const QString code = box.compareCode(box.kind() == MailBox::Kind::inbox);
    const APIQuery query(queryId(box), { { QStringLiteral("box"), code } });
    return page(parameters, query, box, false);
}

Observable<std::vector<Thread>> ThreadStore::get(const QString &email, const std::optional<QString> &from, int)
{
    QJsonObject parameters { { QStringLiteral("email"), email } };
    if (from)
        parameters.insert(QStringLiteral("from"), *from);
    const APIQuery query(queryId(email), { { QStringLiteral("email"), email } });
    return page(parameters, query, std::nullopt, true);
}

Observable<std::vector<Thread>> ThreadStore::page(
    QJsonObject parameters, APIQuery query, std::optional<MailBox> box, bool forceInternal)
{
    // Signed out there is no session to page with: the service would refuse.
    if (!Session::instance().hasSignedInUser())
        return SingleEmitObservable(std::vector<Thread> {});
    const std::weak_ptr<ThreadStore> weak = weakSelf();
    const quint64 generation = m_pageGeneration.load();
    return api()
        ->requestArray<Thread>(
            HTTPMethod::get, QStringLiteral("v2/threads"), parameters, Scheduler::serial(syncQueue()))
        .map([weak, query, box, forceInternal, generation](const std::vector<Thread> &threads) {
            const std::shared_ptr<ThreadStore> store = weak.lock();
            if (!store)
                return std::vector<Thread> {};
            std::vector<Thread> stored;
            std::vector<Thread> saved;
            {
                // A page of a session that has ended since would fill the
                // cleared store with the last user's mail.
                std::lock_guard lock(store->m_writeLock);
                if (store->m_pageGeneration.load() != generation)
                    return std::vector<Thread> {};
                // New threads that failed to store must be fetched again:
                // the record then stays where it was.
                if (store->route(threads, stored, saved))
                    store->resolvePagination(threads, query, box, forceInternal);
            }
            const QSet<QString> announced = store->announceArrivals(saved);
            store->run();
            return pageAsStored(threads, stored, saved, announced);
        });
}

std::vector<Thread> ThreadStore::pageAsStored(const std::vector<Thread> &page, const std::vector<Thread> &stored,
    const std::vector<Thread> &saved, const QSet<QString> &announced)
{
    // The list that asked for the page shows all of it: the announced threads
    // reached it with every list, and the new ones that no list was told of
    // (a sent thread lies in the archive, whose range is another list's) come
    // here. One still to be read comes with its provider.
    QHash<QString, const Thread *> known;
    for (const Thread &thread : stored)
        known.insert(thread.id, &thread);
    for (const Thread &thread : saved) {
        if (thread.status == Thread::Status::resolved && !announced.contains(thread.id))
            known.insert(thread.id, &thread);
    }
    std::vector<Thread> shown;
    QSet<QString> placed;
    for (const Thread &thread : page) {
        const auto found = known.constFind(thread.id);
        if (found != known.constEnd() && !placed.contains(thread.id)) {
            placed.insert(thread.id);
            shown.push_back(**found);
        }
    }
    return shown;
}

std::vector<Thread> ThreadStore::route(const std::vector<Thread> &threads)
{
    std::vector<Thread> stored;
    std::vector<Thread> saved;
    route(threads, stored, saved);
    return stored;
}

bool ThreadStore::route(const std::vector<Thread> &threads, std::vector<Thread> &stored, std::vector<Thread> &saved)
{
    std::lock_guard lock(m_writeLock);
    std::vector<Thread> toSave;
    QSet<QString> saving;
    for (const Thread &thread : threads) {
        if (std::optional<Thread> existing = cache().fetchSingle<Thread>(idQuery(thread.id)))
            stored.push_back(std::move(*existing));
        else if (!saving.contains(thread.id)) {
            saving.insert(thread.id);
            toSave.push_back(thread);
        }
    }
    if (toSave.empty())
        return true;
    if (!cache().saveBatch(toSave, true))
        return false;
    saved = std::move(toSave);
    return true;
}

QSet<QString> ThreadStore::announceArrivals(const std::vector<Thread> &saved)
{
    // A thread whose content is still to be read is announced by its mail
    // provider once resolved; one that came resolved is never handed to a
    // provider, so nobody else would tell the lists of its box about it.
    // One older than the range its box has loaded (a starred page's inbox
    // thread) stays out: a list would show it past a gap.
    std::vector<Thread> shown;
    std::copy_if(saved.begin(), saved.end(), std::back_inserter(shown),
        [this](const Thread &thread) { return thread.status == Thread::Status::resolved && inLoadedRange(thread); });
    QSet<QString> announced;
    for (const Thread &thread : shown)
        announced.insert(thread.id);
    if (!shown.empty())
        emit(StoreAction::batch(shown));
    return announced;
}

bool ThreadStore::inLoadedRange(const Thread &thread) const
{
    // The range fetch(box) reads of the thread's own box: an inbox has one
    // per account and one of every account.
    const MailBox box = thread.mailbox();
    QStringList ids { queryId(box) };
    if (box.kind() == MailBox::Kind::inbox)
        ids.append(queryId(MailBox(MailBox::Kind::inbox)));
    for (const QString &id : ids) {
        const std::optional<APIQuery> record = queries().fetch(id);
        if (!record || !record->from)
            continue;
        if (box.kind() == MailBox::Kind::readLater ? thread.sortDate <= *record->from
                                                   : thread.sortDate >= *record->from)
            return true;
    }
    return false;
}

void ThreadStore::resolvePagination(
    const std::vector<Thread> &threads, const APIQuery &query, const std::optional<MailBox> &box, bool forceInternal)
{
    if (threads.empty()) {
        std::optional<APIQuery> stored = queries().fetch(query.id);
        if (stored && stored->from) {
            stored->done = true;
            queries().save(*stored);
        } else {
            queries().save(APIQuery(query.id, query.parameters, now(), true));
        }
        return;
    }
    APIQuery advanced = query.patch(threads.back(), box, forceInternal);
    if (threads.size() < std::size_t(FetchLimit))
        advanced.done = true;
    queries().save(advanced);
}

Observable<std::vector<Thread>> ThreadStore::get(const QStringList &ids)
{
    const std::weak_ptr<ThreadStore> weak = weakSelf();
    return api()
        ->requestArray<Thread>(HTTPMethod::post, QStringLiteral("v2/threads/batch"),
            QJsonObject { { QStringLiteral("ids"), QJsonArray::fromStringList(ids) } }, Scheduler::serial(syncQueue()))
        .map([weak, ids](std::vector<Thread> threads) {
            QStringList returned;
            for (Thread &thread : threads) {
                thread.status = Thread::Status::resolved;
                returned.append(thread.id);
            }
            if (const std::shared_ptr<ThreadStore> store = weak.lock()) {
                store->emit(StoreAction::batch(threads));
                std::lock_guard lock(store->m_writeLock);
                for (const QString &gone : difference(ids, returned))
                    store->cache().delete_(idQuery(gone));
            }
            return threads;
        });
}

Observable<Thread> ThreadStore::get(const QString &id)
{
    const std::weak_ptr<ThreadStore> weak = weakSelf();
    return api()
        ->requestObject<Thread>(HTTPMethod::get, QStringLiteral("v2/threads/") + API::pathSegment(id), std::nullopt,
            Scheduler::serial(syncQueue()))
        .flatMap([weak, id](const Thread &serviceThread) -> Observable<Thread> {
            const std::shared_ptr<ThreadStore> store = weak.lock();
            if (!store)
                return SingleEmitObservable(serviceThread);
            if (store->queries().inPaginationRange(serviceThread) && store->m_dependencies.resolve)
                store->m_dependencies.resolve(*store, { serviceThread });
            const Thread working = store->fetchThread(id).value_or(serviceThread);
            store->insertOngoingFetchIfAbsent(id, false);
            const std::shared_ptr<MailSource> provider = store->messageStore().provider(working.accountId);
            if (!provider)
                return SingleEmitObservable(serviceThread);
            return provider->fetchMessages(working).map(
                [weak, id, working, serviceThread, provider](const QList<Message> &messages) {
                    // A fetch overtaken by a newer copy would resolve nothing.
                    if (const std::shared_ptr<ThreadStore> current = weak.lock())
                        current->setOngoingFetch(id, false);
                    const MailSource::Resolution resolution = provider->resolveAndSave(working, messages);
                    return resolution.threads.empty() ? serviceThread : resolution.threads.front();
                });
        });
}

std::optional<Thread> ThreadStore::fetchThread(const QString &id) const
{
    return cache().fetchSingle<Thread>(idQuery(id));
}

Query ThreadStore::localPageQuery(const MailBox &box, const APIQuery &record)
{
    std::vector<Predicate> predicates { box.predicate(),
        Predicate::format(QStringLiteral("status != %@"), { QStringLiteral("meta") }) };
    if (!MailBox(MailBox::Kind::starred).contains(box))
        predicates.push_back(Predicate::format(box.sortKey(), { *record.from }));
    return Query {
        .entity = Thread::entityName(), .predicate = Predicate::andPredicate(predicates), .sort = box.querySort()
    };
}

Observable<std::vector<Thread>> ThreadStore::fetch(const MailBox &box, const Filters &filters)
{
    const std::optional<APIQuery> record = queries().fetch(queryId(box));
    if (!record || !record->from)
        return get(box, std::nullopt, filters, FetchLimit);

    const std::vector<Thread> threads = cache().fetchAll<Thread>(localPageQuery(box, *record));
    clientAssist(threads);
    return SingleEmitObservable(threads);
}

Observable<ThreadStore::PageBatch> ThreadStore::fetchInBatches(
    const MailBox &box, const Filters &filters, int first, int batch)
{
    const std::optional<APIQuery> record = queries().fetch(queryId(box));
    if (!record || !record->from) {
        return get(box, std::nullopt, filters, FetchLimit).map([](const std::vector<Thread> &threads) {
            return PageBatch { threads, true };
        });
    }
    const Query page = localPageQuery(box, *record);
    Query newest = page;
    newest.limit = std::max(first, 1);
    const std::vector<Thread> head = cache().fetchAll<Thread>(newest);
    clientAssist(head);
    if (head.size() < std::size_t(*newest.limit))
        return SingleEmitObservable(PageBatch { head, true });

    const std::weak_ptr<ThreadStore> weak = weakSelf();
    return Observable<PageBatch>::create([weak, page, head, batch](const Observer<PageBatch> &observer) {
        observer.onNext(PageBatch { head, false });
        Scheduler::concurrent(Scheduler::Priority::background).schedule([weak, page, head, batch, observer] {
            const std::shared_ptr<ThreadStore> store = weak.lock();
            if (!store || observer.isStopped())
                return;
            // The page read whole, in its order: the head it starts with is
            // left out while it is the same threads.
            std::size_t repeated = 0;
            store->cache().fetchEach<Thread>(page, std::max(batch, 1), [&](std::vector<Thread> &&threads) {
                if (observer.isStopped())
                    return false;
                auto start = threads.begin();
                while (repeated < head.size() && start != threads.end() && start->id == head[repeated].id) {
                    ++start;
                    ++repeated;
                }
                if (start != threads.end())
                    repeated = head.size();
                threads.erase(threads.begin(), start);
                if (threads.empty())
                    return true;
                store->clientAssist(threads);
                observer.onNext(PageBatch { std::move(threads), false });
                return true;
            });
            observer.onNext(PageBatch { {}, true });
            observer.onCompleted();
        });
        return Disposable();
    });
}

std::vector<Thread> ThreadStore::fetchCache(const MailBox &box, bool read) const
{
    return cache().fetchAll<Thread>(Query { .entity = Thread::entityName(),
        .predicate = Predicate::andPredicate(
            { box.predicate(read), Predicate::format(QStringLiteral("status != %@"), { QStringLiteral("meta") }) }) });
}

qint64 ThreadStore::count(const MailBox &box, std::optional<bool> read, bool includeMeta) const
{
    std::vector<Predicate> predicates { box.predicate(read) };
    if (!includeMeta)
        predicates.push_back(Predicate::format(QStringLiteral("status != %@"), { QStringLiteral("meta") }));
    return cache().count(Query { .entity = Thread::entityName(), .predicate = Predicate::andPredicate(predicates) });
}

bool ThreadStore::isEmpty(const MailBox &box, bool includeMeta) const
{
    std::vector<Predicate> predicates { box.predicate(std::nullopt) };
    if (!includeMeta)
        predicates.push_back(Predicate::format(QStringLiteral("status != %@"), { QStringLiteral("meta") }));
    return cache().count(
               Query { .entity = Thread::entityName(), .predicate = Predicate::andPredicate(predicates), .limit = 1 })
        == 0;
}

qint64 ThreadStore::waitingCount() const
{
    return cache().count(Query { .entity = Thread::entityName(),
        .predicate = Predicate::format(QStringLiteral("waiting != NULL AND when == NULL")) });
}

Observable<bool> ThreadStore::resolveOutstandingFetches()
{
    std::vector<MailBox> boxes { MailBox(MailBox::Kind::readLater), MailBox(MailBox::Kind::inbox),
        MailBox(MailBox::Kind::starred), MailBox(MailBox::Kind::followUp) };
    if (const std::shared_ptr<User> user = Session::instance().currentUser()) {
        for (const std::shared_ptr<List> &list : user->lists())
            boxes.push_back(MailBox::list(list));
    }
    for (const MailBox &box : boxes) {
        const QString id = queryId(box);
        if (queries().fetch(id))
            continue;
        {
            std::lock_guard lock(m_readOnceMutex);
            if (m_readOnce.contains(id))
                continue;
        }
        const std::weak_ptr<ThreadStore> weak = weakSelf();
        return fetch(box).map([weak, id](const std::vector<Thread> &) {
            if (const std::shared_ptr<ThreadStore> store = weak.lock()) {
                std::lock_guard lock(store->m_readOnceMutex);
                if (!store->m_readOnce.contains(id))
                    store->m_readOnce.append(id);
            }
            return true;
        });
    }
    return SingleEmitObservable(false);
}

void ThreadStore::clientAssist(const std::vector<Thread> &threads)
{
    // Only the threads a provider takes are copied to its queue: a page of a
    // large box holds few or none.
    std::vector<Thread> assisted;
    for (const Thread &thread : threads) {
        if (!thread.apiId && thread.status == Thread::Status::resolved)
            assisted.push_back(thread);
    }
    if (assisted.empty())
        return;
    const std::weak_ptr<ThreadStore> weak = weakSelf();
    Queue(Queue::MailSync).queue().async([weak, threads = std::move(assisted)] {
        const std::shared_ptr<ThreadStore> store = weak.lock();
        if (!store)
            return;
        QStringList order;
        QMap<QString, std::vector<Thread>> byAccount;
        for (const Thread &thread : threads) {
            if (!byAccount.contains(thread.accountId))
                order.append(thread.accountId);
            byAccount[thread.accountId].push_back(thread);
        }
        for (const QString &accountId : order) {
            if (const std::shared_ptr<MailSource> provider = store->messageStore().provider(accountId))
                provider->clientAssist(byAccount.value(accountId));
        }
    });
}

Observable<bool> ThreadStore::execute(const Commit &commit)
{
    std::lock_guard lock(m_writeLock);
    return LazyStore::execute(commit);
}

} // namespace orvanta
