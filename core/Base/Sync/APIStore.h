#pragma once

#include "Base/Runtime/Store.h"
#include "Base/Store/Cache.h"
#include "Base/Sync/APIModel.h"
#include "Base/Sync/APIStoreAction.h"
#include "Base/Sync/APISync.h"
#include "Base/Sync/ModelStoreDependencies.h"

#include <QSet>

#include <memory>
#include <optional>

namespace orvanta {

// Keeps the local copy of one resource collection in step with its sync
// engine(s) and tells the rest of the system what changed.
//
// Each engine action becomes one step, run on the engine's thread (its queue)
// and published there synchronously, after the local store was written:
//
// | engine action        | step                       | publishes                                  |
// |----------------------|----------------------------|--------------------------------------------|
// | full(team)           | handleFullSync(team)       | nothing (a derived store may)              |
// | new_(record)         | handleSave(record)         | created or updated; nothing when the stored copy is newer |
// | newBatch(records)    | handleSaveBatchNew(..)     | created or updated per record, after the whole page |
// | deleted(id)          | handleDelete(id)           | deleted(stored record); nothing when none is stored |
// | completedFull        | handleCompletedFull(..)    | deleted for each record of the scope the pass did not bring |
// | other                | nothing                    | nothing                                    |
//
// A full pass never empties the collection before its first page: records the
// pass did not bring are removed only once it has walked the whole collection
// (completedFull), and only when this store saw that pass start; a pass that
// fails leaves the local records as they were. Records that await resolution
// (needsResolve) are never removed this way. Pages are written replacing by
// singleQuery, so a record repeated on a page boundary is stored once.
//
// Build a store with create<Store>(...), which subscribes it to its engine
// once it is whole. The store takes no locks: each engine's steps come one at
// a time from that engine's queue. A step holds the store while it runs, so a
// store let go meanwhile goes when the step ends, on the engine's thread; the
// engine holds it no longer than that.
template<APIModel T, class Action>
class APIStore : public Store<APIStoreAction<T, Action>>, public std::enable_shared_from_this<APIStore<T, Action>> {
public:
    using StoreAction = APIStoreAction<T, Action>;

    template<class S, class... Args> static std::shared_ptr<S> create(Args &&...args)
    {
        std::shared_ptr<S> store(new S(std::forward<Args>(args)...));
        store->subscribeSync(*store->syncInstance());
        return store;
    }

    ~APIStore() override { this->forever().dispose(); }

    const std::shared_ptr<APISync<T>> &syncInstance() const { return m_syncInstance; }
    Cache &cache() const { return m_cache; }

    // Applies a second engine of the same model (a team's collection) to the
    // same local collection.
    virtual void subscribeTeamSync(APISync<T> &sync) { subscribeSync(sync); }

    // The stored record with this id, on the calling thread.
    std::optional<T> fetch(const QString &id) const
    {
        return m_cache.template fetchSingle<T>(
            Query { .entity = T::entityName(), .parameters = QueryParameters { { QStringLiteral("id"), id } } });
    }

    // Every stored record of the entity, whatever its team.
    qint64 count() const { return m_cache.count(Query { .entity = T::entityName() }); }

    // Asks the service to delete the record; the local record goes when the
    // engine confirms it (deleted). Other failures leave it in place.
    virtual void delete_(const T &model)
    {
        m_syncInstance->delete_(model.id).subscribeNext([](const Empty &) {});
    }

    // Saves through the engine; the engine's new_ then updates the store.
    virtual void save(const T &model)
    {
        saveObservable(model).subscribeNext([](const T &) {});
    }
    virtual Observable<T> saveObservable(const T &model, const std::optional<Scheduler> &queue = std::nullopt)
    {
        return m_syncInstance->save(model, queue);
    }

protected:
    using Dependencies = ModelStoreDependencies;

    // Takes the local store of dependencies; the engine brings its own client.
    APIStore(std::shared_ptr<APISync<T>> syncInstance, const Dependencies &dependencies)
        : m_syncInstance(std::move(syncInstance))
        , m_cache(*dependencies.cache)
    {
    }

    virtual void handleSave(const T &model)
    {
        if (const std::optional<T> stored = m_cache.template fetchSingle<T>(model.singleQuery());
            stored && stored->updatedDate > model.updatedDate)
            return;
        const bool created = m_cache.save(model);
        this->emit(created ? StoreAction::created(model) : StoreAction::updated(model));
    }

    virtual void handleSaveBatchNew(const QList<T> &models, bool skipDelete)
    {
        if (models.isEmpty())
            return;
        const QSet<QString> stored = storedIds(models);
        m_cache.saveBatch(std::vector<T>(models.begin(), models.end()), skipDelete);
        for (const T &model : models)
            this->emit(stored.contains(model.id) ? StoreAction::updated(model) : StoreAction::created(model));
    }

