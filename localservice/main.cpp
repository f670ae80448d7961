// orvanta-local-service: the Orvanta service on 127.0.0.1 with a demo user,
// so the program can be run and tried without an account.
#include "localservice/DemoSeed.h"
#include "localservice/ImapMailWatcher.h"
#include "localservice/LocalServiceHost.h"
#include "localservice/PrivateDovecot.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler writes to [1] and the event loop watches [0]. The pair must exist before the
// handlers are installed.
int signalPipe[2] = { -1, -1 };

void onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Only prints; the caller picks the exit status, which is 2 for a bad option value and 1 when
// setting up fails.
void fail(const QString &message)
{
    std::fprintf(stderr, "orvanta-local-service: %s\n", qPrintable(message));
}

// How to reach the IMAP mail, for the demo's scripts: NAME=value lines,
// readable by the owner alone, since they hold the password.
bool writeImapFile(const QString &path, const orvanta::localservice::PrivateDovecot &dovecot)
{
    // QSaveFile writes to a temporary file and renames it at commit, so a script sees the whole
    // file or none. The permissions are narrowed before the password is written. The CA path
    // points into Dovecot's folder, so it is good only while the service runs.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const QByteArray text = "IMAP_HOST=127.0.0.1\nIMAP_PORT=" + QByteArray::number(dovecot.tlsPort())
        + "\nIMAP_USER=" + dovecot.username().toUtf8() + "\nIMAP_PASSWORD=" + dovecot.password().toUtf8()
        + "\nIMAP_CA_FILE=" + dovecot.caCertificateFile().toUtf8() + "\n";
    return file.write(text) == text.size() && file.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-local-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays the Orvanta service on 127.0.0.1 with a demo user "
                                                    "(demo@orvanta.invalid, password orvanta-demo)."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on; 0 for a free one."),
        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption readyOption(QStringLiteral("ready-file"),
        QStringLiteral("Once listening, write NAME=value lines of the ORVANTA_* variables here."),
        QStringLiteral("file"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the demo data."),
        QStringLiteral("number"), QString::number(orvanta::localservice::DemoSeed::defaultSeed));
    const QCommandLineOption demoOption(QStringLiteral("demo-dir"),
        QStringLiteral("Read the demo JSON from this folder instead of the built-in copy."), QStringLiteral("folder"));
    const QCommandLineOption noImapOption(QStringLiteral("no-imap"), QStringLiteral("Serve no IMAP mail."));
    const QCommandLineOption arrivalOption(QStringLiteral("demo-arrival"),
        QStringLiteral("A new mail for the demo user this many seconds after it first connects; 0 for none."),
        QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption openOption(QStringLiteral("demo-open"),
        QStringLiteral("A tracked message of the demo user read again this many seconds after it first connects; 0 "
                       "for none."),
        QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption nowOption(QStringLiteral("now"),
        QStringLiteral("Date the demo data from this UTC instant (ISO 8601) instead of the real time; the service's "
                       "clock runs on from it."),
        QStringLiteral("instant"));
    const QCommandLineOption imapFileOption(QStringLiteral("imap-file"),
        QStringLiteral("Once the IMAP mail is served, write IMAP_* lines of how to reach it here (its password "
                       "too; readable by the owner alone)."),
        QStringLiteral("file"));
    const QCommandLineOption imapPollOption(QStringLiteral("imap-poll"),
        QStringLiteral("Look for new IMAP mail every this many seconds; 0 for never."), QStringLiteral("seconds"),
        QStringLiteral("2"));
    parser.addOptions({ portOption, readyOption, seedOption, demoOption, noImapOption, arrivalOption, openOption,
        nowOption, imapFileOption, imapPollOption });
    // Ends the program itself for --help and for unknown options, so what follows sees only known
    // ones.
    parser.process(app);

    bool ok = false;
    // toUInt clears ok for an empty text, "abc" or "-1". The upper limit matters because the port
    // is narrowed to 16 bits later: 65536 would turn into 0 and quietly mean a free port.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        fail(QStringLiteral("--port needs a number from 0 to 65535"));
        return 2;
    }
    const uint seed = parser.value(seedOption).toUInt(&ok);
    if (!ok) {
        fail(QStringLiteral("--seed needs a whole number"));
        return 2;
    }
    const uint arrival = parser.value(arrivalOption).toUInt(&ok);
    if (!ok || arrival > 86400) {
        fail(QStringLiteral("--demo-arrival needs a number of seconds from 0 to 86400"));
        return 2;
    }
    const uint openSeconds = parser.value(openOption).toUInt(&ok);
    if (!ok || openSeconds > 86400) {
        fail(QStringLiteral("--demo-open needs a number of seconds from 0 to 86400"));
        return 2;
    }

    const uint imapPoll = parser.value(imapPollOption).toUInt(&ok);
    if (!ok || imapPoll > 3600) {
        fail(QStringLiteral("--imap-poll needs a number of seconds from 0 to 3600"));
        return 2;
    }

    QDateTime start = QDateTime::currentDateTimeUtc();
    if (parser.isSet(nowOption)) {
        start = QDateTime::fromString(parser.value(nowOption), Qt::ISODateWithMs);
        // A time without a zone parses as local time and is refused, because its meaning would
        // depend on the machine. An offset is accepted and converted: 2026-12-28T10:30:00+01:00
        // becomes 09:30 UTC.
        if (!start.isValid() || start.timeSpec() == Qt::LocalTime) {
            fail(QStringLiteral("--now needs a UTC date and time in ISO 8601, such as 2026-12-28T09:30:00Z"));
            return 2;
        }
        start = start.toUTC();
    }
    auto state = std::make_shared<orvanta::localservice::LocalServiceState>(start.toMSecsSinceEpoch());
    if (parser.isSet(nowOption)) {
        // A test's clients run on a clock started at the same instant.
        QElapsedTimer running;
        running.start();
        // The lambda holds copies of the start and of the running timer, and a copied timer keeps
        // its starting point. So 1500 ms after 09:30:00 the clock says 09:30:01.5, whatever
        // happens to the system's time of day.
        state->clock = [start, running] { return start.addMSecs(running.elapsed()); };
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        fail(QStringLiteral("cannot set up signal handling"));
        return 1;
    }
    // The byte from the handler waits in the socket, so a signal that comes during the setup below
    // is not lost: the loop sees it once it runs and ends with status 0.
    QSocketNotifier signals(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signals, &QSocketNotifier::activated, &app, [] { QCoreApplication::exit(0); });
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    // The demo data is dated from the same instant as the service's clock. It is placed before the
    // host listens, so no client can meet a state that is only half filled.
    const orvanta::localservice::DemoSeed demo(seed, start, parser.value(demoOption));
    if (const std::optional<QString> error = demo.seed(*state)) {
        fail(*error);
        return 1;
    }

    orvanta::localservice::LocalServiceHost host(state);
    host.setDemoArrival(int(arrival));
    host.setDemoOpen(int(openSeconds));
    if (!host.listen(quint16(port))) {
        fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));
        return 1;
    }
    // IMAP-style mail lives in a private Dovecot, which stops with us even
    // when we are killed. Without one the service says so and runs on.
    std::unique_ptr<orvanta::localservice::PrivateDovecot> dovecot;
    // Declared after dovecot so that it is destroyed first: on an early return the watcher goes
    // while its server is still there.
    std::unique_ptr<orvanta::localservice::ImapMailWatcher> watcher;
    QString caFile;
    if (!parser.isSet(noImapOption)) {
        orvanta::localservice::PrivateDovecot::Options options;
        options.username = QStringLiteral("demo");
        // This runs on the main thread, which lives as long as the process, as the parent-death
        // signal requires.
        options.stopWithParent = true;
        dovecot = std::make_unique<orvanta::localservice::PrivateDovecot>(options);
        std::optional<QString> error;
        if (!dovecot->start())
            error = dovecot->error();
        else
            error = orvanta::localservice::DemoSeed::placeImapMail(*state, *dovecot);
        if (error) {
            std::fprintf(stderr, "orvanta-local-service: IMAP mail is not served: %s\n", qPrintable(*error));
            // Destroying it also stops a server that did start but could not take the mail. From
            // here on a null dovecot means there is no IMAP mail, and caFile stays empty.
            dovecot.reset();
        } else {
            caFile = dovecot->caCertificateFile();
            std::fprintf(
                stderr, "orvanta-local-service: IMAP mail on 127.0.0.1:%u (TLS)\n", unsigned(dovecot->tlsPort()));
        }
    }
    // Without IMAP mail the option is passed over and no file appears. If writing fails, returning
    // destroys dovecot, which stops the server.
    if (dovecot && parser.isSet(imapFileOption) && !writeImapFile(parser.value(imapFileOption), *dovecot)) {
        fail(QStringLiteral("cannot write the IMAP file %1").arg(parser.value(imapFileOption)));
        return 1;
    }
    // Mail dropped into the demo's folders becomes the demo user's threads.
    if (dovecot && imapPoll > 0) {
        QString userId;
        {
            // The user record belongs to the shared state, which the listening host uses too, so
            // it is looked up and its id copied out under the mutex. The lock ends with this
            // block.
            std::lock_guard lock(state->mutex);
            if (const orvanta::localservice::UserRecords *user
                = state->userByEmail(orvanta::localservice::DemoSeed::demoEmail()))
                userId = user->id;
        }
        if (const std::optional<QString> account
            = orvanta::localservice::ImapMailWatcher::imapAccount(*state, userId)) {
            imapkit::SessionConfiguration imap;
            imap.hostname = "127.0.0.1";
            imap.port = dovecot->tlsPort();
            imap.username = dovecot->username().toStdString();
            imap.password = dovecot->password().toStdString();
            imap.additionalTrustedCertificates = dovecot->caCertificatePem().toStdString();
            watcher = std::make_unique<orvanta::localservice::ImapMailWatcher>(state, userId, *account, imap);
            watcher->start(std::chrono::seconds(imapPoll));
        }
    }

    // Written last, once the host listens and the IMAP mail is either served or given up, so a
    // script that waits for this file can connect at once. host.port() gives the real port when 0
    // was asked for.
    if (parser.isSet(readyOption)) {
        QSaveFile ready(parser.value(readyOption));
        if (!ready.open(QIODevice::WriteOnly)
            || ready.write(orvanta::localservice::readyFileText(host.port(), caFile)) < 0 || !ready.commit()) {
            fail(QStringLiteral("cannot write the ready file %1").arg(parser.value(readyOption)));
            return 1;
        }
    }
    std::fprintf(stderr, "orvanta-local-service: listening on http://127.0.0.1:%u/ as %s\n", unsigned(host.port()),
        qPrintable(orvanta::localservice::DemoSeed::demoEmail()));
    const int status = app.exec();
    // The watcher goes before the server it reads from. Dovecot's folder is removed afterwards,
    // when dovecot itself is destroyed on return.
    watcher.reset();
    if (dovecot)
        dovecot->stop();
    return status;
}
