// The orvanta-local-service program on its own: a free port, the ready
// file, a sign-in at the base it names, one log line per request without
// secrets, and a clean end on SIGTERM.
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>

#include <csignal>

using namespace orvanta::test;

namespace {

// Reads one NAME=value pair per line. The split is at the first equals sign, so "A=b=c" gives "A"
// the value "b=c", and a repeated name keeps its last value. A file that cannot be opened gives an
// empty map, which is why callers check count() before at().
std::map<QString, QString> readReadyFile(const QString &path)
{
    std::map<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // This skips lines without an equals sign, where the index is -1, and lines with an empty
        // name, where it is 0.
        if (equals > 0)
            values[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
    }
    return values;
}

struct Reply {
    // Stays 0 when no HTTP status arrived, for example when the connection was refused.
    int status = 0;
    QByteArray body;
};

// Sends one request and waits until it has finished. A wait that runs out is recorded as a
// failure, but a Reply is returned all the same, so callers check the status.
Reply send(QNetworkAccessManager &network, const QByteArray &method, const QUrl &url, const QByteArray &body = {},
    const QString &token = {})
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // Without a token no Authorization header is sent, as for a sign-in.
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "ZQ " + token.toLatin1());
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    EXPECT_TRUE(waitFor([&] { return reply->isFinished(); }));
    Reply result { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll() };
    // Status and body have been copied by now. Qt asks for deleteLater() here, as the reply may
    // still have events pending.
    reply->deleteLater();
    return result;
}

// Runs one IMAP command over an open connection; the lines up to its tagged reply.
QByteArray imapCommand(QSslSocket &socket, const QByteArray &tag, const QByteArray &command)
{
    socket.write(tag + ' ' + command + "\r\n");
    QByteArray reply;
    // The answer may arrive in pieces, so each poll adds to what was read before. The tag counts
    // only at the start of a line: after a line break, or at the very beginning when no untagged
    // line precedes it. The same text in the middle of a line does not end the wait.
    const bool done = waitFor([&] {
        reply += socket.readAll();
        return reply.contains("\r\n" + tag + ' ') || reply.startsWith(tag + ' ');
    });
    EXPECT_TRUE(done) << command.toStdString();
    return reply;
}

} // namespace

