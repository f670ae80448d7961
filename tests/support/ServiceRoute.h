#pragma once

#include "support/HttpReply.h"
#include "support/HttpRequest.h"

#include <functional>
#include <optional>

namespace orvanta::test {

// One scripted route of a ServiceDouble: which requests it takes, how many
// it must or may take, and how it answers them. Guarded by the state's mutex.
struct ServiceRoute {
    using Handler = std::function<HttpReply(const HttpRequest &)>;

    ServiceRoute(QByteArray method, const QString &pattern, bool required);

    bool matches(const HttpRequest &request) const;
    bool exhausted() const { return required && calls >= times; }
    bool satisfied() const { return !required || calls >= times; }
    QString describe() const; // "GET /service/v1/me"

    QByteArray method;
    QString pattern; // as written by the test
    QString path; // normalised; a prefix when the pattern ended in "*"
    bool prefix = false;
    std::optional<QList<QPair<QString, QString>>> query; // sorted; any query when absent
    bool required = true; // expect() rather than allow()
    int times = 1;
    int calls = 0;
    HttpReply reply;
    Handler handler;
    bool held = false;
    bool released = false;
    bool reported = false; // a missing call was already reported
};

} // namespace orvanta::test