    // A fresh full pass of an engine starts (team: the engine's team).
    virtual void handleFullSync(const std::optional<QString> &team) { Q_UNUSED(team); }

    // The records a full pass of the engine with this team covers.
    virtual Query fullSyncScope(const std::optional<QString> &team) const
    {
        Q_UNUSED(team);
        return Query { .entity = T::entityName() };
    }

    // A full pass has walked the whole collection: the records of its scope
    // that it did not bring are gone from the service.
    virtual void handleCompletedFull(const std::optional<QString> &team, const QSet<QString> &brought)
    {
        std::vector<T> gone;
        for (T &model : notBrought(fullSyncScope(team), brought)) {
            if (!awaitsResolution(model))
                gone.push_back(std::move(model));
        }
        if (gone.empty())
            return;
        m_cache.deleteBatch(gone);
        for (const T &model : gone)
            this->emit(StoreAction::deleted(model));
    }

    // The stored records of the scope whose ids are not in brought, in the
    // scope's order. Only the ids are read for the whole scope; whole records
    // only for those missing, mostly none.
    std::vector<T> notBrought(const Query &scope, const QSet<QString> &brought) const
    {
        QVariantList missing;
        bool plainIds = true;
        const std::vector<QVariantList> stored = m_cache.fetchColumns(scope, { QStringLiteral("id") });
        for (const QVariant &id : stored.front()) {
            if (brought.contains(id.toString()))
                continue;
            // A row without an id matches no id condition: the whole read below finds it.
            plainIds = plainIds && id.isValid();
            missing.append(id);
        }
        if (missing.isEmpty())
            return {};
        Query narrowed = scope;
        // A limit counts rows the narrowed read would skip.
        if (plainIds && !(scope.limit && *scope.limit > 0)) {
            const Predicate ids = Predicate::format(QStringLiteral("id IN %@"), { QVariant(missing) });
            const std::optional<Predicate> condition = scope.fetchRequest().predicate;
            narrowed.predicate = condition ? Predicate::andPredicate({ *condition, ids }) : ids;
        }
        std::vector<T> models = m_cache.template fetchAll<T>(narrowed);
        std::erase_if(models, [&](const T &model) { return brought.contains(model.id); });
        return models;
    }

    virtual void handleDelete(const QString &id)
    {
        const std::optional<T> stored = fetch(id);
        if (!stored)
            return;
        m_cache.delete_(stored->singleQuery());
        this->emit(StoreAction::deleted(*stored));
    }

    static bool awaitsResolution(const T &model)
    {
        if constexpr (requires { bool(model.needsResolve); })
            return model.needsResolve;
        else
            return false;
    }

private:
    // What the store knows of one engine's current full pass.
    struct FullPass {
        bool active = false;
        std::optional<QString> team;
        QSet<QString> brought;
    };

    void subscribeSync(APISync<T> &sync)
    {
        auto pass = std::make_shared<FullPass>();
        const std::weak_ptr<APIStore> weak = this->weak_from_this();
        sync.subscribeNext([weak, pass](const APISyncAction<T> &action) {
                if (const std::shared_ptr<APIStore> store = weak.lock())
                    store->handle(action, *pass);
            })
            .addTo(this->forever());
    }

    void handle(const APISyncAction<T> &action, FullPass &pass)
    {
        using Case = typename APISyncAction<T>::Case;
        switch (action.kind()) {
        case Case::full:
            pass = FullPass { .active = true, .team = action.team(), .brought = {} };
            handleFullSync(action.team());
            break;
        case Case::new_:
            if (pass.active)
                pass.brought.insert(action.record().id);
            handleSave(action.record());
            break;
        case Case::newBatch:
            if (pass.active) {
                for (const T &model : action.records())
                    pass.brought.insert(model.id);
            }
            handleSaveBatchNew(action.records(), false);
            break;
        case Case::deleted:
            handleDelete(action.id());
            break;
        case Case::completedFull:
            if (pass.active) {
                const FullPass ended = std::exchange(pass, FullPass());
                handleCompletedFull(ended.team, ended.brought);
            }
            break;
        case Case::incrementalSync:
        case Case::completedIncremental:
            break;
        }
    }

    QSet<QString> storedIds(const QList<T> &models) const
    {
        QVariantList ids;
        ids.reserve(models.size());
        for (const T &model : models)
            ids.append(model.id);
        QSet<QString> stored;
        const Query query { .entity = T::entityName(),
            .predicate = Predicate::format(QStringLiteral("id IN %@"), { QVariant(ids) }) };
        const std::vector<QVariantList> columns = m_cache.fetchColumns(query, { QStringLiteral("id") });
        for (const QVariant &id : columns.front())
            stored.insert(id.toString());
        return stored;
    }

    std::shared_ptr<APISync<T>> m_syncInstance;
    Cache &m_cache;
};

} // namespace orvanta
