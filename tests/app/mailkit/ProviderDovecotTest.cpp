// The IMAP provider's reading table again, over the application's real
// session against the private Dovecot: one pass of the provider over the
// same threads gives what the scripted session gives; the files of a
// message read by the provider come from the server, each part its own; and
// a connection cut in the middle of a pass, or while a message is read after
// its place was confirmed, fails its batch, leaves every thread as it was and
// is read in full by a later pass.
#include "mailkit/OSXIMAPSession.h"

#include "Base/Dispatch/Queue.h"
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

#include "imapkit/Error.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>

#include <atomic>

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

// The application's session to the server's implicit TLS port; null when it
// cannot be set up.
std::shared_ptr<OSXIMAPSession> tlsSession(const DovecotServer &server)
{
    const auto session = OSXIMAPSession::create({ server.caCertificatePem() });
    const bool configured
        = session->configure(IMAP(QString::fromStdString(server.username()), QString::fromStdString(server.password()),
            true, "localhost", server.port(imapkit::ConnectionType::TLS), std::nullopt, false));
    return configured ? session : nullptr;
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

// The application's session, which runs onMessageFetch each time a message
// fetch is subscribed, before the kit's operation is started.
class WatchedSession final : public IMAPSession {
public:
    WatchedSession(std::shared_ptr<IMAPSession> real, std::function<void()> onMessageFetch)
        : m_real(std::move(real))
        , m_onMessageFetch(std::move(onMessageFetch))
    {
    }

    QString username() const override { return m_real->username(); }
    void setUsername(const QString &username) override { m_real->setUsername(username); }
    QString password() const override { return m_real->password(); }
    void setPassword(const QString &password) override { m_real->setPassword(password); }
    std::optional<QString> hostname() const override { return m_real->hostname(); }
    void setHostname(const std::optional<QString> &hostname) override { m_real->setHostname(hostname); }
    quint32 port() const override { return m_real->port(); }
    void setPort(quint32 port) override { m_real->setPort(port); }
    IMAPConnectionType connectionType() const override { return m_real->connectionType(); }
    void setConnectionType(IMAPConnectionType type) override { m_real->setConnectionType(type); }
    quint32 maximumConnections() const override { return m_real->maximumConnections(); }
    void setMaximumConnections(quint32 count) override { m_real->setMaximumConnections(count); }

    Observable<std::optional<IMAPLocationRequest>> fetchFlags(
        const QString &folder, quint32 uid, const ThreadMessage &message) override
    {
        return m_real->fetchFlags(folder, uid, message);
    }
    Observable<std::shared_ptr<IMAPMessage>> fetchMessage(
        const QString &folder, quint32 uid, const ThreadMessage &message) override
    {
        const Observable<std::shared_ptr<IMAPMessage>> real = m_real->fetchMessage(folder, uid, message);
        return Observable<std::shared_ptr<IMAPMessage>>::create(
            [real, hook = m_onMessageFetch](const Observer<std::shared_ptr<IMAPMessage>> &observer) {
                hook();
                return real.subscribe(observer);
            });
    }
    Observable<APIDownload> fetchAttachment(const QString &folder, quint32 uid, const ThreadMessage &message,
        const ThreadMessageAttachment &attachment) override
    {
        return m_real->fetchAttachment(folder, uid, message, attachment);
    }
    Observable<APIDownload> fetchPart(
        const QString &folder, quint32 uid, const QString &encoding, const Attachment &attachment) override
    {
        return m_real->fetchPart(folder, uid, encoding, attachment);
    }
    void noOperation() override { m_real->noOperation(); }

private:
    const std::shared_ptr<IMAPSession> m_real;
    const std::function<void()> m_onMessageFetch;
};

} // namespace

