// The IMAP account's provider over a scripted session, with a real store
// file and virtual time: what a pass makes of the account's threads, the
// next pass at once, a failing thread failing its batch and the back-off,
// client assist's repair commits, the session asked for again until the
// account has one, and the factory's makers.
#include "Mail/Providers/IMAPAccountProvider.h"

#include "Base/Store/Cache.h"
#include "IMAP/IMAPSessionManager.h"
#include "Mail/Providers/MailProviderFactory.h"
#include "Mail/Stores/MailDispatcher.h"
#include "User/Account.h"

#include "support/Fixtures.h"
#include "support/IMAPProviderTable.h"
#include "support/QueueWait.h"
#include "support/RemoteLogCapture.h"
#include "support/ScriptedIMAPSession.h"
#include "support/ScriptedRandom.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

// The one failure scripted in these tests. It is marked retryable, as the back-off test expects
// the provider to try the same batch again.
const Error accountServerDown(ErrorCategory::Retryable, "server down");

// A session manager that holds just what a test puts in it. Looking up an unknown account gives a
// null session, since QHash::value falls back to a default-constructed pointer, and refresh
// changes nothing.
struct Pool final : IMAPSessionManager {
    QHash<QString, std::shared_ptr<IMAPSession>> sessions;
    QHash<QString, std::shared_ptr<IMAPSession>> imapManagers() const override { return sessions; }
    void setImapManagers(QHash<QString, std::shared_ptr<IMAPSession>> managers) override { sessions = managers; }
    void refresh() override { }
    std::shared_ptr<IMAPSession> session(const QString &accountId) const override { return sessions.value(accountId); }
};

// The whole table as one map from thread to stored text. Comparing it for equality also catches a
// thread too many in the store, which a lookup case by case would miss.
QMap<QString, QString> expectedTable()
{
    QMap<QString, QString> expected;
    for (const IMAPProviderCase &c : imapProviderCases())
        expected.insert(c.thread, c.stored);
    return expected;
}

// Members are set up in the order written, so virtual time is installed before the configuration
// and the session are made. Each test gets a fresh fixture, and with it an empty call list in its
// session.
class IMAPAccountProviderTest : public testing::Test {
protected:
    VirtualClock &clock = VirtualClock::install(utc(2024, 3, 1, 12, 0, 0));
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    RemoteLogCapture remote;
    std::shared_ptr<ScriptedIMAPSession> session = std::make_shared<ScriptedIMAPSession>();
};

} // namespace

TEST_F(IMAPAccountProviderTest, APassReadsEachThreadFromItsFirstConfirmedPlaces)
{
    // Set only so that the last check, that no remote log contains it, has something to look for.
    session->setPassword("imap-secret");
    scriptIMAPProviderMailbox(*session);
    IMAPProviderRun run(*configuration, session);
    ASSERT_TRUE(run.pass([&] { clock.advance(1s); }));

    const QMap<QString, QString> stored = run.stored();
    for (const IMAPProviderCase &c : imapProviderCases())
        EXPECT_EQ(stored.value(c.thread), c.stored) << c.name;
    // Each message is read from one place only; a fetched summary is not asked about.
    const QStringList calls = session->calls();
    // A count of exactly one fails both when the place is never read and when two messages or a
    // repeat read it twice.
    EXPECT_EQ(calls.count("fetchMessage INBOX 2"), 1);
    EXPECT_EQ(calls.count("fetchMessage INBOX 4"), 1); // e's, not a's
    EXPECT_FALSE(calls.contains("fetchFlags INBOX 5"));
    // The folder is expected in the encoded form IMAP uses for mailbox names, not as readable
    // text.
    EXPECT_TRUE(calls.contains("fetchFlags Entw&APw-rfe 1"));
    // Threads left short are sent for repair.
    EXPECT_EQ(run.sortedRepairs(3), QStringList({ "t-gone", "t-partly", "t-unconfirmed" }));
    // A thread left short is a normal outcome: it goes for repair without failing its batch.
    EXPECT_TRUE(remote.logsWithMessage("Batch thread request failed").empty());
    EXPECT_FALSE(remote.anyContains("imap-secret"));
}

