// A program that ends while the HTTP client still has work on a connection,
// for the tests of what runs at exit. Once main() has returned and the
// application object has gone, as the static objects start to go, it prints
// the threads still running beside its own, one "left: <name>" line each.
//
//   network_exit_helper held   a request of the commit queue waits for its answer
//   network_exit_helper kept   a request of the commit queue was answered; its
//                              connection stays open for the next
//   network_exit_helper main   a request of the main thread waits for its answer
//   network_exit_helper preview  a link card's page waits for its answer
#include "Base/Dispatch/Queue.h"
#include "Base/Network/HttpTask.h"
#include "Templates/HTMLTemplate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <unistd.h>

using namespace orvanta;
using namespace std::chrono_literals;

namespace {

constexpr int deadlineMs = 30000;
// A stopped thread takes moments to leave after its stop was waited for.
constexpr int leaveMs = 10000;

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QStringList otherThreads()
{
    const QString own = QString::number(gettid());
    QStringList names;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        if (task == own)
            continue;
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        // A thread that ended since the listing has no entry any more.
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

// Registered after the libraries' static objects were made, so it runs
// before any of them is destroyed. A thread still there after the grace
// runs on into the destruction of the statics.
void reportThreads()
{
    const QDeadlineTimer deadline(leaveMs);
    QStringList left = otherThreads();
    while (!left.isEmpty() && !deadline.hasExpired()) {
        std::this_thread::sleep_for(10ms);
        left = otherThreads();
    }
    for (const QString &name : left)
        say(QStringLiteral("left: ") + name);
    say(QStringLiteral("exit"));
}

// Kept open until the process ends, so that the client's connection is
// still there when the threads stop.
QTcpSocket *acceptRequest(QTcpServer &server)
{
    QDeadlineTimer deadline(deadlineMs);
    while (!server.hasPendingConnections() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(); // a request of the main thread starts here
        server.waitForNewConnection(10);
    }
    QTcpSocket *socket = server.nextPendingConnection();
    if (!socket)
        return nullptr;
    QByteArray head;
    while (!head.contains("\r\n\r\n") && !deadline.hasExpired()) {
        socket->waitForReadyRead(10);
        head += socket->readAll();
    }
    return head.contains("\r\n\r\n") ? socket : nullptr;
}

struct Delivered {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::atexit(reportThreads);
    const QString mode = app.arguments().value(1);
    const QStringList modes { "held", "kept", "main", "preview" };
    if (!modes.contains(mode)) {
        std::fprintf(stderr, "usage: network_exit_helper held | kept | main | preview\n");
        return 2;
    }

    auto *server = new QTcpServer; // see acceptRequest()
    if (!server->listen(QHostAddress::LocalHost)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 2;
    }
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/exit").arg(server->serverPort()));
    auto delivered = std::make_shared<Delivered>();
    const std::shared_ptr<HTMLTemplate> card = HTMLTemplate::make(QStringLiteral("exit"));
    if (mode == QLatin1String("preview")) {
        card->parseUrl(url.toString()).subscribe([](const Empty &) { say(QStringLiteral("answered")); });
    } else {
        HttpTaskRequest request;
        request.url = url;
        const Scheduler scheduler
            = mode == QLatin1String("main") ? Scheduler::main() : Scheduler::serial(Queue::Commit);
        HttpTask::run(request, scheduler).subscribe([delivered](const HttpTaskResult &result) {
            say(QStringLiteral("answered %1").arg(result.status.value_or(0)));
            std::lock_guard lock(delivered->mutex);
            delivered->done = true;
            delivered->changed.notify_all();
        });
    }

    QTcpSocket *socket = acceptRequest(*server);
    if (!socket) {
        std::fprintf(stderr, "the request did not arrive\n");
        return 2;
    }
    say(QStringLiteral("asked"));
    if (mode == QLatin1String("kept")) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: application/json\r\n\r\n{}");
        socket->waitForBytesWritten(deadlineMs);
        std::unique_lock lock(delivered->mutex);
        if (!delivered->changed.wait_for(
                lock, std::chrono::milliseconds(deadlineMs), [&] { return delivered->done; })) {
            std::fprintf(stderr, "the answer was not delivered\n");
            return 2;
        }
    }
    return 0;
}
