/*
 * Scripts one route by changing the ServiceRoute shared with the server's state, each change made
 * under the state's mutex. The reply() overloads all end in the one taking an HttpReply, and the
 * setters return the same object so that calls chain. release(), send() and finish() pass the
 * route to callbacks in the state, and the callback step is skipped while none is set.
 */
#include "support/ServiceExpectation.h"

#include "support/ServiceDoubleState.h"

#include <gtest/gtest.h>

namespace orvanta::test {

ServiceExpectation::ServiceExpectation(std::shared_ptr<ServiceDoubleState> state, std::shared_ptr<ServiceRoute> route)
    : m_state(std::move(state))
    , m_route(std::move(route))
{
}

ServiceExpectation &ServiceExpectation::reply(int status)
{
    return reply(HttpReply::empty(status));
}

ServiceExpectation &ServiceExpectation::reply(int status, const QJsonValue &body)
{
    return reply(HttpReply::json(status, body));
}

ServiceExpectation &ServiceExpectation::reply(int status, const char *jsonText)
{
    return reply(HttpReply::jsonText(status, jsonText));
}

ServiceExpectation &ServiceExpectation::reply(HttpReply reply)
{
    std::lock_guard lock(m_state->mutex);
    m_route->reply = std::move(reply);
    // Drops a handler set earlier, so a fixed reply replaces a computed one; handle() leaves the
    // stored reply alone.
    m_route->handler = nullptr;
    return *this;
}

ServiceExpectation &ServiceExpectation::handle(Handler handler)
{
    std::lock_guard lock(m_state->mutex);
    m_route->handler = std::move(handler);
    return *this;
}

ServiceExpectation &ServiceExpectation::times(int count)
{
    // The failure does not end the call: the count is stored all the same.
    if (count < 1)
        ADD_FAILURE() << "An expected route needs at least one call; use allow() for optional ones";
    std::lock_guard lock(m_state->mutex);
    m_route->times = count;
    return *this;
}

ServiceExpectation &ServiceExpectation::held()
{
    std::lock_guard lock(m_state->mutex);
    m_route->held = true;
    // Lets a route be held again after an earlier release().
    m_route->released = false;
    return *this;
}

void ServiceExpectation::release()
{
    std::lock_guard lock(m_state->mutex);
    m_route->released = true;
    // The callback runs with the mutex held, so it must not lock that mutex again on this thread.
    if (m_state->releaseHeld)
        m_state->releaseHeld(m_route);
}

void ServiceExpectation::send(QByteArray piece)
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->stream)
        m_state->stream(m_route, std::move(piece), false);
}

void ServiceExpectation::finish()
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->stream)
        m_state->stream(m_route, {}, true);
}

int ServiceExpectation::calls() const
{
    std::lock_guard lock(m_state->mutex);
    return m_route->calls;
}

} // namespace orvanta::test
