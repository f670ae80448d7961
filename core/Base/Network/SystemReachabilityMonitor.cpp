/*
 * Maps Qt's network information to a reachability status and passes changes to a callback. The
 * state sits in a shared block: the monitor owns it, while Qt's signal handlers and the task
 * posted to the main thread hold it weakly. Changes arrive on the main thread, and status() reads
 * an atomic from any thread. Callers set the callback and then start listening, since earlier
 * changes update the status without notifying.
 */
#include "Base/Network/SystemReachabilityMonitor.h"

#include "Base/Dispatch/ThreadContext.h"
#include "Observables/Scheduler.h"

#include <atomic>
#include <mutex>

namespace orvanta {

struct SystemReachabilityMonitor::Shared {
    std::atomic<ReachabilityStatus> status = ReachabilityStatus::unknown;
    std::mutex mutex;
    std::function<void(ReachabilityStatus)> callback;
    bool listening = false;

    // On the main thread.
    void report(ReachabilityStatus reported)
    {
        // Stored first, so that a callback reading status() sees the new value.
        status.store(reported);
        // Copied under the lock and called after it, so that the callback may itself call
        // setStatusCallback() without deadlock.
        std::function<void(ReachabilityStatus)> notify;
        {
            std::lock_guard lock(mutex);
            if (listening)
                notify = callback;
        }
        if (notify)
            notify(reported);
    }
};

namespace {

// On the main thread.
bool loadBackend()
{
    // Tried in order up to the first that succeeds; a backend already loaded is reused.
    return QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend()
        || QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
}

ReachabilityStatus currentStatus(const QNetworkInformation *information)
{
    return SystemReachabilityMonitor::statusOf(information->reachability(), information->transportMedium());
}

// On the main thread, with the backend loaded. The connections outlive a
// monitor that goes away; they then do nothing.
void attach(const std::shared_ptr<SystemReachabilityMonitor::Shared> &shared)
{
    QNetworkInformation *information = QNetworkInformation::instance();
    std::weak_ptr<SystemReachabilityMonitor::Shared> weak = shared;
    // Either signal recomputes the whole status, because the medium can change while reachability
    // stays Online. Equal results are not filtered, so the callback can get the same status twice.
    const auto changed = [weak, information] {
        if (auto alive = weak.lock())
            alive->report(currentStatus(information));
    };
    QObject::connect(information, &QNetworkInformation::reachabilityChanged, ThreadContext::main(), changed);
    QObject::connect(information, &QNetworkInformation::transportMediumChanged, ThreadContext::main(), changed);
}

} // namespace

SystemReachabilityMonitor::SystemReachabilityMonitor(std::shared_ptr<Shared> shared)
    : m_shared(std::move(shared))
{
}

std::unique_ptr<ReachabilityMonitor> SystemReachabilityMonitor::create()
{
    auto shared = std::make_shared<Shared>();
    if (isMainThread()) {
        if (!loadBackend())
            return nullptr;
        // No callback can be set yet, so the status is stored without a report.
        shared->status.store(currentStatus(QNetworkInformation::instance()));
        attach(shared);
    } else if (ThreadContext *main = ThreadContext::main()) {
        std::weak_ptr<Shared> weak = shared;
        main->post([weak] {
            // Too late for create() to return null: the caller already has its monitor, whose
            // status then stays unknown.
            if (!loadBackend())
                return;
            if (auto alive = weak.lock()) {
                attach(alive);
                alive->report(currentStatus(QNetworkInformation::instance()));
            }
        });
    } else {
        return nullptr;
    }
    return std::unique_ptr<ReachabilityMonitor>(new SystemReachabilityMonitor(std::move(shared)));
}

ReachabilityStatus SystemReachabilityMonitor::statusOf(
    QNetworkInformation::Reachability reachability, QNetworkInformation::TransportMedium medium)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Unknown:
        return ReachabilityStatus::unknown;
    case QNetworkInformation::Reachability::Disconnected:
        return ReachabilityStatus::notReachable;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        break;
    }
    // Site over Cellular gives reachableViaCellular; Online over an unknown medium gives
    // reachableViaEthernetOrWiFi.
    return medium == QNetworkInformation::TransportMedium::Cellular ? ReachabilityStatus::reachableViaCellular
                                                                    : ReachabilityStatus::reachableViaEthernetOrWiFi;
}

ReachabilityStatus SystemReachabilityMonitor::status() const
{
    return m_shared->status.load();
}

void SystemReachabilityMonitor::setStatusCallback(std::function<void(ReachabilityStatus)> callback)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->callback = std::move(callback);
}

void SystemReachabilityMonitor::startListening()
{
    // The current status is not reported here; a caller that needs it must read status().
    std::lock_guard lock(m_shared->mutex);
    m_shared->listening = true;
}

} // namespace orvanta
