#include "Mail/Stores/ThreadStore.h"

#include "Base/Network/APIError.h"
#include "SupportingFiles/StringHelpers.h"

#include <QJsonObject>
#include <QSet>

namespace orvanta {

namespace {

// Below three user-perceived characters a local search is cut at this many.
constexpr qint64 shortQueryLimit = 200;

QJsonObject searchParameters(const QString &query, const std::optional<MailBox> &box, bool realtime)
{
    QJsonObject parameters { { QStringLiteral("q"), query } };
    // The service reads the flag as text.
    if (realtime)
        parameters.insert(QStringLiteral("realtime"), QStringLiteral("true"));
    if (box && box->accountId())
        parameters.insert(QStringLiteral("account"), *box->accountId());
    return parameters;
}

// The text is a bound value, so "%", "_", quotes and predicate syntax in it
// match literally.
Predicate textPredicate(const QString &query)
{
    return Predicate::format(QStringLiteral("subject CONTAINS[cd] %@ OR participantsString CONTAINS[cd] %@ OR "
                                            "lastQuery CONTAINS[cd] %@"),
        { query, query, query });
}

Predicate notSpam()
{
    return Predicate::format(QStringLiteral("box != %@"), { QStringLiteral("spam") });
}

} // namespace

Observable<std::vector<Thread>> ThreadStore::search(const QString &query, const std::optional<MailBox> &box)
{
    emit(StoreAction::completed(ThreadStoreAction::searchBegan));
    const std::weak_ptr<ThreadStore> weak = weakSelf();
    return api()
        ->requestArray<Thread>(HTTPMethod::get, QStringLiteral("v2/threads"), searchParameters(query, box, false),
            Scheduler::serial(syncQueue()))
        .map([weak, query](std::vector<Thread> received) {
            const std::shared_ptr<ThreadStore> store = weak.lock();
            if (!store) {
                for (Thread &thread : received)
                    thread.lastQuery = query;
                return received;
            }
            std::vector<Thread> found = store->storeSearchResults(received, query);
            store->run();
            return found;
        });
}

// Writing the received copies whole would drop the content the providers
// fetched and undo pending moves until history brings them again, so a
// stored thread only learns the query.
std::vector<Thread> ThreadStore::storeSearchResults(const std::vector<Thread> &received, const QString &query)
{
    std::lock_guard lock(m_writeLock);
    std::vector<Thread> found;
    found.reserve(received.size());
    std::vector<Thread> fresh;
    QSet<QString> freshIds;
    QStringList known;
    for (Thread thread : received) {
        if (std::optional<Thread> stored = fetchThread(thread.id)) {
            if (stored->lastQuery != query && !known.contains(stored->id))
                known.append(stored->id);
            stored->lastQuery = query;
            found.push_back(std::move(*stored));
            continue;
        }
        thread.lastQuery = query;
        if (!freshIds.contains(thread.id)) {
            freshIds.insert(thread.id);
            fresh.push_back(thread);
        }
        found.push_back(std::move(thread));
    }
    setLastQuery(known, query);
    cache().saveBatch(fresh, true);
    return found;
}

Observable<RealTimeSearchTag> ThreadStore::realTimeSearch(const QString &query, const std::optional<MailBox> &box)
{
    emit(StoreAction::completed(ThreadStoreAction::searchBegan));
    return api()
        ->request(HTTPMethod::get, QStringLiteral("v2/threads"), searchParameters(query, box, true),
            Scheduler::serial(syncQueue()))
        .flatMap([query](const std::optional<QJsonValue> &reply) -> Observable<RealTimeSearchTag> {
            if (!reply || !reply->isObject())
                return ImmediateErrorObservable<RealTimeSearchTag>(APIError::clientError());
            const QJsonValue tag = reply->toObject().value(QStringLiteral("tag"));
            return SingleEmitObservable(RealTimeSearchTag { tag.isString() ? tag.toString() : QString(), query });
        });
}

std::vector<Thread> ThreadStore::fetchCache(const QString &query)
{
    std::vector<Thread> threads = cache().fetchAll<Thread>(Query { .entity = Thread::entityName(),
        .predicate = Predicate::andPredicate({ textPredicate(query), notSpam() }),
        .sort = QuerySort::descending(QStringLiteral("internalDate")) });
    QStringList changed;
    for (Thread &thread : threads) {
        if (thread.lastQuery != query)
            changed.append(thread.id);
        thread.lastQuery = query;
    }
    setLastQuery(changed, query);
    return threads;
}

Observable<std::vector<Thread>> ThreadStore::fetchCacheObservable(
    const QString &query, const std::optional<MailBox> &box) const
{
    std::vector<Predicate> predicates { notSpam(), textPredicate(query) };
    if (box && box->accountId())
        predicates.push_back(Predicate::format(QStringLiteral("accountId == %@"), { *box->accountId() }));
    // Fewer than three characters when the first two are the whole text.
    const bool shortQuery = leftGraphemes(query, 2) == query;
    const Query request { .entity = Thread::entityName(),
        .predicate = Predicate::andPredicate(predicates),
        .sort = QuerySort::descending(QStringLiteral("internalDate")),
        .limit = shortQuery ? shortQueryLimit : 0 };
    Cache *const store = &cache();
    return Observable<std::vector<Thread>>::create(
        [store, request, query](const Observer<std::vector<Thread>> &observer) {
            std::vector<Thread> threads = store->fetchAll<Thread>(request);
            for (Thread &thread : threads)
                thread.lastQuery = query;
            observer.onNext(threads);
            observer.onCompleted();
            return Disposable();
        });
}

bool ThreadStore::setLastQuery(const QStringList &ids, const QString &query)
{
    std::lock_guard lock(m_writeLock);
    return cache().setAttribute(Thread::entityName(), ids, QStringLiteral("lastQuery"), query);
}

} // namespace orvanta