TEST(LocalServiceProgram, ImapStyleMailIsAtTheUidsItsThreadsNameAndItsServerEndsWithIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString readyFile = folder.filePath("ready.env");
    QProcess program;
    program.start(QStringLiteral(ORVANTA_LOCAL_SERVICE_PROGRAM), { "--port", "0", "--ready-file", readyFile });
    ASSERT_TRUE(program.waitForStarted());
    // The wait also ends when the program has exited, so a failed start shows at once instead of
    // after the full timeout. The map read next is then empty and the following assertion stops
    // the test.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(readyFile) || program.state() == QProcess::NotRunning; }));
    const auto values = readReadyFile(readyFile);
    ASSERT_TRUE(values.count("ORVANTA_IMAP_CA_FILE"));
    const QString caFile = values.at("ORVANTA_IMAP_CA_FILE");
    // This run does not pass "--no-imap", so the CA file must be named. If it is not, the
    // program's error output becomes the failure message.
    ASSERT_FALSE(caFile.isEmpty()) << QString::fromUtf8(program.readAllStandardError()).toStdString();
    const QString base = values.at("ORVANTA_SERVICE_URL");

    QNetworkAccessManager network;
    const Reply signIn = send(
        network, "POST", QUrl(base + "v1/auth/login"), R"({"email":"demo@orvanta.invalid","password":"orvanta-demo"})");
    const QByteArray token = QJsonDocument::fromJson(signIn.body).object().value("token").toString().toLatin1();
    // Unlike send(), this returns the parsed JSON and drops the status. An answer that is not JSON
    // gives an empty document, whose lookups all come out empty.
    auto get = [&](const QString &path) {
        QNetworkRequest request(QUrl(base + path));
        request.setRawHeader("Authorization", "ZQ " + token);
        QNetworkReply *reply = network.get(request);
        EXPECT_TRUE(waitFor([&] { return reply->isFinished(); }));
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
        reply->deleteLater();
        return document;
    };
    // Relies on the demo user's second account being the IMAP one. At any other position "imap"
    // would be empty and the host check below would fail.
    const QJsonObject imap
        = get("v1/me").object().value("accounts").toArray().at(1).toObject().value("imap").toObject();
    ASSERT_EQ(imap.value("host"), "127.0.0.1");
    const QJsonObject thread = get("v2/threads?box=inbox&account=imap").array().first().toObject();
    const QJsonObject message = thread.value("messages").toArray().first().toObject();
    // The location says where the mail server keeps the message: folder, UID and UIDVALIDITY. The
    // rest of the test compares these with the server's own answers.
    const QJsonObject location = message.value("imap").toArray().first().toObject();

    // The message's own Message-ID is at the folder and UID the thread names,
    // under the folder's UIDVALIDITY, behind a certificate the CA file vouches for.
    QSslSocket socket;
    // Setting the CA certificates replaces the default ones, so the handshake succeeds only if
    // this file vouches for the server. It has to be done before connecting.
    QSslConfiguration tls = socket.sslConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(caFile));
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted("127.0.0.1", quint16(imap.value("port").toInt()));
    // A failed handshake returns the socket to the unconnected state, which ends the wait early.
    // The next assertion then tells success from failure.
    ASSERT_TRUE(waitFor([&] { return socket.isEncrypted() || socket.state() == QAbstractSocket::UnconnectedState; }));
    ASSERT_TRUE(socket.isEncrypted()) << socket.errorString().toStdString();
    // An IMAP server speaks first. Its greeting is read and dropped here so that it does not end
    // up in the reply to the first command.
    ASSERT_TRUE(waitFor([&] { return socket.canReadLine(); }));
    socket.readAll();
    EXPECT_TRUE(imapCommand(socket, "a1",
        "LOGIN " + imap.value("username").toString().toUtf8() + " \"" + imap.value("password").toString().toUtf8()
            + "\"")
                    .contains("a1 OK"));
    // A folder must be selected before its messages can be fetched, and the reply to SELECT states
    // its UIDVALIDITY. A UID has a meaning only together with that value.
    const QByteArray selected = imapCommand(socket, "a2", "SELECT " + location.value("folder").toString().toUtf8());
    EXPECT_TRUE(
        selected.contains("[UIDVALIDITY " + QByteArray::number(location.value("uidValidity").toInteger()) + "]"))
        << selected.toStdString();
    // UID FETCH addresses the message by its UID and not by its position in the folder. BODY.PEEK
    // reads the header without marking the message as seen.
    const QByteArray fetched = imapCommand(socket, "a3",
        "UID FETCH " + QByteArray::number(location.value("uid").toInt()) + " (BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)])");
    EXPECT_TRUE(fetched.contains(message.value("rfcId").toString().toUtf8())) << fetched.toStdString();
    // Closes the connection at once, without a LOGOUT, before the program is told to end.
    socket.abort();

    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }));
    EXPECT_EQ(program.exitCode(), 0);
    // Dovecot went with it: its port takes no connection.
    QTcpSocket after;
    // A refused connection brings the socket back to the unconnected state, while a server still
    // listening would bring it to the connected one. Either ends the wait, and the last check
    // accepts only the refusal.
    after.connectToHost("127.0.0.1", quint16(imap.value("port").toInt()));
    ASSERT_TRUE(waitFor([&] {
        return after.state() == QAbstractSocket::UnconnectedState || after.state() == QAbstractSocket::ConnectedState;
    }));
    EXPECT_EQ(after.state(), QAbstractSocket::UnconnectedState);
}

