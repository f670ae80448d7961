/*
 * Turns usage events into prepared POST requests and sends them one at a time. track() builds the
 * request on the caller's thread and hops to the Analytics queue, where single() takes the oldest,
 * subscribes to it and is called again on success, or through tryResume() after a failure. The
 * list, the back-off and the in-flight handle belong to that queue and take no lock. deliver()
 * bypasses the list.
 */
#include "Reporting/Analytics.h"

#include "Base/Network/API.h"
#include "Base/Network/NetworkStore.h"
#include "Configuration/CoreManager.h"
#include "Observables/SingleEmitObservable.h"
#include "Reporting/ReportedDevice.h"
#include "SupportingFiles/DictionaryHelpers.h"

#include <atomic>

namespace orvanta {

namespace {

std::atomic<bool> g_enabled = true;

// The events the application's own usage reporter hears of as well.
bool handedToApplication(AnalyticsEvent event)
{
    switch (event) {
    case AnalyticsEvent::MessageSent:
    case AnalyticsEvent::ThreadOperation:
    case AnalyticsEvent::ThreadRead:
    case AnalyticsEvent::ShareMessage:
        return true;
    default:
        return false;
    }
}

} // namespace

Analytics::Analytics(std::shared_ptr<APIProtocol> api, NetworkStore *networkStore)
    : m_api(std::move(api))
    , m_networkStore(networkStore)
{
}

NetworkStore &Analytics::networkStore() const
{
    return m_networkStore ? *m_networkStore : NetworkStore::sharedInstance();
}

bool Analytics::enabled()
{
    return g_enabled.load(std::memory_order_relaxed);
}

void Analytics::stopTracking()
{
    g_enabled.store(false, std::memory_order_relaxed);
}

QJsonObject Analytics::body(const QString &name, const std::optional<QVariantMap> &properties)
{
    const ReportedDevice &device = ReportedDevice::current();
    QJsonObject body {
        { QStringLiteral("name"), name },
        { QStringLiteral("os"), device.os },
        { QStringLiteral("device"), device.device },
    };
    if (properties)
        body.insert(QStringLiteral("properties"), QJsonObject::fromVariantMap(*properties));
    return body;
}

void Analytics::track(const QString &name, const std::optional<QVariantMap> &properties)
{
    // Checked here only: posts already in the list still go out after stopTracking().
    if (!enabled())
        return;
    Observable<Empty> post = m_api->requestEmpty(
        HTTPMethod::post, QStringLiteral("v1/analytics/track"), body(name, properties), Scheduler::serial(syncQueue()));
    syncQueue().queue().async([this, keep = keepAlive(), post = std::move(post)] {
        m_queue.push_back(post);
        // While a post is in flight, its answer leads to the next pass, which reaches this event;
        // calling single() now would put two in flight.
        if (!isRunning())
            single();
    });
}

Observable<Empty> Analytics::deliver(AnalyticsEvent event)
{
    if (!enabled())
        return SingleEmitObservable(Empty {});
    // A failure is turned into a value and a completion, so the caller sees the same ending either
    // way.
    return m_api
        ->requestEmpty(HTTPMethod::post, QStringLiteral("v1/analytics/track"), body(rawValue(event), std::nullopt),
            Scheduler::serial(syncQueue()))
        .catch_([](const Error &) { return SingleEmitObservable(Empty {}); });
}

void Analytics::track(AnalyticsEvent event, const std::optional<QVariantMap> &properties)
{
    track(rawValue(event), properties);
    if (!handedToApplication(event))
        return;
    std::optional<QVariantMap> reported;
    if (properties)
        reported = asUsageEventParameters(*properties);
    CoreManager::sharedConfiguration()->track(event, reported);
}

void Analytics::single()
{
    assertOnQueue(syncQueue());
    // Tested before anything is taken, so an unreachable network leaves the list whole.
    if (!networkStore().networkReachable() || m_queue.empty()) {
        setRunning(false);
        return;
    }
    setRunning(true);
    const Observable<Empty> post = m_queue.front();
    m_queue.pop_front();
    // The answer arrives on this queue: the post was prepared with it. A
    // worker owned by a shared_ptr is held weakly here, so the handle kept
    // below does not keep it alive for ever.
    const std::weak_ptr<WorkerQueueProtocol> weak = weak_from_this();
    // weak is empty both for a worker without a shared_ptr owner and for one already destroyed.
    // owned tells them apart; without it the first kind would ignore its own answers.
    const bool owned = !weak.expired();
    m_inFlight = post.subscribe(
        [this, weak, owned](const Empty &) {
            // Held to the end of the handler, so an owned worker cannot go away inside it.
            const auto keep = weak.lock();
            if (owned && !keep)
                return;
            m_timeToRetry = 1;
            single();
        },
        [this, weak, owned, post](const Error &error) {
            const auto keep = weak.lock();
            if (owned && !keep)
                return;
            const APIError *cause = error.as<APIError>();
            // If A fails offline while B and C wait, the order becomes B, C, A. After another
            // failure the event is gone, since it left the list before sending.
            if (cause && cause->kind() == APIError::Case::offline)
                m_queue.push_back(post);
            tryResume();
        });
}

void Analytics::tryResume()
{
    retryAfterFailure(m_timeToRetry);
}

} // namespace orvanta
