#pragma once

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/HTTPMethod.h"
#include "Base/Network/NetworkError.h"
#include "Observables/Observable.h"
#include "Observables/Scheduler.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

namespace orvanta {

struct HttpTaskRequest {
    HTTPMethod method = HTTPMethod::get;
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body; // none: no body at all
    // Longest stretch without a byte sent or received before the request
    // fails with TimedOut.
    Duration timeout = std::chrono::seconds(60);
    // Progress of the body sent and of the answer received: bytes so far and
    // the total (-1 while unknown). Called on the scheduler's thread.
    std::function<void(qint64 done, qint64 total)> uploadProgress;
    std::function<void(qint64 done, qint64 total)> downloadProgress;
};

struct HttpTaskResult {
    std::optional<int> status; // none when no answer arrived
    QUrl url; // where the answer came from, after any redirect
    QByteArray body;
    std::optional<NetworkError> failure; // the transfer itself failed

    bool succeeded() const { return !failure && status && *status >= 200 && *status <= 299; }
};

// One HTTP exchange as a stream of one result: sent when subscribed (again at
// every further subscription), answered with one HttpTaskResult and the
// completion. A failed transfer is a result too, never a stream error.
//
// Threads: the request is made on the thread of scheduler, through that
// thread's QNetworkAccessManager (one per thread, made there on first use and
// kept for the life of the process; only the main thread and the named queues
// are used), so the answer arrives there as well, and the result is delivered
// there. Qt moves the bytes on threads of its own. The managers keep their
// cookies in the one SharedCookieJar.
//
// The time-out counts idle time on the process time source: it fires once
// nothing has been sent or received for the request's timeout. Disposing the
// subscription aborts the request (the connection is closed) and nothing more
// is delivered.
class HttpTask {
public:
    static Observable<HttpTaskResult> run(HttpTaskRequest request, Scheduler scheduler);
};

} // namespace orvanta
