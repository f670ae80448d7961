// The IMAP provider's reading table again, over the application's real
// session against the private Dovecot: one pass of the provider over the
// same threads gives what the scripted session gives; the files of a
// message read by the provider come from the server, each part its own; and
// a connection cut in the middle of a pass fails its batch, leaves every
// thread as it was and is read in full by a later pass.
#include "mailkit/OSXIMAPSession.h"

#include "Base/Store/Cache.h"
#include "IMAP/IMAP.h"
#include "Mail/Providers/IMAPAccountProvider.h"
#include "Mail/Stores/MessageStore.h"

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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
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

// Two parts of one message under one file name, each with bytes of its own:
// every way of opening one gives its bytes, and reading the message again
// with the downloads again leaves one file each.
TEST(ProviderDovecot, SameNamedPartsOfAMessageEachOpenTheirOwnBytes)
{
    const QList<QByteArray> bytes { "first report", "second report" };
    QByteArray twins = "From: Bob Example <bob@example.org>\r\n"
                       "To: Tester <tester@example.org>\r\n"
                       "Subject: Two reports\r\n"
                       "Date: Mon, 3 Jun 2024 10:00:00 +0000\r\n"
                       "Message-ID: <twins@example.org>\r\n"
                       "MIME-Version: 1.0\r\n"
                       "Content-Type: multipart/mixed; boundary=\"twins\"\r\n"
                       "\r\n"
                       "--twins\r\n"
                       "Content-Type: text/plain; charset=us-ascii\r\n"
                       "\r\n"
                       "Both reports, one name.\r\n";
    for (const QByteArray &content : bytes)
        twins += "--twins\r\n"
                 "Content-Type: application/pdf; name=\"report.pdf\"\r\n"
                 "Content-Disposition: attachment; filename=\"report.pdf\"\r\n"
                 "Content-Transfer-Encoding: base64\r\n"
                 "\r\n"
            + content.toBase64() + "\r\n";
    twins += "--twins--\r\n";
    DovecotServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ASSERT_TRUE(server.addFolder("Twins", { twins })) << server.error().toStdString();
    QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
    const auto configuration = TestCoreConfiguration::configure();
    RemoteLogCapture remote;

    const auto session = OSXIMAPSession::create({ server.caCertificatePem() });
    ASSERT_TRUE(
        session->configure(IMAP(QString::fromStdString(server.username()), QString::fromStdString(server.password()),
            true, "localhost", server.port(imapkit::ConnectionType::TLS), std::nullopt, false)));
    const Thread unread(QJsonObject { { "id", "t-twins" }, { "account", "box1" }, { "box", "inbox" },
        { "status", "meta" }, { "internal", "2024-06-03T10:00:00.000Z" }, { "sort", "2024-06-03T10:00:00.000Z" },
        { "messages",
            QJsonArray {
                QJsonObject { { "id", "twins" }, { "status", "meta" }, { "internal", "2024-06-03T10:00:00.000Z" },
                    { "imap", QJsonArray { QJsonObject { { "folder", "Twins" }, { "uid", 1 } } } } } } } });
    IMAPProviderRun run(*configuration, session, { unread });
    MessageStore &store = MessageStore::instance();
    store.setProviderFactory([&run](const std::shared_ptr<Account> &) { return run.provider(); });
    // Undone before the run goes, however the test ends.
    struct StandardProviders {
        ~StandardProviders() { MessageStore::instance().setProviderFactory({}); }
    } standardProviders;
    const auto contents = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    };

    for (const char *pass : { "first", "read again" }) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Thread> { unread }));
        ASSERT_TRUE(run.pass());
        const std::optional<Message> message = Cache::sharedInstance().fetchSingle<Message>(
            Query { .entity = Message::entityName(), .parameters = QueryParameters { { "id", "twins" } } });
        ASSERT_TRUE(message);
        ASSERT_EQ(message->attachments.size(), 2);
        // Both downloaded at once, as a message's files are.
        const auto all = store.fetchAttachments(*message).blockingWait(std::chrono::seconds(30));
        ASSERT_FALSE(all.error) << all.error->description().toStdString();
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const std::shared_ptr<Attachment> &attachment = message->attachments[i];
            EXPECT_EQ(contents(attachment->expectedFilePath()), bytes[i]);
            const auto opened = store.fetchWithProgress(attachment).blockingWait(std::chrono::seconds(30));
            ASSERT_FALSE(opened.values.empty());
            EXPECT_EQ(opened.values.back().data(), bytes[i]);
            // Downloaded again over the file there: still its own, no copy.
            ASSERT_FALSE(store.fetchProvider(attachment).blockingWait(std::chrono::seconds(30)).error);
            EXPECT_EQ(contents(attachment->expectedFilePath()), bytes[i]);
        }
        const QDir folder = QFileInfo(message->attachments[0]->expectedFilePath()).dir();
        EXPECT_EQ(
            folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({ "report (1).pdf", "report.pdf" }));
    }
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
