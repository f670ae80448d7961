// The IMAP provider's reading table again, over the application's real
// session against the private Dovecot: one pass of the provider over the
// same threads gives what the scripted session gives.
#include "mailkit/OSXIMAPSession.h"

#include "IMAP/IMAP.h"
#include "Mail/Providers/IMAPAccountProvider.h"

#include "support/IMAPProviderTable.h"
#include "support/RemoteLogCapture.h"
#include "support/TestCoreConfiguration.h"
#include "support/Wait.h"
#include "support/imap/DovecotServer.h"

#include <gtest/gtest.h>

#include <QSettings>

using namespace orvanta;
using namespace orvanta::test;

TEST(ProviderDovecot, APassReadsEachThreadAsOverTheScriptedSession)
{
    DovecotServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ASSERT_TRUE(server.addFlags("INBOX", 2, "\\Seen")) << server.error().toStdString();
    ASSERT_TRUE(server.addFlags("INBOX", 4, "\\Seen \\Flagged")) << server.error().toStdString();
    ASSERT_TRUE(server.copyMessage("INBOX", 5, QString::fromUtf8("Entwürfe"))) << server.error().toStdString();
    QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
    const auto configuration = TestCoreConfiguration::configure();
    RemoteLogCapture remote;

    const auto session = OSXIMAPSession::create({ server.caCertificatePem() });
    ASSERT_TRUE(
        session->configure(IMAP(QString::fromStdString(server.username()), QString::fromStdString(server.password()),
            true, "localhost", server.port(imapkit::ConnectionType::TLS), std::nullopt, false)));
    IMAPProviderRun run(*configuration, session);
    ASSERT_TRUE(run.pass());

    const QMap<QString, QString> stored = run.stored();
    for (const IMAPProviderCase &c : imapProviderCases())
        EXPECT_EQ(stored.value(c.thread), c.stored) << c.name;
    EXPECT_EQ(run.sortedRepairs(3), QStringList({ "t-gone", "t-partly", "t-unconfirmed" }));
    EXPECT_TRUE(remote.logsWithMessage("Batch thread request failed").empty());
    EXPECT_FALSE(remote.anyContains(QString::fromStdString(server.password())));
}
