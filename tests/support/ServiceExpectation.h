#pragma once

#include "support/HttpReply.h"
#include "support/HttpRequest.h"

#include <QJsonValue>

#include <functional>
#include <memory>

namespace orvanta::test {

struct ServiceDoubleState;
struct ServiceRoute;

// A handle on one route of a ServiceDouble, returned by expect() and
// allow(); copies refer to the same route. Script it in one line:
//   double.expect("GET", "/service/v1/me").reply(200, R"({"id":"u1"})");
// A route answers 200 with no body until told otherwise.
class ServiceExpectation {
public:
    using Handler = std::function<HttpReply(const HttpRequest &)>;

    ServiceExpectation &reply(int status);
    ServiceExpectation &reply(int status, const QJsonValue &body);
    // JSON text (not a JSON string): reply(200, "[]").
    ServiceExpectation &reply(int status, const char *jsonText);
    ServiceExpectation &reply(HttpReply reply);
    // Computes each answer; runs on the double's server thread, so it may
    // only touch state it owns or that is synchronised.
    ServiceExpectation &handle(Handler handler);
    // expect(): exactly this many calls (default 1). allow(): ignored.
    ServiceExpectation &times(int count);
    // Keeps every answer back until release(): a slow service without real
    // time. Never released, the client waits for ever (or times out).
    ServiceExpectation &held();
    // Sends the answers held so far; later calls are answered at once.
    void release();
    // For a route answering with HttpReply::streamed(): the next piece of the
    // body of every such answer under way, or their end. Pieces go out in
    // order after the head; wait for the request before sending.
    void send(QByteArray piece);
    void finish();

    int calls() const;

private:
    friend class ServiceDouble;
    ServiceExpectation(std::shared_ptr<ServiceDoubleState> state, std::shared_ptr<ServiceRoute> route);

    std::shared_ptr<ServiceDoubleState> m_state;
    std::shared_ptr<ServiceRoute> m_route;
};

} // namespace orvanta::test
