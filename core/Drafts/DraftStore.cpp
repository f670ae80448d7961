#include "Drafts/DraftStore.h"

#include "Base/Store/Predicate.h"
#include "Base/Store/Query.h"
#include "Base/Store/QuerySort.h"
#include "SupportingFiles/SystemLog.h"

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

std::shared_ptr<DraftStore> DraftStore::make(std::shared_ptr<APISync<Draft>> syncInstance, Cache &cache)
{
    return create<DraftStore>(std::move(syncInstance), cache);
}

DraftStore::DraftStore(std::shared_ptr<APISync<Draft>> syncInstance, Cache &cache)
    : APIStore(std::move(syncInstance), ModelStoreDependencies { .api = nullptr, .cache = &cache, .currentTeam = {} })
{
}

Observable<std::vector<Draft>> DraftStore::fetch(const QList<DraftStatus> &statuses) const
{
    Cache *cache = &this->cache();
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
    return cache().count(Query { .entity = Draft::entityName(), .predicate = withStatus(statuses) });
}

void DraftStore::delete_(const Draft &draft)
{
    // The engine publishes deleted(id) once the service confirms, which
    // removes the stored draft and announces it.
    const QString id = draft.id;
    syncInstance()->delete_(id).subscribe([](const Empty &) {},
        [id](const Error &error) {
            qCWarning(systemLog).noquote() << "Deleting draft" << id << "at the service failed:" << error.description();
        });
}

} // namespace orvanta
