#include "Base/Network/HttpTask.h"

#include "Base/Network/SharedCookieJar.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

namespace orvanta {

namespace {

QNetworkAccessManager *managerOfCurrentThread()
{
    static auto *mutex = new std::mutex; // kept for the life of the process, like the managers
    static auto *managers = new QHash<QThread *, QNetworkAccessManager *>;
    std::lock_guard lock(*mutex);
    QThread *thread = QThread::currentThread();
    if (QNetworkAccessManager *manager = managers->value(thread))
        return manager;
    auto *manager = new QNetworkAccessManager; // lives on this thread for the life of the process
    manager->setAutoDeleteReplies(false);
    // Every thread's manager shares the one jar, which none of them owns.
    SharedCookieJar &jar = SharedCookieJar::instance();
    manager->setCookieJar(&jar);
    if (jar.parent() == manager)
        jar.setParent(nullptr);
    managers->insert(thread, manager);
    return manager;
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
        if (m_cancelled.load(std::memory_order_acquire))
            return;
        QNetworkRequest request(m_request.url);
        for (const auto &[name, value] : m_request.headers)
            request.setRawHeader(name, value);
        QNetworkAccessManager *manager = managerOfCurrentThread();
        if (m_request.method == HTTPMethod::get && !m_request.body)
            m_reply = manager->get(request);
        else if (m_request.method == HTTPMethod::head && !m_request.body)
            m_reply = manager->head(request);
        else
            m_reply = manager->sendCustomRequest(
                request, rawValue(m_request.method), m_request.body.value_or(QByteArray()));

        auto self = shared_from_this();
        QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [self] { self->finish(); });
        QObject::connect(m_reply, &QNetworkReply::downloadProgress, m_reply, [self](qint64 done, qint64 total) {
            self->noteActivity();
            self->report(self->m_request.downloadProgress, done, total);
        });
        QObject::connect(m_reply, &QNetworkReply::uploadProgress, m_reply, [self](qint64 done, qint64 total) {
            self->noteActivity();
            self->report(self->m_request.uploadProgress, done, total);
        });
        m_lastActivity = TimeSource::instance().now();
        armTimer(m_request.timeout);
    }

    // From any thread.
    void cancel()
    {
        if (m_ended.load(std::memory_order_acquire) || m_cancelled.exchange(true, std::memory_order_acq_rel))
            return;
        auto self = shared_from_this();
        m_scheduler.schedule([self] { self->abort(); });
    }

private:
    void noteActivity() { m_lastActivity = TimeSource::instance().now(); }

    void report(const std::function<void(qint64, qint64)> &progress, qint64 done, qint64 total)
    {
        if (progress && !m_cancelled.load(std::memory_order_acquire))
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
        m_timedOut = true;
        m_reply->abort(); // finishes the reply
    }

    void abort()
    {
        m_timer.dispose();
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
        m_reply = nullptr;
        m_timer.dispose();
        reply->deleteLater();

        HttpTaskResult result;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid())
            result.status = status.toInt();
        result.url = reply->url();
        if (reply->isOpen()) // an aborted reply is closed
            result.body = reply->readAll();
        const QNetworkReply::NetworkError error = reply->error();
        if (m_timedOut)
            result.failure = NetworkError { NetworkError::Code::TimedOut };
        else if (error != QNetworkReply::NoError && !(result.status && NetworkError::isStatusError(error)))
            result.failure = NetworkError::fromReplyError(error);

        if (m_cancelled.load(std::memory_order_acquire))
            return;
        m_ended.store(true, std::memory_order_release);
        m_observer.onNext(result);
        m_observer.onCompleted();
    }

    const HttpTaskRequest m_request;
    const Scheduler m_scheduler;
    const Observer<HttpTaskResult> m_observer;
    std::atomic<bool> m_cancelled = false;
    std::atomic<bool> m_ended = false;

    // On the scheduler's thread only.
    QNetworkReply *m_reply = nullptr;
    Disposable m_timer;
    Instant m_lastActivity;
    bool m_timedOut = false;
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
