/*
 * Turns changes to the user's mail lists into service requests and brings the replies back into
 * the signed-in user's lists. save() and delete_() only build requests; rename() and remove()
 * build one per affected list, push them on a stack and then wake the worker. run() starts a pass
 * unless one is going, single() sends the top request and is called again after its reply, and
 * handleError() skips, backs off or gives up. Requests must be appended before run(), or the pass
 * may find the stack empty and stop.
 */
#include "User/ListStore.h"

#include "Base/Network/API.h"
#include "Base/Network/Session.h"
#include "Observables/ObservableOperators.h"
#include "Reporting/Analytics.h"
#include "User/List.h"
#include "User/User.h"

#include <QVariantMap>

namespace orvanta {

namespace {

const QString listsPath = QStringLiteral("v1/me/lists");

QString listPath(const QString &id)
{
    return listsPath + QLatin1Char('/') + API::pathSegment(id);
}

// The reply as a list record; anything but a JSON object is a server error.
Observable<ListStore::ListPtr> listReply(const Observable<std::optional<QJsonValue>> &request)
{
    return request.flatMap([](const std::optional<QJsonValue> &value) {
        if (!value || !value->isObject())
            return ImmediateErrorObservable<ListStore::ListPtr>(APIError::serverError());
        return SingleEmitObservable(std::make_shared<List>(value->toObject()));
    });
}

std::optional<APIError> apiErrorOf(const Error &failure)
{
    if (const APIError *cause = failure.as<APIError>())
        return *cause;
    return std::nullopt;
}

} // namespace

// How the store's deferred work reaches it: the process-wide store directly,
// one owned by a shared_ptr only while it lives.
struct ListStore::Ref {
    ListStore *store;
    std::weak_ptr<WorkerQueueProtocol> weak;
    // Tells an expired weak pointer from one that was never set, since lock() gives null for both:
    // the first means the store is gone, the second that no shared_ptr owns it.
    bool owned;

    template<class F> void with(F &&action) const
    {
        if (!owned) {
            action(*store);
            return;
        }
        if (const std::shared_ptr<WorkerQueueProtocol> keep = weak.lock())
            action(*store);
    }
};

ListStore::Ref ListStore::ref()
{
    std::weak_ptr<WorkerQueueProtocol> weak = weak_from_this();
    const bool owned = !weak.expired();
    return { this, std::move(weak), owned };
}

ListStore::ListStore(std::shared_ptr<APIProtocol> api)
    : m_api(std::move(api))
{
}

double ListStore::timeToRetry() const
{
    QMutexLocker lock(&m_mutex);
    return m_timeToRetry;
}

// A request in flight is not counted, as single() pops it before sending.
int ListStore::pendingCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_requests.size());
}

// Rebuilds the lists without the records of this id and appends the replacement, so saving B in A,
// B, C leaves A, C, B. A null replacement only removes. For a create the id is empty, so records
// still without one give way to the saved list.
void ListStore::replaceInUserLists(const QString &id, const ListPtr &replacement)
{
    // With nobody signed in (signed out while the request ran) there are no
    // lists to keep current; the action is still published.
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (!user)
        return;
    QList<ListPtr> lists;
    for (const ListPtr &list : user->lists()) {
        if (list->id() != id)
            lists.append(list);
    }
    if (replacement)
        lists.append(replacement);
    user->setLists(lists);
}

