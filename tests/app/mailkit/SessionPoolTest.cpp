// The pool of IMAP sessions following the user store: a step of the user's
// accounts and the store's event, then the entries the pool holds.
#include "mailkit/OSXIMAPSessionManager.h"

#include "Base/Network/Session.h"
#include "Configuration/CoreManager.h"
#include "IMAP/IMAPSessionManager.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include "support/Json.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/TestCoreConfiguration.h"

#include "imapkit/Session.h"

#include <gtest/gtest.h>

#include <QSettings>

using namespace orvanta;
using namespace orvanta::test;

namespace {

QByteArray imapAccount(const char *id, const char *password, qint64 port = 993)
{
    return QByteArray(R"({"id":")") + id + R"(","email":")" + id + R"(@example.org","type":"imap","status":"ok",)"
        + R"("imap":{"username":")" + id + R"(","password":")" + password + R"(","host":"imap.example.org","port":)"
        + QByteArray::number(port) + "}}";
}

QByteArray plainAccount(const char *id)
{
    return QByteArray(R"({"id":")") + id + R"(","email":")" + id + R"(@example.org","type":"google","status":"ok"})";
}

std::shared_ptr<User> userWith(const QList<QByteArray> &accounts)
{
    QByteArray json = R"({"id":"u1","email":"ann@example.org","accounts":[)";
    for (qsizetype i = 0; i < accounts.size(); ++i)
        json += (i ? "," : "") + accounts[i];
    return std::make_shared<User>(jsonObject(json + "]}"));
}

class SessionPool : public testing::Test {
protected:
    void SetUp() override
    {
        QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
        configuration = TestCoreConfiguration::configure();
    }
    // Makes the user current and has the store announce it as it does.
    void step(const std::shared_ptr<User> &user, UserStoreAction action)
    {
        Session::instance().setCurrentUser(user);
        UserStore::sharedInstance().emit(action);
    }
    // The pool hands out the core's interface; its own entries are bridge
    // sessions.
    static std::shared_ptr<OSXIMAPSession> bridgeSession(const OSXIMAPSessionManager &pool, const QString &id)
    {
        return std::dynamic_pointer_cast<OSXIMAPSession>(pool.session(id));
    }
    static QStringList idsOf(const OSXIMAPSessionManager &pool)
    {
        QStringList ids = pool.imapManagers().keys();
        ids.sort();
        return ids;
    }

    std::shared_ptr<TestCoreConfiguration> configuration;
};

} // namespace

TEST_F(SessionPool, FollowsTheUsersAccounts)
{
    OSXIMAPSessionManager pool(UserStore::sharedInstance());
    EXPECT_TRUE(pool.imapManagers().isEmpty()); // nobody signed in

    step(userWith({ imapAccount("a1", "one"), plainAccount("g1") }),
        UserStoreAction::user(Session::instance().currentUser()));
    EXPECT_EQ(idsOf(pool), QStringList({ "a1" }));
    const std::shared_ptr<OSXIMAPSession> a1 = bridgeSession(pool, "a1");
    ASSERT_TRUE(a1 && a1->session());
    const std::shared_ptr<imapkit::Session> firstKit = a1->session();
    EXPECT_EQ(firstKit->configuration().password, "one");
    EXPECT_EQ(firstKit->configuration().maximumConnections, 2u);
    EXPECT_FALSE(firstKit->configuration().allowsInvalidCertificate);
    EXPECT_EQ(pool.session("A1"), nullptr); // exact ids only

    // A new IMAP account gets a session; the unchanged one keeps its kit session.
    step(userWith({ imapAccount("a1", "one"), imapAccount("a3", "three") }),
        UserStoreAction(UserStoreAction::Case::accountAdded));
    EXPECT_EQ(idsOf(pool), QStringList({ "a1", "a3" }));
    EXPECT_EQ(pool.session("a1"), a1);
    EXPECT_EQ(a1->session(), firstKit);

    // Authorised again with a new password: the same session object, which a
    // provider may hold, takes a new kit session.
    step(userWith({ imapAccount("a1", "new-one"), imapAccount("a3", "three") }),
        UserStoreAction(UserStoreAction::Case::accountReauthorized));
    EXPECT_EQ(pool.session("a1"), a1);
    ASSERT_TRUE(a1->session());
    EXPECT_NE(a1->session(), firstKit);
    EXPECT_EQ(a1->session()->configuration().password, "new-one");

    // An account gone, another without IMAP settings: both lose their entry
    // and their kit session.
    const std::shared_ptr<OSXIMAPSession> a3 = bridgeSession(pool, "a3");
    step(userWith({ plainAccount("a1") }), UserStoreAction::user(Session::instance().currentUser()));
    EXPECT_TRUE(pool.imapManagers().isEmpty());
    EXPECT_EQ(a1->session(), nullptr);
    EXPECT_EQ(a3->session(), nullptr);

    step(userWith({ imapAccount("a1", "one") }), UserStoreAction::user(Session::instance().currentUser()));
    EXPECT_EQ(idsOf(pool), QStringList({ "a1" }));
    const std::shared_ptr<OSXIMAPSession> again = bridgeSession(pool, "a1");
    step(nullptr, UserStoreAction(UserStoreAction::Case::logout));
    EXPECT_TRUE(pool.imapManagers().isEmpty());
    EXPECT_EQ(again->session(), nullptr);
}

TEST_F(SessionPool, EventsThatSayNothingOfAccountsChangeNothing)
{
    step(userWith({ imapAccount("a1", "one") }), UserStoreAction::user(nullptr));
    OSXIMAPSessionManager pool(UserStore::sharedInstance());
    EXPECT_EQ(idsOf(pool), QStringList({ "a1" })); // filled from the current user at once
    Session::instance().setCurrentUser(userWith({}));
    UserStore::sharedInstance().emit(UserStoreAction(UserStoreAction::Case::userSynced));
    UserStore::sharedInstance().emit(UserStoreAction::needReauthentication(nullptr));
    EXPECT_EQ(idsOf(pool), QStringList({ "a1" }));
}

TEST_F(SessionPool, PortsOutsideTheRangeGetNoSession)
{
    // Logged by account, the port as given: a number beyond 32 bits must not
    // wrap into a valid port.
    ExpectLog big("orvanta.system", "account a2 has port 4294967396 outside 1-65535");
    ExpectLog zero("orvanta.system", "account a3 has port 0 outside 1-65535");
    step(userWith(
             { imapAccount("a1", "one", 143), imapAccount("a2", "two", 4294967396LL), imapAccount("a3", "three", 0) }),
        UserStoreAction::user(nullptr));
    OSXIMAPSessionManager pool(UserStore::sharedInstance());
    EXPECT_EQ(idsOf(pool), QStringList({ "a1" }));
    // Port 143 without ssl: STARTTLS, never clear text.
    EXPECT_EQ(bridgeSession(pool, "a1")->session()->configuration().connectionType, imapkit::ConnectionType::StartTLS);
    EXPECT_EQ(big.matched(), 1);
    EXPECT_EQ(zero.matched(), 1);
}

TEST_F(SessionPool, TheCoreReachesThePoolThroughItsConfiguration)
{
    step(userWith({ imapAccount("a1", "one"), plainAccount("a2") }), UserStoreAction::user(nullptr));
    const auto pool = std::make_shared<OSXIMAPSessionManager>(UserStore::sharedInstance());
    configuration->setImapSessionManager(pool);
    // What the IMAP provider of an account asks when it is made.
    const std::shared_ptr<IMAPSessionManager> seen = CoreManager::sharedConfiguration()->imapSessionManager();
    ASSERT_EQ(seen, pool);
    const std::shared_ptr<IMAPSession> session = seen->session("a1");
    ASSERT_TRUE(session);
    EXPECT_EQ(session, bridgeSession(*pool, "a1"));
    EXPECT_EQ(seen->session("a2"), nullptr);
    EXPECT_EQ(seen->imapManagers().keys(), QStringList { "a1" });
}
