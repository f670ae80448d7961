// The orvanta-local-service program on its own: a free port, the ready
// file, a sign-in at the base it names, one log line per request without
// secrets, and a clean end on SIGTERM.
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

using namespace orvanta::test;

namespace {

std::map<QString, QString> readReadyFile(const QString &path)
{
    std::map<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
    }
    return values;
}

struct Reply {
    int status = 0;
    QByteArray body;
};

Reply send(QNetworkAccessManager &network, const QByteArray &method, const QUrl &url, const QByteArray &body = {})
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    EXPECT_TRUE(waitFor([&] { return reply->isFinished(); }));
    Reply result { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll() };
    reply->deleteLater();
    return result;
}

} // namespace

TEST(LocalServiceProgram, ServesOnAFreePortAndEndsOnSigterm)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString readyFile = folder.filePath("ready.env");
    QProcess program;
    program.setProgram(QStringLiteral(ORVANTA_LOCAL_SERVICE_PROGRAM));
    program.setArguments({ "--port", "0", "--ready-file", readyFile, "--no-imap" });
    program.start();
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return QFile::exists(readyFile) || program.state() == QProcess::NotRunning; }));
    const auto values = readReadyFile(readyFile);
    for (const char *name : { "ORVANTA_SERVICE_URL", "ORVANTA_REALTIME_URL", "ORVANTA_GMAIL_URL",
             "ORVANTA_GOOGLE_CALENDAR_URL", "ORVANTA_OUTLOOK_URL", "ORVANTA_IMAP_CA_FILE" })
        EXPECT_TRUE(values.count(name)) << name;
    const QString base = values.count("ORVANTA_SERVICE_URL") ? values.at("ORVANTA_SERVICE_URL") : QString();
    ASSERT_TRUE(base.startsWith("http://127.0.0.1:")) << base.toStdString();
    for (const auto &[name, value] : values) {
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
    const Reply unknown = send(network, "GET", QUrl(base + "v1/nothing/here"));
    EXPECT_EQ(unknown.status, 501);
    EXPECT_EQ(QJsonDocument::fromJson(unknown.body).object().value("error"), "not served by the local service");

    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QString log = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(log.contains("POST /service/v1/auth/login 200")) << log.toStdString();
    EXPECT_TRUE(log.contains("GET /service/v1/nothing/here 501")) << log.toStdString();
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
    user.close();
    QProcess program;
    program.start(QStringLiteral(ORVANTA_LOCAL_SERVICE_PROGRAM), { "--demo-dir", folder.path(), "--no-imap" });
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }));
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.readAllStandardError().contains("user.json is not a JSON object"));
}
