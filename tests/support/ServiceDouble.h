#pragma once

#include "localservice/wire/LoopbackBases.h"
#include "support/HttpReply.h"
#include "support/HttpRequest.h"
#include "support/RealtimeDouble.h"
#include "support/ServiceExpectation.h"
#include "support/Wait.h"

#include <QByteArray>
#include <QString>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta::localservice {
class LocalServiceState;
}

namespace orvanta::test {

class ServiceDoubleHost;
struct ServiceDoubleState;

// A loopback stand-in for the Orvanta service and the Gmail, Google Calendar
// and Outlook web interfaces, one per test, on a free port of 127.0.0.1.
//
// Every base the library reads from its settings has a path prefix on the
// one port (see Base and baseUrl()); exportEnvironment() points the
// ORVANTA_*_URL variables at them. Paths in routes include the prefix:
//
//   ServiceDouble service;
//   service.exportEnvironment();
//   service.expect("POST", "/service/v2/batch").reply(200, R"([{"code":200}])");
//   service.allow("GET", "/service/v3/history").reply(200, "[]");
//   service.expect("GET", "/service/v1/drafts/*").handle([](const HttpRequest &r) { ... });
//   ... run the code under test ...
//   ASSERT_TRUE(service.waitForRequests(2));
//
// A request that no route takes is answered 500 and fails the running test;
// an expected route not called as often as it says fails the test at
// verify() or when the double is destroyed. A route's pattern is a path,
// optionally ending in "*" to match by prefix, optionally with a query that
// must then match exactly (in any order); paths compare percent-encoded as
// a client sends them ("/v1/drafts/a%2Fb").
//
// Threads: the servers run on a thread of their own, so they answer even
// while the test's thread blocks. Handlers run on that thread. Everything
// else may be called from any thread; the waits run the waiting thread's
// event loop, so clients living there make progress meanwhile.
class ServiceDouble {
public:
    // Every base has a path prefix on the one port (LoopbackBases.h).
    using Base = loopback::LoopbackBase;
    static constexpr const auto &allBases = loopback::allLoopbackBases;

    ServiceDouble();
    ~ServiceDouble();
    ServiceDouble(const ServiceDouble &) = delete;
    ServiceDouble &operator=(const ServiceDouble &) = delete;

    quint16 port() const { return m_port; }
    // The base URL, ending in a slash.
    QUrl baseUrl(Base base) const;
    // The environment variable that overrides the base, e.g. "ORVANTA_SERVICE_URL".
    static QByteArray environmentVariable(Base base);
    // http://127.0.0.1:P followed by an absolute path such as "/service/v1/me".
    QUrl url(const QString &path) const;
    // Sets every ORVANTA_*_URL variable of the process to this double's bases;
    // the destructor puts back what was there before.
    void exportEnvironment();

    // A route that must take exactly times() requests (default 1).
    ServiceExpectation expect(QByteArray method, const QString &pattern);
    // A route that may take any number of requests, none included.
    ServiceExpectation allow(QByteArray method, const QString &pattern);
    // Fails the test for each expected route not called as often as it says
    // (each reported once); returns whether all were.
    bool verify();

    std::vector<HttpRequest> requests() const; // in order of arrival
    int requestCount() const;
    // Runs the main event loop until that many requests have arrived in all.
    bool waitForRequests(int count, std::chrono::milliseconds deadline = eventDeadline) const;
    // Requests whose client closed the connection while their answer was held.
    int abandonedCount() const;

    RealtimeDouble &realtime() { return *m_realtime; }

    // Requests that no route takes are answered by the local service's
    // routes over state (the service's paths and the Gmail interface), and
    // its realtime frames reach the websocket clients signed in as their
    // user. What the local service does not serve fails the test as before.
    void serveLocalState(std::shared_ptr<localservice::LocalServiceState> state);

private:
    std::shared_ptr<ServiceDoubleState> m_state;
    QThread m_thread;
    ServiceDoubleHost *m_host = nullptr;
    quint16 m_port = 0;
    std::unique_ptr<RealtimeDouble> m_realtime;
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_savedEnvironment;
};

} // namespace orvanta::test