Observable<ListStore::ListPtr> ListStore::save(const ListPtr &list)
{
    const QString id = list->id();
    const bool creating = id.isEmpty();
    if (creating)
        Analytics::sharedInstance().track(AnalyticsEvent::ListCreated, QVariantMap { { "name", list->name() } });
    if (list->status() != ListStatus::ok)
        return ImmediateErrorObservable<ListPtr>(APIError::serverError());

    const HTTPMethod method = creating ? HTTPMethod::post : HTTPMethod::patch;
    const QString path = creating ? listsPath : listPath(id);
    // The body is taken here, not at subscription, so later edits of the list do not reach the
    // request; rename() therefore sets the new names before it calls save().
    const QJsonObject body = list->json();
    const std::shared_ptr<APIProtocol> api = m_api;
    const Ref self = ref();
    // Each subscription sends its own request. The lambda holds copies and self, not this: once an
    // owned store is gone, the update of the lists and the action are skipped, yet the observer
    // still gets the saved record.
    return Observable<ListPtr>::create([=](const Observer<ListPtr> &observer) {
        return listReply(api->request(method, path, body, Scheduler::main()))
            .map([=](const ListPtr &saved) {
                self.with([&](ListStore &store) {
                    store.replaceInUserLists(id, saved);
                    store.emit(creating ? ListStoreAction::created(saved) : ListStoreAction::updated(saved));
                });
                return saved;
            })
            .subscribe(observer);
    });
}

Observable<ListStore::ListPtr> ListStore::delete_(const ListPtr &list)
{
    const QString path = listPath(list->id());
    const std::shared_ptr<APIProtocol> api = m_api;
    const Ref self = ref();
    return Observable<ListPtr>::create([=](const Observer<ListPtr> &observer) {
        return listReply(api->request(HTTPMethod::delete_, path, std::nullopt, Scheduler::main()))
            .map([=](const ListPtr &deleted) {
                self.with([&](ListStore &store) {
                    store.replaceInUserLists(deleted->id(), nullptr);
                    store.emit(ListStoreAction::deleted(deleted));
                });
                return deleted;
            })
            .subscribe(observer);
    });
}

std::vector<std::pair<ListStore::ListPtr, QString>> ListStore::renamedListAndDescendants(
    const ListPtr &list, const QString &newName)
{
    // Post-order: every list after all of its own descendants, so that the
    // worker, taking from the end, sends each parent before its children.
    std::vector<std::pair<ListPtr, QString>> renamed;
    // Renaming A to X with A/B and A/B/C below yields A/B/C, A/B, A in that order, now named
    // X/B/C, X/B and X. Were A/B no list, A/B/C would be a direct child shown as "B/C" and still
    // become X/B/C.
    for (const ListPtr &child : list->sublists(Sublists::children)) {
        // Everything below a list being deleted is skipped with it and keeps its name.
        if (child->status() == ListStatus::deleting)
            continue;
        auto below = renamedListAndDescendants(child, newName + QLatin1Char('/') + child->displayName());
        renamed.insert(renamed.end(), below.begin(), below.end());
    }
    // Names change only after every child's display name has been read
    // under the old one.
    renamed.emplace_back(list, list->name());
    list->setName(newName);
    return renamed;
}

void ListStore::append(std::vector<Pending> pending)
{
    // One lock covers the whole batch: a pass on another thread that took a request halfway
    // through could send a child before its parent. The batch lands on top, so it goes out ahead
    // of older requests.
    QMutexLocker lock(&m_mutex);
    for (Pending &entry : pending)
        m_requests.push_back(std::move(entry));
}

Observable<ListStore::ListPtr> ListStore::rename(const ListPtr &list, const QString &name)
{
    if (list->status() != ListStatus::ok) {
        emit(ListStoreAction::updateError(list, APIError::badRequest(std::nullopt)));
        return SingleEmitObservable(list);
    }
    // Only the part below the nearest existing list is replaced: with A and A/B/C but no A/B,
    // renaming A/B/C to D gives A/D. A top-level list takes the name as it is.
    QString fullName = name;
    if (const ListPtr parent = list->parentList())
        fullName = parent->name() + QLatin1Char('/') + name;

    std::vector<Pending> pending;
    const Ref self = ref();
    for (const auto &[record, oldName] : renamedListAndDescendants(list, fullName)) {
        // Named copies, because a lambda cannot capture structured bindings before C++20 and the
        // handler outlives the loop variables.
        const ListPtr renamed = record;
        const QString previous = oldName;
        pending.push_back({ save(renamed).catch_([=](const Error &failure) {
            renamed->setName(previous);
            self.with(
                [&](ListStore &store) { store.emit(ListStoreAction::updateError(renamed, apiErrorOf(failure))); });
            // The failure is passed on so that handleError() can decide about the queue; a value
            // here would count as success and start the next request.
            return ImmediateErrorObservable<ListPtr>(failure);
        }) });
    }
    append(std::move(pending));
    run();
    return SingleEmitObservable(list);
}

