#pragma once

#include "Base/Network/APIProtocol.h"
#include "Base/Runtime/Store.h"
#include "Base/Runtime/WorkerQueueProtocol.h"
#include "User/ListStoreAction.h"

#include <QMutex>
#include <QString>

#include <memory>
#include <vector>

namespace orvanta {

class List;

// Where the user's mail lists are created, renamed and deleted on the service,
// and the publisher of those changes (ListStoreAction) that the sidebar's tab
// list follows. Actions are delivered on the thread that publishes them.
//
// save() and delete_() build one deferred request (sent when subscribed,
// answered on the main thread): the reply replaces the record of that id in
// the signed-in user's lists (User::setLists) and is published. rename() and
// remove() change the local records at once, queue one such request per list
// they touch and return before any reply. The worker (WorkerQueueProtocol,
// on Queue::Sync) sends the queue one request at a time, newest first:
//
// | failure of a queued request                                   | then                      |
// |---------------------------------------------------------------|---------------------------|
// | badRequest, edgeCase, serverError, unauthorized, clientError,  | the rest is dropped, idle |
// | or a failure that is not an APIError                          |                           |
// | notFound                                                      | the next one at once      |
// | reauthenticate, offline                                       | back-off, then run() again |
//
// The back-off bound starts at 5 seconds and doubles before each wait, up to
// 300, never lowered again; the wait is a random whole number of seconds
// below it, on the time source. The queue is kept in memory only.
//
// The queue and the worker's running flag sit under one mutex: rename() and
// remove() run on the caller's thread, passes on the sync queue and, after a
// reply, on the main thread.
class ListStore : public Store<ListStoreAction>, public WorkerQueueProtocol {
public:
    using ListPtr = std::shared_ptr<List>;

    static constexpr double initialTimeToRetry = 5;

    // Made on first use over a new service client, and never destroyed.
    static ListStore &instance();

    // Another store must be owned by a shared_ptr or live for the process.
    explicit ListStore(std::shared_ptr<APIProtocol> api);

    const std::shared_ptr<APIProtocol> &api() const { return m_api; }

    // Gives list the last name component name (as typed) and its sublists
    // the new path, and queues a save of each: the list's own is sent first,
    // every parent before its children. Yields list at once. A list whose
    // status is not ok is refused with updateError(badRequest), unchanged.
    virtual Observable<ListPtr> rename(const ListPtr &list, const QString &name);
    // Queues the deletion of list and of every list below it (those below
    // first); yields at once. No local record changes. A list whose status is
    // not ok is refused with deleteError(badRequest).
    virtual Observable<Empty> remove(const ListPtr &list);
    // A create (no id yet: records "List Created") or an update of list, its
    // body and path fixed now. Fails with serverError, unsent, when the
    // list's status is not ok.
    virtual Observable<ListPtr> save(const ListPtr &list);
    // The deletion of list, whatever its status.
    virtual Observable<ListPtr> delete_(const ListPtr &list);

    Queue syncQueue() const override { return Queue::Sync; }
    void run() override;
    // Sends the newest queued request; see above.
    void single() override;
    // Waits out the back-off, then run().
    virtual void tryResume();

    // The back-off bound in seconds and how many requests wait; any thread.
    double timeToRetry() const;
    int pendingCount() const;

private:
    struct Pending {
        Observable<ListPtr> request;
    };

    struct Ref;
    Ref ref();

    void handleError(const Error &failure);
    void replaceInUserLists(const QString &id, const ListPtr &replacement);
    std::vector<std::pair<ListPtr, QString>> renamedListAndDescendants(const ListPtr &list, const QString &newName);
    void append(std::vector<Pending> pending);

    std::shared_ptr<APIProtocol> m_api;
    mutable QMutex m_mutex;
    std::vector<Pending> m_requests; // a stack: the worker takes the last
    double m_timeToRetry = initialTimeToRetry;
};

} // namespace orvanta
