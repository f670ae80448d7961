#include "Base/Network/HttpTask.h"

#include "Base/Network/SentOnceBody.h"
#include "Base/Network/SharedCookieJar.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace orvanta {

namespace {

// The manager of one thread. It goes on its own thread before that thread
// ends: a queue's thread when its loop has stopped, the main thread when the
// application object goes, any other thread as it exits. The manager's
// destructor ends the HTTP thread Qt keeps for it, with the connections that
// thread holds open; a manager left alive would keep that thread running
// while the process's static objects are destroyed. Once gone, none is made
// again on that thread: no loop would be left to answer it.
class ThreadManager {
public:
    ~ThreadManager() { end(); }

    QNetworkAccessManager *get()
    {
        if (m_manager || m_ended)
            return m_manager;
        m_manager = new QNetworkAccessManager;
        m_manager->setAutoDeleteReplies(false);
        // Every thread's manager shares the one jar, which none of them owns.
        SharedCookieJar &jar = SharedCookieJar::instance();
        m_manager->setCookieJar(&jar);
        if (jar.parent() == m_manager)
            jar.setParent(nullptr);
        endWithThread();
        return m_manager;
    }

    // Whether the manager is being destroyed: the replies it aborts then
    // deliver nothing, the process is ending.
    bool ending() const { return m_ending; }

    void end()
    {
        m_ended = true;
        QNetworkAccessManager *manager = std::exchange(m_manager, nullptr);
        if (!manager)
            return;
        m_ending = true;
        for (QNetworkReply *reply : manager->findChildren<QNetworkReply *>())
            reply->abort();
        delete manager;
        m_ending = false;
    }

private:
    void endWithThread();

    QNetworkAccessManager *m_manager = nullptr;
    bool m_ended = false;
    bool m_ending = false;
};

thread_local ThreadManager t_manager;

void ThreadManager::endWithThread()
{
    QThread *thread = QThread::currentThread();
    const QCoreApplication *application = QCoreApplication::instance();
    if (application && thread == application->thread()) {
        static std::once_flag routineAdded;
        std::call_once(routineAdded, [] { qAddPostRoutine([] { t_manager.end(); }); });
        return;
    }
    // Emitted on the ending thread itself, before those waiting for it to
    // finish are woken; thread-local objects go only after that.
    QObject::connect(
        thread, &QThread::finished, m_manager, [] { t_manager.end(); }, Qt::DirectConnection);
}

bool sentAgainOnALostConnection(HTTPMethod method)
{
    return method == HTTPMethod::get || method == HTTPMethod::head;
}

bool isSuccess(const QVariant &status)
{
    return status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
}

bool isRedirect(const QVariant &status)
{
    return status.isValid() && status.toInt() >= 300 && status.toInt() <= 399;
}

// One request in flight. Everything but cancel() runs on the scheduler's
// thread.
class Exchange final : public std::enable_shared_from_this<Exchange> {
public:
    Exchange(HttpTaskRequest request, Scheduler scheduler, Observer<HttpTaskResult> observer)
        : m_request(std::move(request))
        , m_scheduler(std::move(scheduler))
        , m_observer(std::move(observer))
    {
    }