TEST(LocalServiceProgram, ServesOnAFreePortAndEndsOnSigterm)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString readyFile = folder.filePath("ready.env");
    QProcess program;
    program.setProgram(QStringLiteral(ORVANTA_LOCAL_SERVICE_PROGRAM));
    // Port 0 lets the system choose a free port, so the test can learn the address only from the
    // ready file. IMAP is off, yet the names checked below, the CA file's among them, must still
    // be present.
    program.setArguments({ "--port", "0", "--ready-file", readyFile, "--no-imap" });
    program.start();
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return QFile::exists(readyFile) || program.state() == QProcess::NotRunning; }));
    const auto values = readReadyFile(readyFile);
    for (const char *name :
        { "ORVANTA_SERVICE_URL", "ORVANTA_REALTIME_URL", "ORVANTA_GMAIL_URL", "ORVANTA_GOOGLE_CALENDAR_URL",
            "ORVANTA_OUTLOOK_URL", "ORVANTA_IMAP_CA_FILE", "ORVANTA_MAIL_DOMAIN", "ORVANTA_TEAMS_HELP_URL" })
        EXPECT_TRUE(values.count(name)) << name;
    // at() would throw for an absent name. The fallback to an empty string makes the next
    // assertion fail with a message instead.
    const QString base = values.count("ORVANTA_SERVICE_URL") ? values.at("ORVANTA_SERVICE_URL") : QString();
    ASSERT_TRUE(base.startsWith("http://127.0.0.1:")) << base.toStdString();
    for (const auto &[name, value] : values) {
        // Only names ending in "_URL" hold addresses. The text searched for starts at "://", so
        // the check covers every scheme and not just http.
        if (name.endsWith("_URL")) {
            EXPECT_TRUE(value.contains("://127.0.0.1:")) << name.toStdString() << " leaves the machine";
        }
    }

    QNetworkAccessManager network;
    const Reply signIn = send(network, "POST", QUrl(base + "v1/auth/login?deviceType=mac"),
        R"({"email":"demo@orvanta.invalid","password":"orvanta-demo","platform":"osx","type":"trusted"})");
    EXPECT_EQ(signIn.status, 200);
    const QString token = QJsonDocument::fromJson(signIn.body).object().value("token").toString();
    EXPECT_GE(token.size(), 32);
    // The help article the ready file names is one of the service's own pages.
    const QString help = values.count("ORVANTA_TEAMS_HELP_URL") ? values.at("ORVANTA_TEAMS_HELP_URL") : QString();
    // Sent without a token, so the page has to open for someone who is not signed in.
    const Reply article = send(network, "GET", QUrl(help));
    EXPECT_EQ(article.status, 200) << help.toStdString();
    EXPECT_TRUE(article.body.contains("<title>Orvanta teams</title>")) << article.body.toStdString();
    // A path the service does not know is answered with 501 and a JSON error, which keeps it apart
    // from a 404 for a known path with no such item.
    const Reply unknown = send(network, "GET", QUrl(base + "v1/nothing/here"));
    EXPECT_EQ(unknown.status, 501);
    EXPECT_EQ(QJsonDocument::fromJson(unknown.body).object().value("error"), "not served by the local service");

    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }));
    // A program killed by the signal itself would be reported as a crash, so a normal exit with
    // code 0 shows that it handled SIGTERM and ended on its own.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // Read after the program has ended, so the log is complete. The sign-in was sent with
    // "?deviceType=mac", but the expected line has the status right after the path, without the
    // query.
    const QString log = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(log.contains("POST /service/v1/auth/login 200")) << log.toStdString();
    EXPECT_TRUE(log.contains("GET /service/v1/nothing/here 501")) << log.toStdString();
    // The password was in a request body and the token in a response body, so neither may appear
    // if the log keeps to method, path and status.
    EXPECT_FALSE(log.contains("orvanta-demo")) << "the password is logged";
    EXPECT_FALSE(log.contains(token)) << "the session token is logged";
}

TEST(LocalServiceProgram, RefusesDemoFilesThatAreNotJson)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile user(folder.filePath("user.json"));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("{ not json");
    // Closing writes the buffered text to disk before the program is started to read it.
    user.close();
    QProcess program;
    program.start(QStringLiteral(ORVANTA_LOCAL_SERVICE_PROGRAM), { "--demo-dir", folder.path(), "--no-imap" });
    // start() leaves the NotRunning state at once, so seeing that state here means the program has
    // already given up.
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }));
    // Bad demo data ends the program with 1, while a bad "--now" value in the next test ends it
    // with 2.
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.readAllStandardError().contains("user.json is not a JSON object"));
}

