#pragma once

#include "Base/Dispatch/Queue.h"
#include "Base/Network/API.h"
#include "Base/Network/APIError.h"
#include "Base/Network/APIProtocol.h"
#include "Base/Runtime/Store.h"
#include "Base/Store/Cache.h"
#include "Base/Sync/APIStoreAction.h"
#include "Base/Sync/ModelStoreDependencies.h"
#include "Base/Sync/ModelStorePaths.h"
#include "Base/Sync/ShareableModel.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/Observable.h"
#include "Observables/Scheduler.h"
#include "Observables/SingleEmitObservable.h"
#include "Observables/TagCancelable.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

// The base of the stores whose records the user creates, edits, deletes and
// shares with a team, and which the service holds (contacts, contact groups,
// contact notes). Every change goes to the service first; the local store
// only ever takes what the service answered.
//
// | operation     | service                               | local store, publishes                  |
// |---------------|---------------------------------------|-----------------------------------------|
// | get(id)       | GET v<n>/<name>/<id>                  | handleSave: created or updated          |
// | save(model)   | POST v<n>/<name> (empty id or isNew), | handleSave: created or updated          |
// |               | else PATCH v<n>/<name>/<id>           |                                         |
// | delete_(id)   | DELETE v<n>/<name>/<id>; not found    | handleDelete: deleted (when stored)     |
// |               | counts as done                        |                                         |
// | share(model)  | POST v<n>/<name>/<id>/share {"team"}  | nothing                                 |
//
// handleSave drops a record older (by updatedDate) than the stored one; the
// caller still receives it. A write or deletion that the local store refuses
// is not announced. share() without a current team fails at once with
// edgeCase "User does not have team".
//
// fetch, fetchAll, count, handleSave and handleDelete run on the calling
// thread. The requests are sent when their stream is subscribed; the answer,
// with its local write and publish, is handled on the Sync queue (save() on
// the queue the caller names, when it names one). A failing request fails
// the stream and changes nothing. The store takes no lock of its own.
// A store is held by std::shared_ptr, and the streams it returns hold it only
// while they write: an answer that comes after the store has gone is passed
// on and written nowhere.
template<ShareableModel Model, class Action>
class MultiStore : public Store<APIStoreAction<Model, Action>>,
                   public std::enable_shared_from_this<MultiStore<Model, Action>> {
public:
    using StoreAction = APIStoreAction<Model, Action>;

    using Dependencies = ModelStoreDependencies;

    explicit MultiStore(Dependencies dependencies)
        : m_api(std::move(dependencies.api))
        , m_cache(*dependencies.cache)
        , m_currentTeam(std::move(dependencies.currentTeam))
        , m_syncQueue(Scheduler::serial(Queue::Sync))
    {
    }

    const std::shared_ptr<APIProtocol> &api() const { return m_api; }
    Cache &cache() const { return m_cache; }
    const Scheduler &syncQueue() const { return m_syncQueue; }

    virtual std::optional<Model> fetch(const QString &id) const
    {
        return m_cache.template fetchSingle<Model>(modelIdQuery(Model::entityName(), id));
    }

    // Every stored record, in no particular order.
    virtual std::vector<Model> fetchAll() const
    {
        return m_cache.template fetchAll<Model>(modelEntityQuery(Model::entityName()));
    }

    virtual qint64 count() const { return m_cache.count(modelEntityQuery(Model::entityName())); }

    // Stores a record the service sent, unless the stored copy is newer;
    // created where none was stored, updated over a stored one.
    virtual void handleSave(const Model &model)
    {
        if (const std::optional<Model> stored = m_cache.template fetchSingle<Model>(model.singleQuery());
            stored && stored->updatedDate > model.updatedDate)
            return;
        switch (m_cache.write(model)) {
        case Cache::SaveResult::created:
            this->emit(StoreAction::created(model));
            break;
        case Cache::SaveResult::replaced:
            this->emit(StoreAction::updated(model));
            break;
        case Cache::SaveResult::failed:
            break;
        }
    }

    // Removes the stored rows of this id; deleted with the stored record.
    void handleDelete(const QString &id)
    {
        const std::optional<Model> stored = fetch(id);
        if (m_cache.delete_(modelIdQuery(Model::entityName(), id)) && stored)
            this->emit(StoreAction::deleted(*stored));
    }

    // The service's record of this id, stored through handleSave.
    virtual Observable<Model> get(const QString &id)
    {
        return m_api->template requestObject<Model>(HTTPMethod::get, url(id), std::nullopt, m_syncQueue).map(storing());
    }

    // Creates (empty id, or isNew) or updates the record on the service and
    // stores the service's version through handleSave. An update first
    // cancels what a derived store filed under the id in saveCancelable().
    virtual Observable<Model> save(const Model &model, const std::optional<Scheduler> &queue = std::nullopt)
    {
        const Scheduler scheduler = queue.value_or(m_syncQueue);
        const QJsonObject body = model.json();
        if (model.id.isEmpty() || model.isNew)
            return m_api->template requestObject<Model>(HTTPMethod::post, url(), body, scheduler).map(storing());
        return cancelSave(model.id)
            .flatMap([api = m_api, path = url(model.id), body, scheduler](const Empty &) {
                return api->template requestObject<Model>(HTTPMethod::patch, path, body, scheduler);
            })
            .map(storing());
    }

    // Deletes the record on the service (one already gone counts as
    // deleted), then locally through handleDelete.
    virtual Observable<Empty> delete_(const QString &id)
    {
        return m_api->requestEmpty(HTTPMethod::delete_, url(id), std::nullopt, m_syncQueue)
            .catch_([](const Error &error) {
                if (const APIError *cause = error.as<APIError>(); cause && cause->kind() == APIError::Case::notFound)
                    return SingleEmitObservable(Empty {});
                return ImmediateErrorObservable<Empty>(error);
            })
            .map([weak = this->weak_from_this(), id](const Empty &) {
                if (const std::shared_ptr<MultiStore> store = weak.lock())
                    store->handleDelete(id);
                return Empty {};
            });
    }

    // Shares the record with the signed-in user's current team; yields the
    // service's record and changes nothing locally.
    virtual Observable<Model> share(const Model &model)
    {
        const std::optional<QString> teamId = m_currentTeam ? m_currentTeam() : std::nullopt;
        if (!teamId)
            return ImmediateErrorObservable<Model>(APIError::edgeCase(QStringLiteral("User does not have team")));
        return m_api->template requestObject<Model>(HTTPMethod::post, url(model.id, QStringLiteral("share")),
            QJsonObject { { QStringLiteral("team"), *teamId } }, m_syncQueue);
    }

    // The store's collection on the service and its interface version.
    virtual QString resourceName() const { return QStringLiteral("none"); }
    virtual int version() const { return 1; }

    // "v<version, version() when absent>/<resourceName()>[/<id>][/<action>]".
    QString url(const std::optional<QString> &id = std::nullopt, const std::optional<QString> &action = std::nullopt,
        const std::optional<int> &version = std::nullopt) const
    {
        return modelStorePath(version.value_or(this->version()), resourceName(), id, action);
    }

protected:
    // Where a derived store files work on a record that an update of the
    // record must end first.
    TagCancelable &saveCancelable() { return m_saveCancelable; }

private:
    // Passes the service's record on after storing it through handleSave,
    // while the store lives.
    auto storing()
    {
        return [weak = this->weak_from_this()](const Model &reply) {
            if (const std::shared_ptr<MultiStore> store = weak.lock())
                store->handleSave(reply);
            return reply;
        };
    }

    // Ends what is filed under the id, when subscribed; then one Empty.
    virtual Observable<Empty> cancelSave(const QString &id)
    {
        return Observable<Empty>::create([weak = this->weak_from_this(), id](const Observer<Empty> &observer) {
            if (const std::shared_ptr<MultiStore> store = weak.lock())
                store->m_saveCancelable.cancel(id);
            observer.onNext(Empty {});
            observer.onCompleted();
            return Disposable();
        });
    }

    std::shared_ptr<APIProtocol> m_api;
    Cache &m_cache;
    const std::function<std::optional<QString>()> m_currentTeam;
    const Scheduler m_syncQueue;
    TagCancelable m_saveCancelable;
};

} // namespace orvanta