    void start()
    {
        if (m_state.load(std::memory_order_acquire) == State::cancelled)
            return;
        QNetworkRequest request(m_request.url);
        for (const auto &[name, value] : m_request.headers)
            request.setRawHeader(name, value);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        QNetworkAccessManager *manager = t_manager.get();
        if (!manager) { // the thread is ending
            m_state.store(State::ended, std::memory_order_release);
            return;
        }
        // The clocks start before the request exists: Qt sends it from a thread
        // of its own, so the server may see it before the next line here runs,
        // and a time-out must count from then at the latest.
        m_lastActivity = TimeSource::instance().now();
        armTimer(m_request.timeout);
        std::weak_ptr<Exchange> weak = weak_from_this();
        if (m_request.deadline) {
            m_deadlineTimer = m_scheduler.scheduleAfter(*m_request.deadline, [weak] {
                if (auto self = weak.lock())
                    self->fail(NetworkError::Code::TimedOut);
            });
        }
        if (m_request.method == HTTPMethod::get && !m_request.body) {
            m_reply = manager->get(request);
        } else if (m_request.method == HTTPMethod::head && !m_request.body) {
            m_reply = manager->head(request);
        } else if (sentAgainOnALostConnection(m_request.method)) {
            m_reply = manager->sendCustomRequest(request, rawValue(m_request.method), *m_request.body);
        } else {
            // Read straight from the body as it goes out: a copy Qt buffered
            // would rewind freely.
            const QByteArray body = m_request.body.value_or(QByteArray());
            request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
            request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            auto *device = new SentOnceBody(body, nullptr);
            m_reply = manager->sendCustomRequest(request, rawValue(m_request.method), device);
            device->setParent(m_reply);
            m_sentOnce = device;
        }

        auto self = shared_from_this();
        QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [self] { self->finish(); });
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, [self] {
            if (self->m_sentOnce)
                self->m_sentOnce->answerArrived();
            self->checkAnnouncedLength();
        });
        // The answer's progress is told from what is read: Qt's own signal
        // skips reports that come quickly one after another.
        QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, [self] { self->takeArrived(); });
        QObject::connect(m_reply, &QNetworkReply::uploadProgress, m_reply, [self](qint64 done, qint64 total) {
            self->noteActivity();
            self->m_sent = done;
            self->report(self->m_request.uploadProgress, done, total);
        });
        if (m_request.minimumRate)
            armRateTimer();
    }

    // From any thread.
    void cancel()
    {
        State running = State::running;
        if (!m_state.compare_exchange_strong(running, State::cancelled, std::memory_order_acq_rel))
            return;
        auto self = shared_from_this();
        m_scheduler.schedule([self] { self->abort(); });
    }

