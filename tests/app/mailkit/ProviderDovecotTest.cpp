// The IMAP provider's reading table again, over the application's real
// session against the private Dovecot: one pass of the provider over the
// same threads gives what the scripted session gives, and a connection cut
// in the middle of a pass fails its batch, leaves every thread as it was and
// is read in full by a later pass.
#include "mailkit/OSXIMAPSession.h"

#include "IMAP/IMAP.h"
#include "Mail/Providers/IMAPAccountProvider.h"

#include "support/IMAPProviderTable.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/RemoteLogCapture.h"
#include "support/ScriptedRandom.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/imap/DovecotServer.h"
#include "support/imap/LoopbackRelay.h"

#include <gtest/gtest.h>

#include <QSettings>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

// The private Dovecot holding the table's mailbox.
bool startTableServer(DovecotServer &server)
{
    return server.start() && server.addFlags("INBOX", 2, "\\Seen") && server.addFlags("INBOX", 4, "\\Seen \\Flagged")
        && server.copyMessage("INBOX", 5, QString::fromUtf8("Entwürfe"));
}

QMap<QString, QString> expectedTable()
{
    QMap<QString, QString> expected;
    for (const IMAPProviderCase &c : imapProviderCases())
        expected.insert(c.thread, c.stored);
    return expected;
}

// One pass whose connections to the server break once it waits on them;
// down: the network stays away for the retry too, which fails and backs off.
// Either way no thread changes until a pass gets through, and that pass reads
// the table in full.
void cutMidPass(bool down)
{
    VirtualClock &clock = VirtualClock::install();
    ScriptedRandom::install(ScriptedRandom::Fallback::Highest);
    DovecotServer server;
    ASSERT_TRUE(startTableServer(server)) << server.error().toStdString();
    QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
    const auto configuration = TestCoreConfiguration::configure();
    RemoteLogCapture remote;
    LoopbackRelay relay(server.port(imapkit::ConnectionType::TLS));
    ASSERT_NE(relay.port(), 0);
    const auto session = OSXIMAPSession::create({ server.caCertificatePem() });
    ASSERT_TRUE(session->configure(IMAP(QString::fromStdString(server.username()),
        QString::fromStdString(server.password()), true, "localhost", relay.port(), std::nullopt, false)));
    IMAPProviderRun run(*configuration, session);
    const auto provider = run.provider();
    const QMap<QString, QString> before = run.stored();
    const auto failures = [&] { return remote.logsWithMessage("Batch thread request failed").size(); };
    // A retry starts with the provider briefly not running, so only the
    // failure, or a thread that changed, ends the wait.
    const auto failed = [&](std::size_t count) {
        ASSERT_TRUE(waitFor([&] { return failures() >= count || run.stored() != before; }));
        ASSERT_TRUE(drain(Queue::MailSync));
        EXPECT_EQ(failures(), count);
        EXPECT_EQ(run.stored(), before);
        EXPECT_TRUE(run.repairs().isEmpty());
        EXPECT_TRUE(provider->isRunning()); // a retry is on its way
    };

    relay.hold(true);
    provider->single();
    ASSERT_TRUE(waitFor([&] { return relay.clientsHeard() > 0; }));
    relay.refuse(down);
    relay.reset();
    relay.hold(false);
    failed(1);
    // The first failure retries after a second.
    clock.advance(1s);
    if (down) {
        failed(2);
        relay.refuse(false);
        // Backed off below the new ceiling of 5 s.
        clock.advance(5s);
    }
    // Between passes the provider is briefly not running: the table tells
    // when the pass that got through is done.
    EXPECT_TRUE(waitFor([&] { return run.stored() == expectedTable(); }, 60s));
    EXPECT_EQ(run.stored(), expectedTable());
    ASSERT_TRUE(waitFor([&] { return !provider->isRunning(); }));
    EXPECT_EQ(run.sortedRepairs(3), QStringList({ "t-gone", "t-partly", "t-unconfirmed" }));
    EXPECT_FALSE(remote.anyContains(QString::fromStdString(server.password())));
}

} // namespace

TEST(ProviderDovecot, APassReadsEachThreadAsOverTheScriptedSession)
{
    DovecotServer server;
    ASSERT_TRUE(startTableServer(server)) << server.error().toStdString();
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

TEST(ProviderDovecot, AConnectionResetMidPassFailsTheBatchAndTheRetryReadsEverything)
{
    cutMidPass(false);
}

TEST(ProviderDovecot, ANetworkDownMidPassLeavesEveryThreadUntilItIsBack)
{
    cutMidPass(true);
}