TEST(LocalServiceProgram, DatesItsDemoFromAGivenInstantAndRefusesOneThatIsNotUtc)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString readyFile = folder.filePath("ready.env");
    // Because the time is in UTC, the ISO text ends in "Z": "2031-05-04T10:00:00Z". The same text
    // without the "Z" is among the values refused below.
    const QDateTime now(QDate(2031, 5, 4), QTime(10, 0), Qt::UTC);
    QProcess program;
    program.start(QStringLiteral(ORVANTA_LOCAL_SERVICE_PROGRAM),
        { "--port", "0", "--ready-file", readyFile, "--no-imap", "--now", now.toString(Qt::ISODate) });
    ASSERT_TRUE(waitFor([&] { return QFile::exists(readyFile) || program.state() == QProcess::NotRunning; }));
    const auto values = readReadyFile(readyFile);
    ASSERT_TRUE(values.count("ORVANTA_SERVICE_URL"));
    const QString base = values.at("ORVANTA_SERVICE_URL");

    QNetworkAccessManager network;
    const Reply signIn = send(network, "POST", QUrl(base + "v1/auth/login?deviceType=mac"),
        R"({"email":"demo@orvanta.invalid","password":"orvanta-demo","platform":"osx","type":"trusted"})");
    ASSERT_EQ(signIn.status, 200);
    const QString token = QJsonDocument::fromJson(signIn.body).object().value("token").toString();
    const Reply inbox = send(network, "GET", QUrl(base + "v2/threads?box=inbox"), {}, token);
    ASSERT_EQ(inbox.status, 200) << inbox.body.toStdString();
    const QJsonDocument listed = QJsonDocument::fromJson(inbox.body);
    // Accepts both a bare array and an object with a "threads" array.
    const QJsonArray threads = listed.isArray() ? listed.array() : listed.object().value("threads").toArray();
    ASSERT_FALSE(threads.isEmpty()) << inbox.body.left(300).toStdString();
    // Starts invalid, so the first thread's date is always taken. Looking through the whole list
    // keeps the test independent of its order.
    QDateTime newest;
    for (const QJsonValue &thread : threads) {
        const QDateTime sort = QDateTime::fromString(thread.toObject().value("sort").toString(), Qt::ISODateWithMs);
        ASSERT_TRUE(sort.isValid());
        if (!newest.isValid() || sort > newest)
            newest = sort;
    }
    // The demo's newest mail is from the given day, not from the real one.
    EXPECT_LE(newest, now.addSecs(60));
    // Together the bounds admit dates after 2031-05-03 10:00 and up to 2031-05-04 10:01, both UTC,
    // so a demo dated by the machine's clock would fall outside.
    EXPECT_GT(newest, now.addDays(-1));
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }));

    // The first value lacks a time zone, the second is no date at all, and the third has the right
    // form but names month 13 and day 40.
    for (const char *bad : { "2031-05-04T10:00:00", "yesterday", "2031-13-40T10:00:00Z" }) {
        QProcess refused;
        refused.start(QStringLiteral(ORVANTA_LOCAL_SERVICE_PROGRAM), { "--no-imap", "--port", "0", "--now", bad });
        ASSERT_TRUE(waitFor([&] { return refused.state() == QProcess::NotRunning; })) << bad;
        EXPECT_EQ(refused.exitCode(), 2) << bad;
        EXPECT_TRUE(refused.readAllStandardError().contains("--now needs a UTC date and time")) << bad;
    }
}

