#pragma once

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/HTTPMethod.h"
#include "Base/Network/NetworkError.h"
#include "Observables/Observable.h"
#include "Observables/Scheduler.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace orvanta {

// How slow a transfer may be at most: it fails once fewer than bytes were
// sent and received together in a window of that length.
struct MinimumRate {
    qint64 bytes = 1024;
    Duration window = std::chrono::seconds(60);
};

struct HttpTaskRequest {
    static constexpr qint64 defaultMaxAnswerBytes = 64 * 1024 * 1024;
    static constexpr Duration defaultDeadline = std::chrono::seconds(120);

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
    // Most bytes of an answer's body: one that announces more fails at once,
    // one that sends more fails as soon as it is over; both ResponseTooLarge.
    qint64 maxAnswerBytes = defaultMaxAnswerBytes;
    // Longest the whole exchange may take, however steadily bytes move: an
    // answer trickling in never trips the idle time-out. Fails with TimedOut.
    std::optional<Duration> deadline = defaultDeadline;
    // For transfers whose length no fixed deadline suits (uploads and
    // downloads): fails with TimedOut once slower than this.
    std::optional<MinimumRate> minimumRate;
    // When set, the body of a 200-299 answer is written into this file as it
    // arrives instead of into the result's body. It is written under a
    // temporary name in the same folder and put in place only once whole, so
    // a failed transfer leaves nothing at this path; a file already there is
    // replaced. The folder must exist. Other answers stay in the body.
    QString answerFile;

    // Paced by a minimum rate instead of a deadline.
    HttpTaskRequest &asTransfer()
    {
        deadline.reset();
        minimumRate = MinimumRate {};
        return *this;
    }
};

struct HttpTaskResult {
    std::optional<int> status; // none when no answer arrived
    QUrl url; // where the answer came from, after any redirect
    // The answer's header fields as they came, in order.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::optional<NetworkError> failure; // the transfer itself failed

    bool succeeded() const { return !failure && status && *status >= 200 && *status <= 299; }
    // The value of the first header field of that name (compared without
    // case), or none.
    std::optional<QByteArray> header(QByteArrayView name) const
    {
        for (const auto &[field, value] : headers) {
            if (QByteArrayView(field).compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return std::nullopt;
    }
};

// One HTTP exchange as a stream of one result: sent when subscribed (again at
// every further subscription), answered with one HttpTaskResult and the
// completion. A failed transfer is a result too, never a stream error.
//
// Threads: the request is made on the thread of scheduler, through that
// thread's QNetworkAccessManager (one per thread, made there on first use;
// only the main thread and the named queues are used), so the answer arrives
// there as well, and the result is delivered there. Qt moves the bytes on
// threads of its own. The managers keep their cookies in the one
// SharedCookieJar. A manager goes as its thread ends (the main thread's when
// the application object goes), and Qt's threads with it: a request still in
// flight then is dropped and delivers nothing, as does one started later on
// that thread.
//
// Redirects are followed only within the request's origin (scheme, host and
// port): the headers it carries, tokens among them, go nowhere else. A
// redirect elsewhere ends the request with TooManyRedirects.
//
// Only a GET or a HEAD is sent again when its connection closes before an
// answer (Qt does so on a new connection). Any other request goes out once:
// the server may have acted on it, so the exchange fails with
// NetworkConnectionLost and whoever made it decides whether to try again.
//
// The time-out counts idle time on the process time source: it fires once
// nothing has been sent or received for the request's timeout. The deadline
// and the minimum rate run on the same source. Disposing the subscription
// aborts the request (the connection is closed) and nothing more is
// delivered.
class HttpTask {
public:
    static Observable<HttpTaskResult> run(HttpTaskRequest request, Scheduler scheduler);
};

} // namespace orvanta