Observable<Empty> ListStore::remove(const ListPtr &list)
{
    if (list->status() != ListStatus::ok) {
        emit(ListStoreAction::deleteError(list, APIError::badRequest(std::nullopt)));
        return SingleEmitObservable(Empty {});
    }
    std::vector<Pending> pending;
    // Pushed first and so taken last: the list itself is deleted after the lists below it.
    pending.push_back({ delete_(list) });
    const Ref self = ref();
    for (const ListPtr &descendant : list->sublists(Sublists::descendents)) {
        if (descendant->status() == ListStatus::deleting)
            continue;
        pending.push_back({ delete_(descendant).catch_([=](const Error &failure) {
            self.with(
                [&](ListStore &store) { store.emit(ListStoreAction::deleteError(descendant, apiErrorOf(failure))); });
            return ImmediateErrorObservable<ListPtr>(failure);
        }) });
    }
    append(std::move(pending));
    run();
    return SingleEmitObservable(Empty {});
}

void ListStore::run()
{
    // The flag is read under the queue's mutex, so a pass that has just
    // found the queue empty and a request appended meanwhile cannot both
    // be missed.
    std::shared_ptr<WorkerQueueProtocol> keep = weak_from_this().lock();
    Queue(syncQueue()).queue().async([this, keep] {
        {
            QMutexLocker lock(&m_mutex);
            if (isRunning())
                return;
        }
        // Called with the mutex released, since single() locks it again and QMutex is not
        // recursive.
        single();
    });
}

void ListStore::single()
{
    std::optional<Observable<ListPtr>> taken;
    {
        QMutexLocker lock(&m_mutex);
        if (m_requests.empty()) {
            setRunning(false);
            return;
        }
        taken = m_requests.back().request;
        m_requests.pop_back();
        // Still true when a successful pass calls single() again, so a run() in between returns
        // early and this chain takes what was appended.
        setRunning(true);
    }
    // The pass is held in forever(): its handlers reach the store weakly.
    const Ref self = ref();
    // The request is subscribed from the sync queue; its reply and what
    // follows it come on the main thread.
    const Observable<ListPtr> request = *taken;
    Observable<Empty> pass
        = SingleEmitObservable(Empty {}).observeOn(Scheduler::serial(syncQueue())).flatMap([request](const Empty &) {
              return request.map([](const ListPtr &) { return Empty {}; });
          });
    forever().add(pass.subscribe([self](const Empty &) { self.with([](ListStore &store) { store.single(); }); },
        [self](const Error &failure) { self.with([&](ListStore &store) { store.handleError(failure); }); }));
}

void ListStore::handleError(const Error &failure)
{
    const std::optional<APIError> cause = apiErrorOf(failure);
    const APIError::Case kind = cause ? cause->kind() : APIError::Case::clientError;
    // There is no default label: an error case added later drops the queue unless it is given its
    // own step here.
    switch (kind) {
    case APIError::Case::notFound:
        single();
        return;
    case APIError::Case::reauthenticate:
    case APIError::Case::offline:
        tryResume();
        return;
    case APIError::Case::badRequest:
    case APIError::Case::edgeCase:
    case APIError::Case::serverError:
    case APIError::Case::unauthorized:
    case APIError::Case::clientError:
        break;
    }
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
    setRunning(false);
}

void ListStore::tryResume()
{
    // From the initial 5 the bound goes to 10, 20, 40, 80, 160 and then 300, where it stays. It
    // passes through a local that retryAfterFailure() updates and that is then written back.
    double bound = 0;
    {
        QMutexLocker lock(&m_mutex);
        bound = m_timeToRetry;
        retryAfterFailure(bound);
        m_timeToRetry = bound;
    }
}

} // namespace orvanta