TEST(ProviderDovecot, APassReadsEachThreadAsOverTheScriptedSession)
{
    DovecotServer server;
    ASSERT_TRUE(startTableServer(server)) << server.error().toStdString();
    QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
    const auto configuration = TestCoreConfiguration::configure();
    RemoteLogCapture remote;

    const auto session = tlsSession(server);
    ASSERT_TRUE(session);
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

    const auto session = tlsSession(server);
    ASSERT_TRUE(session);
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

// One thread a batch, the first t-utf7, whose one place is confirmed; once
// the fetch of its message has gone out, its answer held back, the network
// goes: the connection is reset and new ones are refused, so the kit's one
// new try on a fresh connection fails too. The thread stays as it was,
// unrepaired, and the retry once the network is back reads it and the rest
// of the table.
TEST(ProviderDovecot, ANetworkLostDuringAMessageFetchLeavesTheThreadForTheRetry)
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
    const auto real = OSXIMAPSession::create({ server.caCertificatePem() });
    ASSERT_TRUE(real->configure(IMAP(QString::fromStdString(server.username()),
        QString::fromStdString(server.password()), true, "localhost", relay.port(), std::nullopt, false)));
    // The first message fetch holds the server's answers back; sent is what
    // the clients had sent before it.
    std::atomic<bool> armed = true;
    std::atomic<bool> holding = false;
    std::atomic<std::uint64_t> sent = 0;
    const auto session = std::make_shared<WatchedSession>(real, [&] {
        if (!armed.exchange(false))
            return;
        relay.hold(true);
        sent = relay.clientBytes();
        holding = true;
    });
    IMAPProviderRun run(*configuration, session);
    const auto provider = run.provider();
    Queue(Queue::MailSync).queue().sync([&] { provider->setFetchLimit(1); });
    const QMap<QString, QString> before = run.stored();
    const auto failures = [&] { return remote.logsWithMessage("Batch thread request failed"); };

    provider->single();
    ASSERT_TRUE(waitFor([&] { return holding.load(); }));
    ASSERT_TRUE(waitFor([&] { return relay.clientBytes() > sent; }));
    relay.refuse(true);
    relay.reset();
    relay.hold(false);
    ASSERT_TRUE(waitFor([&] { return !failures().empty() || run.stored() != before; }));
    ASSERT_TRUE(drain(Queue::MailSync));
    EXPECT_EQ(run.stored(), before);
    EXPECT_TRUE(run.repairs().isEmpty());
    ASSERT_EQ(failures().size(), 1u);
    // The kit's code for the new try: the relay resets its connection, which
    // the kit meets in its handshake, or, when the reset comes before the
    // connection is taken (a slow run), at the connect itself.
    const int code = failures()[0].value("properties").toObject().value("code").toInt();
    EXPECT_TRUE(
        code == int(imapkit::ErrorCode::TLSHandshakeFailed) || code == int(imapkit::ErrorCode::ConnectionFailed))
        << code;
    EXPECT_EQ(remote.logsWithMessage("Session message fetch for folder, uid, message, failed").size(), 1u);
    EXPECT_TRUE(provider->isRunning()); // a retry is on its way

    relay.refuse(false);
    clock.advance(1s);
    EXPECT_TRUE(waitFor([&] { return run.stored() == expectedTable(); }, 60s));
    EXPECT_EQ(run.stored(), expectedTable());
    ASSERT_TRUE(waitFor([&] { return !provider->isRunning(); }));
    EXPECT_EQ(run.sortedRepairs(3), QStringList({ "t-gone", "t-partly", "t-unconfirmed" }));
    EXPECT_EQ(failures().size(), 1u);
    EXPECT_FALSE(remote.anyContains(QString::fromStdString(server.password())));
}

// A thread another client has read: the service lists it and its messages as
// "resolved", and nothing of it is stored here. Opening it, as the reading
// pane does, reads its messages from the server and stores them; a second
// opening serves them as stored. The pass never asks for it.
TEST(ProviderDovecot, AThreadReadElsewhereOpensWithItsMessagesFromTheServer)
{
    DovecotServer server;
    ASSERT_TRUE(startTableServer(server)) << server.error().toStdString();
    QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
    const auto configuration = TestCoreConfiguration::configure();
    RemoteLogCapture remote;

    const auto session = tlsSession(server);
    ASSERT_TRUE(session);
    const auto summary = [](const char *id, int uid, const char *when) {
        return QJsonObject { { "id", id }, { "status", "resolved" }, { "internal", when },
            { "imap", QJsonArray { QJsonObject { { "folder", "INBOX" }, { "uid", uid } } } } };
    };
    const Thread elsewhere(QJsonObject { { "id", "t-elsewhere" }, { "account", "box1" }, { "box", "inbox" },
        { "status", "resolved" }, { "internal", "2024-03-02T09:00:00.000Z" }, { "sort", "2024-03-02T09:00:00.000Z" },
        { "messages",
            QJsonArray {
                summary("x1", 1, "2024-03-02T08:00:00.000Z"), summary("x2", 4, "2024-03-02T09:00:00.000Z") } } });
    IMAPProviderRun run(*configuration, session, { elsewhere });
    MessageStore &store = MessageStore::instance();
    store.setProviderFactory([&run](const std::shared_ptr<Account> &) { return run.provider(); });
    struct StandardProviders {
        ~StandardProviders() { MessageStore::instance().setProviderFactory({}); }
    } standardProviders;
    const auto storedIds = [] {
        QStringList ids;
        for (const Message &message : Cache::sharedInstance().fetchAll<Message>(Query {
                 .entity = Message::entityName(), .parameters = QueryParameters { { "threadId", "t-elsewhere" } } }))
            ids << message.id;
        ids.sort();
        return ids;
    };

    for (const char *opening : { "first, from the server", "again, as stored" }) {
        SCOPED_TRACE(opening);
        const auto opened = store.fetch(elsewhere).blockingWait(std::chrono::seconds(30));
        ASSERT_FALSE(opened.error) << opened.error->description().toStdString();
        ASSERT_EQ(opened.values.size(), 1u);
        QStringList subjects;
        for (const Message &message : opened.values.front())
            subjects << message.id + QLatin1Char('=') + message.subject;
        subjects.sort();
        EXPECT_EQ(subjects, QStringList({ "x1=Plain text", "x2=Inline image" }));
        EXPECT_EQ(storedIds(), QStringList({ "x1", "x2" }));
    }
    const std::optional<Thread> kept = Cache::sharedInstance().fetchSingle<Thread>(
        Query { .entity = Thread::entityName(), .parameters = QueryParameters { { "id", "t-elsewhere" } } });
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->messages.size(), 2);
    EXPECT_TRUE(remote.logsWithMessage("Failed to fetch thread").empty());
    EXPECT_FALSE(remote.anyContains(QString::fromStdString(server.password())));
}