TEST_F(IMAPAccountProviderTest, BatchesFollowEachOtherAtOnce)
{
    scriptIMAPProviderMailbox(*session, true);
    IMAPProviderRun run(*configuration, session);
    // The limit is set on the provider's own queue, and sync returns only once that is done, so it
    // holds from the first batch of the pass.
    Queue(Queue::MailSync).queue().sync([&] { run.provider()->setFetchLimit(2); });
    const Instant before = TimeSource::instance().now();
    // Every thread read in several batches without time moving on.
    ASSERT_TRUE(run.pass());
    // Had a batch been put off by a timer, the pass could not have finished with the clock
    // standing still.
    EXPECT_EQ(TimeSource::instance().now(), before);
    EXPECT_EQ(run.stored(), expectedTable());
    // The same threads go for repair, sent after the pass ends; the service
    // must still be there to take them.
    EXPECT_EQ(run.sortedRepairs(3), QStringList({ "t-gone", "t-partly", "t-unconfirmed" }));
}

TEST_F(IMAPAccountProviderTest, OneFailingThreadFailsTheBatchThenPassesBackOffBelowTheCeiling)
{
    // Each draw gives the highest value allowed, which makes the random delay exact: below 5 it is
    // 4 seconds.
    ScriptedRandom &random = ScriptedRandom::install(ScriptedRandom::Fallback::Highest);
    scriptIMAPProviderMailbox(*session, true);
    session->failFlags("INBOX", 1, accountServerDown, 300ms); // t-partly's f
    IMAPProviderRun run(*configuration, session);
    const auto provider = run.provider();
    // True while the store is as it was before the pass: no message rows at all, and two threads
    // still with their earlier text. The row count also covers threads of the batch that were read
    // without trouble.
    const auto untouched = [&] {
        const QMap<QString, QString> stored = run.stored();
        return Cache::sharedInstance().count(Query { .entity = Message::entityName() }) == 0
            && stored.value("t-order") == "a" && stored.value("t-partly") == "f; g";
    };
    // The failing thread's flags request stands for the batch: each new attempt asks for it once
    // more.
    const auto batches = [&] { return session->calls().count("fetchFlags INBOX 1"); };
    const auto failures = [&] { return remote.logsWithMessage("Batch thread request failed").size(); };

    provider->single();
    // The request has to be out before the clock moves, or its 300 ms would start counting from
    // the later time.
    ASSERT_TRUE(drain(Queue::MailSync));
    clock.advance(300ms);
    ASSERT_TRUE(waitFor([&] { return failures() == 1; }));
    ASSERT_TRUE(drain(Queue::MailSync));
    EXPECT_TRUE(untouched()); // nothing of the batch is saved
    EXPECT_EQ(remote.logsWithMessage("Failed to fetch thread").size(), 1u);
    // Waiting for the retry still counts as running; the later batches start without another call
    // to single.
    EXPECT_TRUE(provider->isRunning());

    // The first failure, 0.3 s into the batch, retries after the other 0.7 s.
    clock.advance(699ms);
    ASSERT_TRUE(drain(Queue::MailSync));
    // 300 ms and 699 ms make 999 ms since the batch began, one short of the full second, so there
    // is no second request yet.
    EXPECT_EQ(batches(), 1);
    clock.advance(1ms);
    ASSERT_TRUE(waitFor([&] { return batches() == 2; }));
    ASSERT_TRUE(drain(Queue::MailSync));
    clock.advance(300ms);
    ASSERT_TRUE(waitFor([&] { return failures() == 2; }));
    ASSERT_TRUE(drain(Queue::MailSync));

    // The second backs off a random whole number of seconds below the new
    // ceiling of 5 (the highest draw: 4).
    ASSERT_FALSE(random.bounds().empty());
    // The bound is exclusive: a bound of 5 allows 0 to 4.
    EXPECT_EQ(random.bounds().back(), 5u);
    // Read on the mail queue, where the provider changes it.
    Queue(Queue::MailSync).queue().sync([&] { EXPECT_EQ(provider->timeToRetry(), 5); });
    // This wait runs from the failure, with nothing taken off for the batch's own 300 ms: the
    // second batch starts at 1.0 s and fails at 1.3 s, and the third starts at 5.3 s.
    clock.advance(3999ms);
    ASSERT_TRUE(drain(Queue::MailSync));
    EXPECT_EQ(batches(), 2);
    clock.advance(1ms);
    ASSERT_TRUE(waitFor([&] { return batches() == 3; }));
    ASSERT_TRUE(drain(Queue::MailSync));
    EXPECT_TRUE(untouched());
}

