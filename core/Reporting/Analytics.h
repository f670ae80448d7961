#pragma once

#include "Base/Network/APIProtocol.h"
#include "Base/Runtime/WorkerQueueProtocol.h"
#include "Observables/Disposable.h"
#include "Observables/Observable.h"
#include "SupportingFiles/AnalyticsEvent.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <deque>
#include <memory>
#include <optional>

namespace orvanta {

class NetworkStore;

// Usage events: what the user does, posted one at a time, oldest first, to
// "v1/analytics/track" as {"name", "os", "device", "properties"}. Events are
// kept in memory only; what is still pending when the process ends is lost.
//
// The worker runs on the Analytics queue: a post that fails because the
// client is offline goes to the back of the list, any other failure drops the
// event; every failure grows the back-off ceiling (times 2, at most 300
// seconds) and runs again after a random whole number of seconds below it; a
// success resets it to 1. While the network is unreachable the worker stops
// and schedules nothing: the next track() after it returns sends what waits.
// Analytics itself logs nothing; a failed post went through handleError().
//
// Four events (MessageSent, ThreadOperation, ThreadRead, ShareMessage) are
// also handed to the application's track(), on the caller's thread, with the
// properties in the reporter's form, whether or not posting is enabled.
class Analytics : public WorkerQueueProtocol {
public:
    // The process-wide worker, over an API of its own; never released.
    static Analytics &sharedInstance();

    // A worker over the given client, reading reachability from networkStore
    // (null: NetworkStore::sharedInstance()). The library's own is
    // sharedInstance(); another must be owned by a shared_ptr or live for the
    // process.
    explicit Analytics(std::shared_ptr<APIProtocol> api, NetworkStore *networkStore = nullptr);

    // True from load until stopTracking(), which nothing undoes.
    static bool enabled();
    static void stopTracking();

    // Queue the event for posting and return at once; any thread. Callers
    // never learn whether the event arrived.
    virtual void track(AnalyticsEvent event, const std::optional<QVariantMap> &properties = std::nullopt);
    virtual void track(const QString &name, const std::optional<QVariantMap> &properties = std::nullopt);
    // Posts the event at once, past the queue, and ends once the service has
    // answered, on the Analytics queue; a failed post ends it too, the event
    // lost. For an event that must reach the service while the session it
    // belongs to lasts (the sign-out's). Ends at once while posting is off.
    Observable<Empty> deliver(AnalyticsEvent event);

    Queue syncQueue() const override { return Queue::Analytics; }
    // Posts the oldest pending event, on the Analytics queue.
    void single() override;
    // Schedules the next run after a failed post.
    virtual void tryResume();

    // Read on the Analytics queue.
    double timeToRetry() const { return m_timeToRetry; }
    std::size_t pendingCount() const { return m_queue.size(); }

    // The JSON body of one event.
    static QJsonObject body(const QString &name, const std::optional<QVariantMap> &properties);

private:
    NetworkStore &networkStore() const;
    // Holds a shared_ptr owner alive while work of this worker is queued.
    std::shared_ptr<WorkerQueueProtocol> keepAlive() { return weak_from_this().lock(); }

    const std::shared_ptr<APIProtocol> m_api;
    NetworkStore *const m_networkStore;
    // Below: the Analytics queue's.
    std::deque<Observable<Empty>> m_queue; // prepared posts, oldest first
    double m_timeToRetry = 1.0;
    // The post in flight; one at a time, so one handle.
    Disposable m_inFlight;
};

} // namespace orvanta