TEST(LocalServiceProgram, AMessageTheScriptDropsIsANewThreadOfTheDemo)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString readyFile = home.filePath("ready.env");
    QProcess program;
    program.start(QStringLiteral(ORVANTA_LOCAL_SERVICE_PROGRAM),
        { "--port", "0", "--ready-file", readyFile, "--imap-file", home.filePath("imap.env"), "--imap-poll", "1" });
    ASSERT_TRUE(program.waitForStarted());
    // The IMAP file is checked as soon as the ready file appears, so the program has to write it
    // before it reports itself ready.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(readyFile) || program.state() == QProcess::NotRunning; }));
    // How to reach the IMAP mail, for its owner alone.
    ASSERT_TRUE(QFile::exists(home.filePath("imap.env"))) << program.readAllStandardError().toStdString();
    // The mask keeps only the read permissions of the group and of others. An empty result means
    // that neither is set.
    EXPECT_EQ(QFile::permissions(home.filePath("imap.env")) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
        QFileDevice::Permissions());
    const std::map<QString, QString> imap = readReadyFile(home.filePath("imap.env"));
    ASSERT_TRUE(imap.count("IMAP_PASSWORD"));

    // Runs the script on one file and returns its exit code with all it printed, standard output
    // first and then standard error, so that one search covers both.
    const auto drop = [&](const QString &file) {
        QProcess script;
        // The given environment replaces the inherited one entirely, so it starts as a copy;
        // otherwise the script would lose PATH. The added variable points the script at this
        // test's folder, where the IMAP file lies.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ORVANTA_DEMO_HOME", home.path());
        script.setProcessEnvironment(environment);
        script.start("bash", { QStringLiteral(ORVANTA_DROP_MAIL_SCRIPT), file });
        EXPECT_TRUE(waitFor([&] { return script.state() == QProcess::NotRunning; }));
        return std::pair { script.exitCode(),
            QString::fromUtf8(script.readAllStandardOutput() + script.readAllStandardError()) };
    };
    const QString message = home.filePath("dropped.eml");
    {
        // The file object's scope ends before the script runs, and its destructor closes the file,
        // so the script finds the whole message on disk.
        QFile file(message);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("From: Ada Lovelace <ada@example.invalid>\nSubject: Dropped by the script\n\nHello.\n");
    }
    const auto [status, output] = drop(message);
    ASSERT_EQ(status, 0) << output.toStdString();
    // The script's output must not show the password, whichever of the two streams it went to.
    EXPECT_FALSE(output.contains(imap.at("IMAP_PASSWORD")));
    // An empty file is refused, and says so.
    const QString empty = home.filePath("empty.eml");
    // Opening for writing creates the file, and the temporary object closes it again at once,
    // which leaves zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    const auto [emptyStatus, emptyOutput] = drop(empty);
    EXPECT_EQ(emptyStatus, 2);
    EXPECT_TRUE(emptyOutput.contains("is empty")) << emptyOutput.toStdString();

    const QString base = readReadyFile(readyFile).at("ORVANTA_SERVICE_URL");
    QNetworkAccessManager network;
    const Reply signIn = send(
        network, "POST", QUrl(base + "v1/auth/login"), R"({"email":"demo@orvanta.invalid","password":"orvanta-demo"})");
    const QByteArray token = QJsonDocument::fromJson(signIn.body).object().value("token").toString().toLatin1();
    // The service's next look at its folders finds it.
    QString subject;
    // Each round sends a new request, since the mail turns up only after the service has looked at
    // its folders. The subject is kept outside the lambda, so a timeout reports the last one seen.
    // The new thread must come first in the inbox, not merely be in it.
    ASSERT_TRUE(waitFor([&] {
        QNetworkRequest request(QUrl(base + "v2/threads?box=inbox&account=imap"));
        request.setRawHeader("Authorization", "ZQ " + token);
        QNetworkReply *reply = network.get(request);
        if (!waitFor([&] { return reply->isFinished(); }))
            return false;
        subject = QJsonDocument::fromJson(reply->readAll()).array().first().toObject().value("subject").toString();
        reply->deleteLater();
        return subject == "Dropped by the script";
    })) << subject.toStdString();

    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }));
    EXPECT_EQ(program.exitCode(), 0);
    const QString log = QString::fromUtf8(program.readAllStandardError());
    // The log has to tell that new mail was found and in which folder, while the IMAP password
    // stays out of it for the whole run.
    EXPECT_TRUE(log.contains("IMAP mail: new mail in INBOX")) << log.toStdString();
    EXPECT_FALSE(log.contains(imap.at("IMAP_PASSWORD")));
}
