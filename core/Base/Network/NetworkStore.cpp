/*
 * Keeps one atomic flag fed from the monitor's callback and from probes, both ending in
 * setReachableStatus(). Callbacks reach the store through a weak pointer to m_self, so they find
 * nothing once the destructor has reset it.
 */
#include "Base/Network/NetworkStore.h"

#include "Base/Network/API.h"

namespace orvanta {

NetworkStore::NetworkStore(std::unique_ptr<ReachabilityMonitor> monitor)
    : m_reachability(std::move(monitor))
    , m_self(std::make_shared<NetworkStore *>(this))
{
    if (!m_reachability)
        return;
    std::weak_ptr<NetworkStore *> self = m_self;
    m_reachability->setStatusCallback([self](ReachabilityStatus status) {
        if (auto store = self.lock())
            (*store)->setReachableStatus(status != ReachabilityStatus::notReachable);
    });
    // Stored directly, not through setReachableStatus(), so the starting view emits nothing. The
    // callback is already set when listening begins.
    m_networkReachable.store(m_reachability->status() != ReachabilityStatus::notReachable);
    m_reachability->startListening();
}

NetworkStore::~NetworkStore()
{
    m_self.reset();
}

void NetworkStore::checkConnectivity()
{
    std::weak_ptr<NetworkStore *> self = m_self;
    API::create()
        ->requestEmpty(HTTPMethod::get, QString::fromLatin1(probePath), std::nullopt, Scheduler::main())
        .timeout(probeTimeout, Scheduler::main())
        .subscribe(
            [self](const Empty &) {
                if (auto store = self.lock())
                    (*store)->setReachableStatus(true);
            },
            [self](const Error &) {
                if (auto store = self.lock())
                    (*store)->setReachableStatus((*store)->monitorSaysReachable());
            });
}

bool NetworkStore::monitorSaysReachable() const
{
    return !m_reachability || m_reachability->status() != ReachabilityStatus::notReachable;
}

void NetworkStore::setReachableStatus(bool ok)
{
    // The exchange reads the old value and writes the new one in a single step, so a probe that
    // succeeds while the flag is true emits nothing.
    const bool before = m_networkReachable.exchange(ok, std::memory_order_acq_rel);
    if (before != ok)
        emit(NetworkStoreAction::networkReachable(ok));
}

} // namespace orvanta
