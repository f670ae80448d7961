#pragma once

#include "Base/Commits/Commit.h"
#include "Base/Commits/StoreCommittable.h"
#include "Base/Dispatch/Queue.h"
#include "Base/Network/API.h"
#include "Base/Network/APIError.h"
#include "Base/Network/APIProtocol.h"
#include "Base/Runtime/Store.h"
#include "Base/Store/Cache.h"
#include "Base/Sync/LazyModel.h"
#include "Base/Sync/LazyStoreAction.h"
#include "Base/Sync/ModelStoreDependencies.h"
#include "Base/Sync/ModelStorePaths.h"
#include "Base/Sync/StoreCRUDProtocol.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/Observable.h"
#include "Observables/Scheduler.h"
#include "Observables/SingleEmitObservable.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace orvanta {

// The base of the stores whose records live in the local store and are
// fetched from the service only on demand, a few at a time (threads,
// messages, tracked messages), and which apply queued commits to their local
// copies so the user sees a change before the service confirms it.
//
// | operation         | local store                      | service                  | publishes |
// |-------------------|----------------------------------|--------------------------|-----------|
// | get(ids)          | replaces the received records    | POST v2/<name> {"ids"}   | batch     |
// | get(id)           | saves the received record        | GET v2/threads/<id>      | nothing   |
// | exists, count     | counts                           | -                        | nothing   |
// | fetch<T>(id)      | reads                            | -                        | nothing   |
// | delete_(id)       | deletes                          | -                        | nothing   |
// | execute(commit)   | PATCH: patch(); DELETE: deletes  | -                        | updated / deleted |
//
// The single-record path is the thread collection's, so only the thread
// store (resource "threads") may use get(id); any other store fails it with
// clientError before sending anything.
//
// The local operations run on the calling thread before they return and
// hand over their result in a one-shot stream; their publishes happen there
// too. The service operations send when subscribed and handle the answer on
// the Sync queue, where the write and the publish happen before the value is
// passed on. A failing request fails the stream and changes nothing. A write
// the local store refuses is never announced: patch() and a deleting commit
// then yield false.
//
// The store takes no lock: concurrent calls meet only in the local store.
// A store is held by std::shared_ptr, and the service streams it returns hold
// it only while they write: an answer that comes after the store has gone is
// passed on and written nowhere.
template<LazyModel Model, class Action>
class LazyStore : public Store<LazyStoreAction<Model, Action>>,
                  public StoreCommittable,
                  public StoreCRUDProtocol<Model>,
                  public std::enable_shared_from_this<LazyStore<Model, Action>> {
public:
    using StoreAction = LazyStoreAction<Model, Action>;

    using Dependencies = ModelStoreDependencies;

    // Takes the client and the local store of dependencies.
    explicit LazyStore(Dependencies dependencies)
        : m_cache(*dependencies.cache)
        , m_api(std::move(dependencies.api))
    {
    }

    Cache &cache() const { return m_cache; }
    const std::shared_ptr<APIProtocol> &api() const { return m_api; }

    // The records of these ids, as the service sends them (one request, one
    // batch write replacing what is stored under each id).
    Observable<std::vector<Model>> get(const QStringList &ids) override
    {
        const QJsonObject parameters { { QStringLiteral("ids"), QJsonArray::fromStringList(ids) } };
        return m_api
            ->template requestArray<Model>(
                HTTPMethod::post, url(std::nullopt, std::nullopt, 2), parameters, Scheduler::serial(Queue::Sync))
            .map([weak = this->weak_from_this()](const std::vector<Model> &models) {
                if (const std::shared_ptr<LazyStore> store = weak.lock())
                    store->handleBatchSave(models, false);
                return models;
            });
    }

    // The thread of this id from the service, saved locally; publishes
    // nothing. Any store but the thread store fails with clientError.
    Observable<Model> get(const QString &id) override
    {
        if (resourceName() != QLatin1StringView("threads"))
            return ImmediateErrorObservable<Model>(APIError::clientError());
        return m_api
            ->template requestObject<Model>(HTTPMethod::get, QStringLiteral("v2/threads/") + API::pathSegment(id),
                std::nullopt, Scheduler::serial(Queue::Sync))
            .map([weak = this->weak_from_this()](const Model &model) {
                if (const std::shared_ptr<LazyStore> store = weak.lock())
                    store->m_cache.save(model);
                return model;
            });
    }

    Observable<bool> exists(const QString &id) const override
    {
        return SingleEmitObservable(m_cache.count(modelIdQuery(Model::entityName(), id)) != 0);
    }

    Observable<qint64> count() const override
    {
        return SingleEmitObservable(m_cache.count(modelEntityQuery(Model::entityName())));
    }

    // The stored record of type T (any lazy model) under this id.
    template<LazyModel T> Observable<std::optional<T>> fetch(const QString &id) const
    {
        return SingleEmitObservable(m_cache.template fetchSingle<T>(modelIdQuery(T::entityName(), id)));
    }

    // Removes the stored rows of this id; yields whether the store did.
    Observable<bool> delete_(const QString &id) override
    {
        return SingleEmitObservable(m_cache.delete_(modelIdQuery(Model::entityName(), id)));
    }

    // Applies a queued change to the stored record of its resource: PATCH
    // through patch(), DELETE removes it; other methods change nothing.
    // Yields whether a stored record was changed or removed.
    Observable<bool> execute(const Commit &commit) override
    {
        switch (commit.method) {
        case HTTPMethod::delete_:
            return SingleEmitObservable(applyDeletion(commit));
        case HTTPMethod::patch:
            return patch(commit);
        case HTTPMethod::get:
        case HTTPMethod::head:
        case HTTPMethod::post:
        case HTTPMethod::put:
        case HTTPMethod::options:
            break;
        }
        return SingleEmitObservable(false);
    }

    // The stored record with the commit's change, written and published as
    // updated (before, after); false when nothing is stored under the
    // commit's resource or the write failed.
    Observable<bool> patch(const Commit &commit)
    {
        const std::optional<Model> stored
            = m_cache.template fetchSingle<Model>(modelIdQuery(Model::entityName(), commit.resourceId));
        if (!stored)
            return SingleEmitObservable(false);
        const Model copy = *stored;
        const Model changed = stored->patch(copy, commit);
        if (m_cache.write(changed) == Cache::SaveResult::failed)
            return SingleEmitObservable(false);
        this->emit(StoreAction::updated(*stored, changed));
        return SingleEmitObservable(true);
    }

    // Writes the records in one transaction and publishes batch with them
    // (an empty list included). Unless skipDelete, the rows stored under each
    // record are replaced, and a record the list holds twice is written once
    // (its last copy). A batch the local store refuses is not published.
    void handleBatchSave(const std::vector<Model> &models, bool skipDelete)
    {
        const bool written
            = skipDelete ? m_cache.saveBatch(models, true) : m_cache.saveBatch(lastOfEachRecord(models), false);
        if (written)
            this->emit(StoreAction::batch(models));
    }

    // The store's collection on the service, "threads" for the thread store.
    virtual QString resourceName() const { return QStringLiteral("none"); }

protected:
    // "v<version, 1 when absent>/<resourceName()>[/<id>][/<action>]".
    QString url(
        const std::optional<QString> &id, const std::optional<QString> &action, const std::optional<int> &version) const
    {
        return modelStorePath(version.value_or(1), resourceName(), id, action);
    }

private:
    bool applyDeletion(const Commit &commit)
    {
        const std::optional<Model> stored
            = m_cache.template fetchSingle<Model>(modelIdQuery(Model::entityName(), commit.resourceId));
        if (!stored || !m_cache.delete_(stored->singleQuery()))
            return false;
        this->emit(StoreAction::deleted(*stored));
        return true;
    }

    // The list without the earlier copies of a record it holds more than once
    // (the same rows to replace), in the order of the copies kept.
    static std::vector<Model> lastOfEachRecord(const std::vector<Model> &models)
    {
        std::set<QStringList> seen;
        std::vector<Model> kept;
        kept.reserve(models.size());
        for (auto model = models.rbegin(); model != models.rend(); ++model) {
            const std::optional<QStringList> key = recordKey(model->singleQuery());
            if (key && !seen.insert(*key).second)
                continue;
            kept.push_back(*model);
        }
        return std::vector<Model>(kept.rbegin(), kept.rend());
    }

    // Which rows a single-row query stands for, when it says so by its
    // parameters alone.
    static std::optional<QStringList> recordKey(const Query &query)
    {
        if (query.predicate || !query.parameters)
            return std::nullopt;
        QStringList key { query.entity };
        for (auto parameter = query.parameters->cbegin(); parameter != query.parameters->cend(); ++parameter)
            key << parameter.key() << parameter.value();
        return key;
    }

    Cache &m_cache;
    std::shared_ptr<APIProtocol> m_api;
};

} // namespace orvanta