TEST_F(IMAPAccountProviderTest, ClientAssistCommitsEachChangedThreadUntilCleanup)
{
    // Guards the list, which the subscriber fills and the test reads, possibly on different
    // threads.
    std::mutex mutex;
    QStringList commits;
    // The callback writes to locals of this test by reference, so the subscription is disposed of
    // before they go.
    const Disposable watch = MailDispatcher::sharedInstance().newCommits().subscribe([&](const Commit &commit) {
        // A commit without parameters is recorded as repair=no with no messages, and so shows up
        // as a mismatch in the comparison.
        const QJsonObject params = commit.params.value_or(QJsonObject());
        QStringList flags;
        // QJsonObject keeps its keys sorted, so the compact text is stable and can be compared as
        // a string.
        for (const QJsonValue &entry : params.value("messages").toArray())
            flags.append(QString::fromUtf8(QJsonDocument(entry.toObject()).toJson(QJsonDocument::Compact)));
        std::lock_guard lock(mutex);
        commits.append(
            commit.url + " repair=" + (params.value("repair").toBool() ? "yes" : "no") + " " + flags.join(','));
    });
    const auto recorded = [&] {
        std::lock_guard lock(mutex);
        return commits;
    };

    // Made before the account has a session: assist asks the pool again.
    MailProvider::Dependencies dependencies;
    dependencies.cache = &Cache::sharedInstance();
    dependencies.sessionGeneration = [] { return quint64(1); };
    const auto provider = IMAPAccountProvider::create("box1", dependencies);
    const auto pool = std::make_shared<Pool>();
    pool->sessions.insert("box1", session);
    configuration->setImapSessionManager(pool);

    // The indexed state the server's flags are compared with: a is unread and unstarred, b is read
    // and unstarred.
    const std::vector<Thread> threads {
        Thread(jsonObject(R"({"id": "t1", "account": "box1", "messages": [
            {"id": "a", "read": false, "starred": false, "imap": [{"folder": "INBOX", "uid": 1}]}]})")),
        Thread(jsonObject(R"({"id": "t2", "account": "box1", "messages": [
            {"id": "b", "read": true, "starred": false, "imap": [{"folder": "INBOX", "uid": 2}]}]})")),
    };
    // The pair is read, then starred. Both differ from the index for a, so t1 needs a commit,
    // while t2 matches and must give none.
    session->answerFlags("INBOX", 1, std::pair(true, true));
    session->answerFlags("INBOX", 2, std::pair(true, false)); // as indexed
    provider->clientAssist(threads);
    ASSERT_TRUE(drain(Queue::MailSync));
    ASSERT_TRUE(waitFor([&] { return !recorded().isEmpty(); }));
    // Drained once more after the first commit, so that an unwanted one for t2 has the chance to
    // arrive before the comparison.
    ASSERT_TRUE(drain(Queue::MailSync));
    EXPECT_EQ(recorded(), QStringList { R"(v2/threads/t1 repair=yes {"id":"a","read":true,"starred":true})" });

    // A reply after cleanup becomes no commit.
    session->answerFlags("INBOX", 2, std::pair(false, false), 1s);
    // The scripted reply now says unread where the index says read, so it would give a commit if
    // cleanup did not come first.
    provider->clientAssist({ threads[1] });
    // Puts the request in flight before cleanup, with its reply still a second away.
    ASSERT_TRUE(drain(Queue::MailSync));
    provider->cleanup();
    clock.advance(2s);
    ASSERT_TRUE(drain(Queue::MailSync));
    EXPECT_EQ(recorded().size(), 1);
    // Cleanup cancels the request itself; it does not merely ignore the reply.
    EXPECT_TRUE(session->cancellations().contains("cancel fetchFlags INBOX 2"));
    watch.dispose();
}