private:
    void noteActivity() { m_lastActivity = TimeSource::instance().now(); }

    void report(const std::function<void(qint64, qint64)> &progress, qint64 done, qint64 total)
    {
        if (progress && m_state.load(std::memory_order_acquire) == State::running)
            progress(done, total);
    }

    void armTimer(Duration wait)
    {
        std::weak_ptr<Exchange> weak = weak_from_this();
        m_timer = m_scheduler.scheduleAfter(wait, [weak] {
            if (auto self = weak.lock())
                self->timerFired();
        });
    }

    // Re-arms for the rest of the idle time when bytes moved meanwhile, so
    // one timer serves however many progress reports arrive.
    void timerFired()
    {
        if (!m_reply)
            return;
        const Duration idle = TimeSource::instance().now() - m_lastActivity;
        if (idle < m_request.timeout) {
            armTimer(m_request.timeout - idle);
            return;
        }
        fail(NetworkError::Code::TimedOut);
    }

    void armRateTimer()
    {
        m_movedAtWindowStart = m_sent + m_bodyLength;
        std::weak_ptr<Exchange> weak = weak_from_this();
        m_rateTimer = m_scheduler.scheduleAfter(m_request.minimumRate->window, [weak] {
            if (auto self = weak.lock())
                self->checkRate();
        });
    }

    void checkRate()
    {
        if (!m_reply)
            return;
        if (m_sent + m_bodyLength - m_movedAtWindowStart < m_request.minimumRate->bytes) {
            fail(NetworkError::Code::TimedOut);
            return;
        }
        armRateTimer();
    }

    // Ends the exchange with failure; the reply finishes at once (unless it
    // is finishing already).
    void fail(NetworkError::Code code)
    {
        if (!m_reply || m_failure)
            return;
        m_failure = NetworkError { code };
        if (!m_finishing)
            m_reply->abort();
    }

    qint64 announcedLength() const
    {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        return length.isValid() ? length.toLongLong() : -1;
    }

    // Neither a redirect's own length nor that of the body a HEAD asks
    // about counts: neither body is read.
    void checkAnnouncedLength()
    {
        if (!m_reply || m_request.method == HTTPMethod::head
            || isRedirect(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute)))
            return;
        if (announcedLength() <= m_request.maxAnswerBytes || m_failure)
            return;
        // Aborted once Qt is done with the head: it still sets the error of
        // a failure status after this signal, and must find the reply open.
        m_failure = NetworkError { NetworkError::Code::ResponseTooLarge };
        auto self = shared_from_this();
        QMetaObject::invokeMethod(
            m_reply,
            [self] {
                if (self->m_reply)
                    self->m_reply->abort();
            },
            Qt::QueuedConnection);
    }

    // Moves what arrived into the body or the answer file, so no more than
    // the cap is ever kept.
    void takeArrived()
    {
        if (!m_reply || m_failure)
            return;
        const QByteArray bytes = m_reply->readAll();
        if (bytes.isEmpty())
            return;
        noteActivity();
        m_bodyLength += bytes.size();
        if (m_bodyLength > m_request.maxAnswerBytes) {
            fail(NetworkError::Code::ResponseTooLarge);
            return;
        }
        report(m_request.downloadProgress, m_bodyLength, announcedLength());
        if (!answerGoesToFile(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute))) {
            m_body += bytes;
            return;
        }
        if (!openAnswerFile() || m_file->write(bytes) != bytes.size())
            fail(NetworkError::Code::CannotWriteToFile);
    }

    bool answerGoesToFile(const QVariant &status) const { return !m_request.answerFile.isEmpty() && isSuccess(status); }

    bool openAnswerFile()
    {
        if (!m_file) {
            m_file = std::make_unique<QSaveFile>(m_request.answerFile);
            m_file->open(QIODevice::WriteOnly);
        }
        return m_file->isOpen();
    }

    void abort()
    {
        m_timer.dispose();
        m_deadlineTimer.dispose();
        m_rateTimer.dispose();
        m_file.reset(); // never committed: the temporary file goes
        QNetworkReply *reply = m_reply;
        if (!reply)
            return;
        reply->abort();
        if (m_reply) { // abort() did not finish it
            m_reply = nullptr;
            reply->deleteLater();
        }
    }

    void finish()
    {
        QNetworkReply *reply = m_reply;
        if (!reply)
            return;
        m_finishing = true;
        if (reply->isOpen()) // an aborted reply is closed
            takeArrived();
        m_reply = nullptr;
        m_timer.dispose();
        m_deadlineTimer.dispose();
        m_rateTimer.dispose();
        reply->deleteLater();

        HttpTaskResult result;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid())
            result.status = status.toInt();
        result.url = reply->url();
        result.headers = reply->rawHeaderPairs();
        result.body = std::move(m_body);
        const QNetworkReply::NetworkError error = reply->error();
        if (m_failure)
            result.failure = m_failure;
        else if (m_sentOnce && m_sentOnce->refusedRewind())
            result.failure = NetworkError { NetworkError::Code::NetworkConnectionLost };
        else if (error != QNetworkReply::NoError && !(result.status && NetworkError::isStatusError(error)))
            result.failure = NetworkError::fromReplyError(error);
        else // the whole answer, its length known at last
            report(m_request.downloadProgress, m_bodyLength, m_bodyLength);
        // Claimed before the file is put in place: a cancel from now on is
        // too late, and one before leaves no file.
        State running = State::running;
        if (!m_state.compare_exchange_strong(running, State::ended, std::memory_order_acq_rel) || t_manager.ending()) {
            m_file.reset();
            return;
        }
        if (answerGoesToFile(status))
            finishAnswerFile(result);
        m_observer.onNext(result);
        m_observer.onCompleted();
    }

    // Puts a whole answer in place (an empty one makes an empty file);
    // anything less goes with its temporary file.
    void finishAnswerFile(HttpTaskResult &result)
    {
        if (result.succeeded() && (!openAnswerFile() || !m_file->commit()))
            result.failure = NetworkError { NetworkError::Code::CannotWriteToFile };
        m_file.reset();
    }

    const HttpTaskRequest m_request;
    const Scheduler m_scheduler;
    const Observer<HttpTaskResult> m_observer;
    enum class State { running, cancelled, ended };
    std::atomic<State> m_state = State::running;

    // On the scheduler's thread only.
    QPointer<QNetworkReply> m_reply; // goes with the thread's manager
    QPointer<SentOnceBody> m_sentOnce; // the reply's, when it is sent once only
    Disposable m_timer;
    Disposable m_deadlineTimer;
    Disposable m_rateTimer;
    Instant m_lastActivity;
    qint64 m_sent = 0;
    qint64 m_movedAtWindowStart = 0;
    qint64 m_bodyLength = 0;
    QByteArray m_body;
    std::unique_ptr<QSaveFile> m_file;
    std::optional<NetworkError> m_failure;
    bool m_finishing = false;
};

} // namespace

Observable<HttpTaskResult> HttpTask::run(HttpTaskRequest request, Scheduler scheduler)
{
    return Observable<HttpTaskResult>::create(
        [request = std::move(request), scheduler](const Observer<HttpTaskResult> &observer) {
            auto exchange = std::make_shared<Exchange>(request, scheduler, observer);
            scheduler.schedule([exchange] { exchange->start(); });
            return Disposable::create([exchange] { exchange->cancel(); });
        });
}

} // namespace orvanta
