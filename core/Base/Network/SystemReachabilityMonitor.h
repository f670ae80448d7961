#pragma once

#include "Base/Network/ReachabilityMonitor.h"

#include <QNetworkInformation>

#include <memory>

namespace orvanta {

// The reachability monitor over Qt's network information: the platform's
// default backend, or any backend that reports reachability. It watches the
// machine's connectivity as a whole: Qt offers no watch of one host.
//
// Qt's information object lives on the main thread. Made there, the monitor
// knows the status at once; made on another thread, it reports unknown until
// the main thread has loaded the backend, then reports what it found through
// the callback.
class SystemReachabilityMonitor final : public ReachabilityMonitor {
public:
    // None when no backend can be loaded (known at once only on the main
    // thread).
    static std::unique_ptr<ReachabilityMonitor> create();

    // Disconnected is not reachable; local, site and online are reachable
    // (over a cellular connection when that is the medium); unknown stays
    // unknown.
    static ReachabilityStatus statusOf(
        QNetworkInformation::Reachability reachability, QNetworkInformation::TransportMedium medium);

    ReachabilityStatus status() const override;
    void setStatusCallback(std::function<void(ReachabilityStatus)> callback) override;
    void startListening() override;

    struct Shared;

private:
    explicit SystemReachabilityMonitor(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared;
};

} // namespace orvanta