TEST_F(IMAPAccountProviderTest, WithoutASessionPassesEndAtOnceUntilTheAccountHasOne)
{
    MailProvider::Dependencies dependencies;
    dependencies.cache = &Cache::sharedInstance();
    dependencies.sessionGeneration = [] { return quint64(0); };
    const auto provider = IMAPAccountProvider::create("box1", dependencies);
    provider->start();
    provider->single();
    provider->single();
    EXPECT_FALSE(provider->isRunning());
    // Three attempts to run leave a single log entry.
    EXPECT_EQ(remote.logsWithMessage("Failed to fetch session").size(), 1u);
    EXPECT_EQ(provider->session(), nullptr);

    // A file already written is read from disk all the same.
    Attachment attachment;
    attachment.id = "2";
    attachment.name = "a.pdf";
    attachment.threadId = "t1";
    attachment.messageId = "m1";
    const QString path = attachment.expectedFilePath();
    // Opening a file for writing does not create its folders.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("on disk");
    // Closing flushes the bytes, so the fetch finds the whole file.
    file.close();
    // There is still no session here, so the content can only come from disk.
    const auto local = provider->fetch(attachment).blockingWait();
    ASSERT_EQ(local.values.size(), 1u);
    EXPECT_EQ(local.values[0], APIDownload::result("on disk"));

    // The account gets its session: the next fetch asks the pool again and
    // reads through it.
    session->answerFlags("INBOX", 3, std::nullopt);
    const auto pool = std::make_shared<Pool>();
    pool->sessions.insert("box1", session);
    configuration->setImapSessionManager(pool);
    const ThreadMessage summary(
        jsonObject(R"({"id": "m1", "imap": [{"folder": "INBOX", "uid": 3}]})"), "box1", "t1", std::nullopt);
    const auto result = provider->fetch(summary).blockingWait();
    EXPECT_TRUE(result.completed);
    // A place that is not confirmed is an ordinary answer: the stream completes with one value,
    // and that value is empty. The size is asserted first, as the next check indexes into the
    // list.
    ASSERT_EQ(result.values.size(), 1u);
    EXPECT_FALSE(result.values[0]); // not confirmed
    // With the place unconfirmed, no fetch of the message follows the flags request.
    EXPECT_EQ(session->calls(), QStringList { "fetchFlags INBOX 3" });
    EXPECT_EQ(provider->session(), session);
    provider->cleanup();
}

TEST(IMAPAccountProvider, MakesTheProviderOfEveryKindButGmailAndOffice365)
{
    const auto configuration = TestCoreConfiguration::configure();
    const struct {
        const char *type;
        bool imap;
    } cases[] = { { "imap", true }, { "icloud", true }, { "alias", true }, { "unknown", true }, { "google", false },
        { "microsoft", false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const Account account(jsonObject(
            (QByteArray(R"({"id": "box1", "email": "me@example.org", "type": ")") + c.type + R"("})").constData()));
        // The factory may return null for a kind. The cast then gives null too, which counts as
        // not IMAP, and the loop moves on before using the provider.
        const std::shared_ptr<MailProvider> made = MailProviderFactory::instance().make(account);
        EXPECT_EQ(bool(std::dynamic_pointer_cast<IMAPAccountProvider>(made)), c.imap);
        if (!made)
            continue;
        if (c.imap) {
            EXPECT_EQ(made->accountId(), "box1");
            EXPECT_EQ(made->providerName(), "imap");
        }
        made->cleanup();
    }
}
