/*
 * Starts the loopback servers on a thread of their own and lets the test script routes, read back
 * requests and check expectations. The two sides meet in one shared state guarded by its mutex:
 * routes go in from here, and the host matches requests against them and records what arrives.
 * Destruction checks the routes first, then takes the host apart on its own thread before ending
 * that thread.
 */
#include "support/ServiceDouble.h"

#include "support/ServiceDoubleHost.h"
#include "support/ServiceDoubleState.h"
#include "support/Wait.h"

#include "localservice/GmailInterfaceRoutes.h"
#include "localservice/GoogleCalendarRoutes.h"
#include "localservice/LocalServiceRoutes.h"
#include "localservice/OutlookInterfaceRoutes.h"

#include <gtest/gtest.h>

namespace orvanta::test {

ServiceDouble::ServiceDouble()
    : m_state(std::make_shared<ServiceDoubleState>())
{
    m_thread.setObjectName(QStringLiteral("ServiceDouble"));
    m_thread.start();
    m_host = new ServiceDoubleHost(m_state, loopback::realtimeSocketPath(Base::Realtime),
        loopback::realtimeSocketPath(Base::StagingRealtime), &m_thread);
    bool started = false;
    // The servers must be made on the thread that will run them. run() blocks until start() has
    // returned, so the result and the port can be read straight after.
    m_host->run([&] { started = m_host->start(); });
    if (!started)
        ADD_FAILURE() << "The service double could not listen on 127.0.0.1";
    m_port = m_host->port();
    m_realtime.reset(new RealtimeDouble(m_state, m_host));
}

ServiceDouble::~ServiceDouble()
{
    verify();
    std::shared_ptr<localservice::LocalServiceRoutes> local;
    {
        std::lock_guard lock(m_state->mutex);
        local = m_state->local;
    }
    // The sink holds a bare pointer to the host, and the test may keep the local state longer than
    // this double, so it is cleared before the host goes.
    if (local)
        local->state()->setFrameSink(nullptr);
    // Needs the thread's event loop, so it comes before quit(): a call posted after that would not
    // run, and run() would wait for it.
    m_host->run([&] { m_host->shutdown(); });
    m_thread.quit();
    m_thread.wait();
    delete m_host; // a bare object by now, its thread finished
    for (const auto &[name, value] : m_savedEnvironment) {
        // No value means the variable was not set before, which differs from set but empty.
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

QUrl ServiceDouble::baseUrl(Base base) const
{
    return loopback::baseUrl(base, m_port);
}

QByteArray ServiceDouble::environmentVariable(Base base)
{
    return loopback::baseVariable(base);
}

QUrl ServiceDouble::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

void ServiceDouble::exportEnvironment()
{
    for (Base base : allBases) {
        const QByteArray name = environmentVariable(base);
        // Only the first export saves the old value; a second call would otherwise save this
        // double's own URL as the one to restore.
        const bool saved = std::any_of(m_savedEnvironment.begin(), m_savedEnvironment.end(),
            [&](const auto &entry) { return entry.first == name; });
        if (!saved) {
            m_savedEnvironment.emplace_back(name,
                qEnvironmentVariableIsSet(name.constData()) ? std::optional<QByteArray>(qgetenv(name.constData()))
                                                            : std::nullopt);
        }
        qputenv(name.constData(), baseUrl(base).toEncoded());
    }
}

void ServiceDouble::serveLocalState(std::shared_ptr<localservice::LocalServiceState> state)
{
    ServiceDoubleHost *host = m_host;
    // Goes through run(), so whoever sends a frame waits until the host's thread has dealt with
    // it.
    state->setFrameSink([host](const QString &userId, const QByteArray &frame) {
        host->run([&] { host->deliverLocalFrame(userId, frame); });
    });
    std::lock_guard lock(m_state->mutex);
    m_state->local = std::make_shared<localservice::LocalServiceRoutes>(state);
    m_state->localGmail = std::make_shared<localservice::GmailInterfaceRoutes>(state);
    m_state->localOutlook = std::make_shared<localservice::OutlookInterfaceRoutes>(state);
    m_state->localCalendar = std::make_shared<localservice::GoogleCalendarRoutes>(state);
}

ServiceExpectation ServiceDouble::expect(QByteArray method, const QString &pattern)
{
    auto route = std::make_shared<ServiceRoute>(std::move(method), pattern, true);
    std::lock_guard lock(m_state->mutex);
    // The state and the returned expectation share the route, so what the test sets through the
    // expectation applies to the route being matched.
    m_state->routes.push_back(route);
    return ServiceExpectation(m_state, route);
}

ServiceExpectation ServiceDouble::allow(QByteArray method, const QString &pattern)
{
    auto route = std::make_shared<ServiceRoute>(std::move(method), pattern, false);
    std::lock_guard lock(m_state->mutex);
    m_state->routes.push_back(route);
    return ServiceExpectation(m_state, route);
}

bool ServiceDouble::verify()
{
    QStringList missing;
    bool allMet = true;
    {
        std::lock_guard lock(m_state->mutex);
        for (const auto &route : m_state->routes) {
            if (route->satisfied())
                continue;
            allMet = false;
            // A route already reported still makes the result false but adds no second failure, so
            // calling verify() before the destructor does is harmless.
            if (route->reported)
                continue;
            route->reported = true;
            missing.append(QStringLiteral("%1 (called %2 of %3 times)")
                               .arg(route->describe())
                               .arg(route->calls)
                               .arg(route->times));
        }
    }
    for (const QString &route : missing)
        ADD_FAILURE() << "Expected request never came to the service double: " << route.toStdString();
    return allMet;
}

std::vector<HttpRequest> ServiceDouble::requests() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->requests;
}

int ServiceDouble::requestCount() const
{
    std::lock_guard lock(m_state->mutex);
    return int(m_state->requests.size());
}

bool ServiceDouble::waitForRequests(int count, std::chrono::milliseconds deadline) const
{
    // Counts from the start of the double, not from this call: after 2 earlier requests, waiting
    // for 3 needs just one more.
    return waitFor([&] { return requestCount() >= count; }, deadline);
}

int ServiceDouble::abandonedCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->abandoned;
}

} // namespace orvanta::test
