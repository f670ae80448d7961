#include "Drafts/DraftStore.h"

#include "Base/Store/Predicate.h"
#include "Base/Store/Query.h"
#include "Base/Store/QuerySort.h"

namespace orvanta {

namespace {

Predicate withStatus(const QList<DraftStatus> &statuses)
{
    std::vector<Predicate> any;
    for (DraftStatus status : statuses)
        any.push_back(Predicate::format(QStringLiteral("status == %@"), { rawValue(status) }));
    return Predicate::orPredicate(any);
}

} // namespace

DraftStore::DraftStore()
    : DraftStore(Cache::sharedInstance())
{
}

DraftStore::DraftStore(Cache &cache)
    : m_cache(cache)
{
}

Observable<std::vector<Draft>> DraftStore::fetch(const QList<DraftStatus> &statuses) const
{
    Cache *cache = &m_cache;
    return Observable<std::vector<Draft>>::create([cache, statuses](const Observer<std::vector<Draft>> &observer) {
        const bool scheduledOnly = statuses == QList { DraftStatus::Scheduled };
        observer.onNext(cache->fetchAll<Draft>(Query { .entity = Draft::entityName(),
            .predicate = withStatus(statuses),
            .sort = scheduledOnly ? QuerySort::ascending(QStringLiteral("scheduled"))
                                  : QuerySort::descending(QStringLiteral("updatedDate")) }));
        observer.onCompleted();
        return Disposable();
    });
}

qint64 DraftStore::count(const QList<DraftStatus> &statuses) const
{
    return m_cache.count(Query { .entity = Draft::entityName(), .predicate = withStatus(statuses) });
}

} // namespace orvanta
