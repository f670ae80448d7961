// The IMAP account's provider and its session: no pass fails over and over
// for want of one, and the pool is asked again until the account has one.
#include "Mail/IMAPAccountProvider.h"

#include "Base/Store/Cache.h"
#include "IMAP/IMAPSessionManager.h"
#include "Mail/MailProviderFactory.h"
#include "User/Account.h"

#include "support/Fixtures.h"
#include "support/RemoteLogCapture.h"
#include "support/ScriptedIMAPSession.h"
#include "support/TestCoreConfiguration.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Sessions are kept by account id in a plain hash, which the test can fill before handing the pool
// over. session() gives a null pointer for an id that is not there, because QHash::value() returns
// a default-made shared_ptr. refresh() does nothing, so a session appears only when the test
// inserts one.
struct Pool final : IMAPSessionManager {
    QHash<QString, std::shared_ptr<IMAPSession>> sessions;
    QHash<QString, std::shared_ptr<IMAPSession>> imapManagers() const override { return sessions; }
    void setImapManagers(QHash<QString, std::shared_ptr<IMAPSession>> managers) override { sessions = managers; }
    void refresh() override { }
    std::shared_ptr<IMAPSession> session(const QString &accountId) const override { return sessions.value(accountId); }
};

} // namespace

TEST(IMAPAccountProvider, WithoutASessionPassesEndAtOnceUntilTheAccountHasOne)
{
    const auto configuration = TestCoreConfiguration::configure();
    RemoteLogCapture remote;
    MailProvider::Dependencies dependencies;
    dependencies.cache = &Cache::sharedInstance();
    dependencies.sessionGeneration = [] { return quint64(0); };
    const auto provider = IMAPAccountProvider::create("box1", dependencies);
    provider->start();
    // start() and these two passes together may leave just one "Failed to fetch session" record: a
    // missing session is reported once, not once per pass. isRunning() being false shows that the
    // passes ended instead of waiting for a session.
    provider->single();
    provider->single();
    EXPECT_FALSE(provider->isRunning());
    EXPECT_EQ(remote.logsWithMessage("Failed to fetch session").size(), 1u);
    EXPECT_EQ(provider->session(), nullptr);

    // The account gets its session: the next fetch asks the pool again and
    // reads through it.
    const auto session = std::make_shared<ScriptedIMAPSession>();
    // The scripted answer for uid 3 holds no flags. fetch() turns that into a completed stream
    // with one empty value, so "nothing confirmed" stays distinct from an error.
    session->answerFlags("INBOX", 3, std::nullopt);
    const auto pool = std::make_shared<Pool>();
    pool->sessions.insert("box1", session);
    // The pool is installed after the provider was made and had already found no session, so the
    // fetch below succeeds only if the provider looks again instead of keeping its earlier null.
    configuration->setImapSessionManager(pool);
    const ThreadMessage summary(
        jsonObject(R"({"id": "m1", "imap": [{"folder": "INBOX", "uid": 3}]})"), "box1", "t1", std::nullopt);
    const auto result = provider->fetch(summary).blockingWait();
    EXPECT_TRUE(result.completed);
    ASSERT_EQ(result.values.size(), 1u);
    EXPECT_FALSE(result.values[0]); // not confirmed
    // The whole call list is compared, which also shows that the fetch asked for the flags once
    // and for nothing else.
    EXPECT_EQ(session->calls(), QStringList { "fetchFlags INBOX 3" });
    EXPECT_EQ(provider->session(), session);
    provider->cleanup();
}

TEST(IMAPAccountProvider, IsTheMakerOfTheIMAPKindOnceInstalled)
{
    const auto configuration = TestCoreConfiguration::configure();
    const Account account(jsonObject(R"({"id": "box1", "type": "imap", "email": "me@example.org"})"));
    // This check has to come before installMaker(), since the factory is one shared instance and
    // answers for the kind from then on.
    EXPECT_EQ(MailProviderFactory::instance().make(account), nullptr);
    IMAPAccountProvider::installMaker();
    const std::shared_ptr<MailProvider> made = MailProviderFactory::instance().make(account);
    ASSERT_TRUE(std::dynamic_pointer_cast<IMAPAccountProvider>(made));
    EXPECT_EQ(made->accountId(), "box1");
    EXPECT_EQ(made->providerName(), "imap");
    made->cleanup();
}
