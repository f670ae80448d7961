// The signed-in user's mailboxes at the service: adding each kind,
// re-authorising, changing and removing accounts and aliases, automatic
// replies.
#include "support/SignedInStoreFixture.h"

#include "Base/Network/Session.h"
#include "Base/Network/SessionHooks.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CacheClearType.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/EntityRegistry.h"
#include "User/Account.h"

#include "support/LogCapture.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

const char *const accountReply = R"({"id": "new1", "email": "new@example.com", "type": "imap"})";

const char *const userWithMailboxes = R"({"id": "u1", "accounts": [
    {"id": "g1", "email": "g@example.com", "type": "google"},
    {"id": "o1", "email": "o@example.com", "type": "microsoft"},
    {"id": "i1", "email": "i@example.com", "type": "imap"},
    {"id": "c1", "email": "c@example.com", "type": "icloud"},
    {"id": "al1", "email": "al@example.com", "type": "alias", "account": "g1"}]})";

// The entities that clearing the history names, for a process in which their
// subsystems have not registered them.
[[maybe_unused]] const bool entitiesRegistered = [] {
    const auto text = AttributeType::String;
    const std::pair<const char *, std::vector<AttributeDescription>> entities[] = {
        { "Thread", { { "id", text } } },
        { "Message", { { "accountId", text }, { "id", text } } },
        { "Activity", { { "id", text } } },
        { "MessageTemplate", { { "id", text }, { "teamId", text } } },
        { "Contact", { { "email", text }, { "type", text } } },
        { "ContactGroup", { { "id", text } } },
        { "Draft", { { "id", text }, { "needsResolve", AttributeType::Boolean } } },
    };
    for (const auto &[name, attributes] : entities) {
        if (!EntityRegistry::instance().entity(name))
            EntityRegistry::instance().add(EntityDescription(name, attributes));
    }
    return true;
}();

qint64 threadRows()
{
    return Cache::sharedInstance().count(Query { .entity = "Thread" });
}

void insertThread(const QString &id)
{
    ContextOrError created = CoreDataStackManager::sharedManager().createPrivateQueueContext();
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ManagedObjectContext>>(created));
    auto &context = *std::get<std::unique_ptr<ManagedObjectContext>>(created);
    context.insertNewObject("Thread").setValue("id", id);
    ASSERT_FALSE(context.save());
}

class AccountOperations : public SignedInStoreTest {
protected:
    UserStore &store = UserStore::sharedInstance();
};

const IMAP imapSettings(QStringLiteral("me"), QStringLiteral("imap-secret"), true, QStringLiteral("imap.example.com"),
    993, std::nullopt, false);
const SMTP smtpSettings(
    QStringLiteral("me"), QStringLiteral("smtp-secret"), true, false, QStringLiteral("smtp.example.com"), 465, false);

TEST_F(AccountOperations, AddAccountSendsEachKindAsTheServiceNamesIt)
{
    const struct {
        MailProviderType kind;
        const char *body; // besides "email" and "password"
    } cases[] = {
        { MailProviderType::icloud, R"({"type": "icloud"})" },
        { MailProviderType::gmail, R"({"type": "google"})" },
        { MailProviderType::outlook, R"({"type": "microsoft"})" },
        { MailProviderType::office365, R"({"type": "office365"})" },
        // Presets ignore server settings even when given.
        { MailProviderType::yahoo, R"({"type": "imap", "preset": "yahoo"})" },
        { MailProviderType::fastMail, R"({"type": "imap", "preset": "fastmail"})" },
    };
    LogCapture logs;
    for (const auto &c : cases) {
        SCOPED_TRACE(rawValue(c.kind).toStdString());
        service.expect("POST", "/service/v1/me/accounts").reply(200, accountReply);
        Outcome<std::shared_ptr<Account>> outcome;
        run(outcome, store.addAccount("me@example.com", "mailbox-secret", c.kind, imapSettings, smtpSettings));
        ASSERT_EQ(outcome.values().size(), 1u);
        EXPECT_EQ(outcome.values()[0]->id(), "new1");
        QJsonObject expected = jsonObject(c.body);
        expected.insert("email", "me@example.com");
        expected.insert("password", "mailbox-secret");
        EXPECT_EQ(service.requests().back().json.toObject(), expected);
        EXPECT_TRUE(service.verify());
    }

    // A plain IMAP mailbox carries both server settings.
    service.expect("POST", "/service/v1/me/accounts").reply(200, accountReply);
    Outcome<std::shared_ptr<Account>> imap;
    run(imap, store.addAccount("me@example.com", "mailbox-secret", MailProviderType::imap, imapSettings, smtpSettings));
    EXPECT_TRUE(imap.completed());
    const QJsonObject sent = service.requests().back().json.toObject();
    EXPECT_EQ(sent.value("type"), "imap");
    EXPECT_FALSE(sent.contains("preset"));
    EXPECT_EQ(sent.value("imap").toObject(), imapSettings.json());
    EXPECT_EQ(sent.value("smtp").toObject(), smtpSettings.json());

    // A refusal logs the request, never the credentials it carried.
    service.expect("POST", "/service/v1/me/accounts").reply(400, R"({"message": "wrong password"})");
    ExpectLog block(systemCategory, "Status Code: 400");
    Outcome<std::shared_ptr<Account>> refused;
    run(refused,
        store.addAccount("me@example.com", "mailbox-secret", MailProviderType::imap, imapSettings, smtpSettings));
    ASSERT_TRUE(refused.apiError());
    EXPECT_EQ(refused.apiError()->kind(), APIError::Case::badRequest);

    for (const char *secret : { "mailbox-secret", "imap-secret", "smtp-secret" })
        EXPECT_FALSE(logs.anyContains(secret)) << secret;
}

TEST_F(AccountOperations, AddImapAccountWithoutBothSettingsFailsWithoutARequest)
{
    const struct {
        const char *name;
        std::optional<IMAP> imap;
        std::optional<SMTP> smtp;
    } cases[] = {
        { "no smtp", imapSettings, std::nullopt },
        { "no imap", std::nullopt, smtpSettings },
        { "neither", std::nullopt, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome<std::shared_ptr<Account>> outcome;
        run(outcome, store.addAccount("me@example.com", "pw", MailProviderType::imap, c.imap, c.smtp));
        EXPECT_EQ(outcome.apiError(), APIError::clientError());
    }
    EXPECT_EQ(service.requestCount(), 0);
}

TEST_F(AccountOperations, OAuthCredentialsNameTheProviderIdByKind)
{
    const struct {
        MailProviderType kind;
        const char *extra;
    } cases[] = {
        { MailProviderType::gmail, R"({"type": "google", "googleId": "p-1"})" },
        { MailProviderType::outlook, R"({"type": "microsoft", "microsoftId": "p-1"})" },
        { MailProviderType::office365, R"({"type": "microsoft", "microsoftId": "p-1"})" },
        { MailProviderType::icloud, "{}" },
        { MailProviderType::imap, "{}" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(rawValue(c.kind).toStdString());
        service.expect("POST", "/service/v1/me/accounts").reply(200, accountReply);
        Outcome<std::shared_ptr<Account>> outcome;
        run(outcome, store.createAccountWithOAuthCredentials(c.kind, "p-1", "tok", "2024-06-01T10:00:00Z", "refresh"));
        ASSERT_EQ(outcome.values().size(), 1u);
        QJsonObject expected = jsonObject(c.extra);
        expected.insert("token", "tok");
        expected.insert("tokenExpires", "2024-06-01T10:00:00Z");
        expected.insert("refreshToken", "refresh");
        EXPECT_EQ(service.requests().back().json.toObject(), expected);
    }

    // A refusal is logged and passed on unchanged.
    service.expect("POST", "/service/v1/me/accounts").reply(404, "{}");
    ExpectLog block(systemCategory, "Status Code: 404");
    ExpectLog line(systemCategory, "Error Creating an additional account");
    Outcome<std::shared_ptr<Account>> refused;
    run(refused, store.createAccountWithOAuthCredentials(MailProviderType::gmail, "p", "t", "e", "r"));
    EXPECT_EQ(refused.apiError(), APIError::notFound());
}

TEST_F(AccountOperations, OAuthSignInStartIsToldToTheServiceAndItsFailureDropped)
{
    ServiceExpectation login = service.expect("GET", "/service/v1/me/accounts/login").reply(500, "{}");
    ExpectLog block(systemCategory, "Status Code: 500");
    store.addOAuthAccount(MailProviderType::fastMail);
    ASSERT_TRUE(service.waitForRequests(1));
    const HttpRequest request = service.requests()[0];
    EXPECT_EQ(request.queryItem("deviceType"), "mac");
    EXPECT_EQ(request.queryItem("accountType"), "fastmail");
    EXPECT_TRUE(waitFor([&] { return block.matched() > 0; }));
}

TEST_F(AccountOperations, GoogleLoginUrlNeedsAStringUrl)
{
    const struct {
        const char *reply;
        std::optional<QString> url;
    } cases[] = {
        { R"({"url": "https://accounts.example/login"})", "https://accounts.example/login" },
        { R"({"url": 5})", std::nullopt },
        { R"({"other": "x"})", std::nullopt },
        { R"(["https://accounts.example/login"])", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        ServiceExpectation route = service.expect("POST", "/service/v3/me/accounts/login");
        if (*c.reply)
            route.reply(200, c.reply);
        Outcome<QString> outcome;
        run(outcome, store.googleOauthLoginUrl());
        if (c.url) {
            EXPECT_EQ(outcome.values(), std::vector<QString>({ *c.url }));
        } else {
            EXPECT_TRUE(outcome.values().empty());
            EXPECT_EQ(outcome.apiError(), APIError::serverError());
        }
        EXPECT_TRUE(service.verify());
    }
}

TEST_F(AccountOperations, ReauthenticationPromptsAtOnceForPasswordMailboxesAndAliases)
{
    const std::shared_ptr<User> user = signIn(userWithMailboxes);
    UserStoreEvents events;
    for (const char *id : { "i1", "al1", "c1" })
        store.reauthenticateAccount(id);
    store.reauthenticateAccount("unknown");

    const std::vector<UserStoreAction> actions = events.actions();
    ASSERT_EQ(actions.size(), 3u);
    const char *const ids[] = { "i1", "al1", "c1" };
    for (size_t i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i].kind(), UserStoreAction::Case::promptAuthentication);
        EXPECT_EQ(actions[i].account(), user->accountForId(ids[i]));
        EXPECT_EQ(actions[i].url(), std::nullopt);
    }
    EXPECT_EQ(service.requestCount(), 0);

    Session::instance().setCurrentUser(nullptr);
    store.reauthenticateAccount("i1");
    EXPECT_EQ(events.actions().size(), 3u);
}

// The hook the service client calls with every mailbox a 403 names: the
// service re-authorises only its OAuth mailboxes; a password mailbox's refusal
// prompts nobody. An id among none of the mailboxes (an alias) goes on to
// reauthenticateAccount.
TEST_F(AccountOperations, ForbiddenMailboxesAreAskedAboutAgainByKind)
{
    enum class Asked { nothing, prompt, servicePage };
    using enum Asked;
    const struct {
        const char *id;
        bool signedIn;
        Asked outcome;
    } cases[] = {
        { "g1", true, servicePage },
        { "o1", true, servicePage },
        { "i1", true, nothing },
        { "c1", true, nothing },
        { "al1", true, prompt },
        { "someone-elses", true, nothing },
        { "g1", false, nothing },
    };
    const std::shared_ptr<User> user = signIn(userWithMailboxes);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.signedIn ? ", signed in" : ", signed out"));
        Session::instance().setCurrentUser(c.signedIn ? user : nullptr);
        UserStoreEvents events;
        if (c.outcome == servicePage) {
            service.expect("POST", QString("/service/v1/me/accounts/%1/reauthorize").arg(c.id))
                .reply(200, R"({"url": "https://auth.example/again"})");
        }
        SessionHooks::reauthenticateAccount(c.id);
        if (c.outcome == servicePage) {
            ASSERT_TRUE(events.waitForCount(1));
        }
        const std::vector<UserStoreAction> actions = events.actions();
        if (c.outcome == nothing) {
            EXPECT_TRUE(actions.empty());
        } else {
            ASSERT_EQ(actions.size(), 1u);
            EXPECT_EQ(actions[0].kind(), UserStoreAction::Case::promptAuthentication);
            EXPECT_EQ(actions[0].account(), user->accountForId(c.id));
            EXPECT_EQ(actions[0].url(),
                c.outcome == servicePage ? std::optional<QString>("https://auth.example/again") : std::nullopt);
        }
        EXPECT_TRUE(service.verify());
    }
}

TEST_F(AccountOperations, OAuthMailboxesAskTheServiceForTheirPage)
{
    const std::shared_ptr<User> user = signIn(userWithMailboxes);
    const struct {
        const char *id;
        int status;
        const char *reply;
        QJsonValue body; // what was posted
        std::optional<QString> url; // the prompt's URL; none: an error event
        std::optional<APIError> error;
    } cases[] = {
        { "g1", 200, R"({"url": "https://auth.example/g"})", QJsonValue::Undefined, "https://auth.example/g", {} },
        { "o1", 200, R"({"url": "https://auth.example/o"})", QJsonObject { { "deviceType", "mac" } },
            "https://auth.example/o", {} },
        { "g1", 200, R"({"url": 5})", QJsonValue::Undefined, {}, APIError::serverError() },
        { "g1", 404, "{}", QJsonValue::Undefined, {}, APIError::notFound() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.reply);
        UserStoreEvents events;
        service.expect("POST", QString("/service/v1/me/accounts/%1/reauthorize").arg(c.id)).reply(c.status, c.reply);
        std::optional<ExpectLog> block;
        if (c.status != 200)
            block.emplace(systemCategory, "Status Code: 404");
        store.reauthenticateAccount(c.id);
        ASSERT_TRUE(events.waitForCount(1));
        const UserStoreAction action = events.actions()[0];
        EXPECT_EQ(service.requests().back().json, c.body);
        if (c.url) {
            EXPECT_EQ(action.kind(), UserStoreAction::Case::promptAuthentication);
            EXPECT_EQ(action.account(), user->accountForId(c.id));
            EXPECT_EQ(action.url(), c.url);
        } else {
            ASSERT_EQ(action.kind(), UserStoreAction::Case::error);
            ASSERT_TRUE(action.errorValue()->is<APIError>());
            EXPECT_EQ(*action.errorValue()->as<APIError>(), *c.error);
        }
        EXPECT_TRUE(service.verify());
    }
}

TEST_F(AccountOperations, CreateUpdateAndAliasesSendTheRecordAndYieldTheServicesCopy)
{
    const std::shared_ptr<User> user = signIn(userWithMailboxes);
    const std::shared_ptr<Account> mailbox = user->accountForId("g1");
    service.allow("POST", trackPath).reply(200);

    // An id from the service stays one path segment.
    mailbox->setId("g/1");
    service.expect("PATCH", "/service/v1/me/accounts/g%2F1").reply(200, R"({"id": "g/1", "name": "Renamed"})");
    Outcome<std::shared_ptr<Account>> updated;
    run(updated, UserStore::sharedInstance().update(mailbox));
    ASSERT_EQ(updated.values().size(), 1u);
    EXPECT_NE(updated.values()[0], mailbox);
    EXPECT_EQ(updated.values()[0]->name(), "Renamed");
    EXPECT_EQ(service.requests().back().json.toObject(), mailbox->json());

    service.expect("POST", "/service/v1/me/accounts").reply(200, accountReply);
    Outcome<std::shared_ptr<Account>> created;
    run(created, UserStore::sharedInstance().create(mailbox));
    EXPECT_EQ(created.values().at(0)->id(), "new1");

    service.expect("POST", "/service/v1/me/accounts").reply(200, R"({"id": "al2", "type": "alias"})");
    Outcome<std::shared_ptr<Account>> alias;
    run(alias, UserStore::sharedInstance().addAlias("second@example.com", "Second", "<p>sig</p>", mailbox));
    // The usage event may arrive after the alias: look at the alias itself.
    const QJsonObject aliasBody = requestsTo("/service/v1/me/accounts").back().json.toObject();
    EXPECT_EQ(aliasBody.value("type"), "alias");
    EXPECT_EQ(aliasBody.value("email"), "second@example.com");
    EXPECT_EQ(aliasBody.value("name"), "Second");
    EXPECT_EQ(aliasBody.value("signature"), "<p>sig</p>");
    EXPECT_EQ(aliasBody.value("account"), "g/1");
    ASSERT_EQ(alias.values().size(), 1u);

    service.expect("PATCH", "/service/v1/me/accounts/al2").reply(200, R"({"id": "al2", "type": "alias"})");
    Outcome<std::shared_ptr<Account>> edited;
    run(edited, UserStore::sharedInstance().editAlias(alias.values()[0]));
    EXPECT_TRUE(edited.completed());

    // Adding and editing an alias are both recorded as an added alias.
    EXPECT_TRUE(waitFor([&] { return trackedNames().size() == 2; }));
    EXPECT_EQ(trackedNames(), QStringList({ "Alias Added", "Alias Added" }));
}

TEST_F(AccountOperations, FailuresAreLoggedAndPassedOn)
{
    const std::shared_ptr<User> user = signIn(userWithMailboxes);
    const std::shared_ptr<Account> mailbox = user->accountForId("g1");
    const struct {
        const char *line;
        std::function<Observable<std::shared_ptr<Account>>()> call;
    } cases[] = {
        { "Error creating account", [&] { return UserStore::sharedInstance().create(mailbox); } },
        { "Error updating account", [&] { return UserStore::sharedInstance().update(mailbox); } },
        { "Error adding alias x@example.com to account g@example.com",
            [&] {
                return UserStore::sharedInstance().addAlias("x@example.com", std::nullopt, std::nullopt, mailbox);
            } },
        { "Error editing alias al@example.com",
            [&] { return UserStore::sharedInstance().editAlias(user->accountForId("al1")); } },
    };
    service.allow("POST", "/service/v1/me/accounts").reply(400, R"({"message": "no"})");
    service.allow("PATCH", "/service/v1/me/accounts/*").reply(400, R"({"message": "no"})");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        ExpectLog block(systemCategory, "Status Code: 400");
        ExpectLog line(systemCategory, c.line);
        Outcome<std::shared_ptr<Account>> outcome;
        run(outcome, c.call());
        ASSERT_TRUE(outcome.apiError());
        EXPECT_EQ(outcome.apiError()->kind(), APIError::Case::badRequest);
    }
    EXPECT_TRUE(trackedNames().isEmpty());
}

TEST_F(AccountOperations, DeleteClearsTheLocalHistoryOnlyOnceTheServiceAgreed)
{
    const std::shared_ptr<User> user = signIn(userWithMailboxes);
    KeyValueStore &values = KeyValueStore::sharedInstance();
    ASSERT_TRUE(values.save("apiSyncHistory-history", "checkpoint"));
    insertThread("t1");
    ASSERT_EQ(threadRows(), 1);

    service.expect("DELETE", "/service/v1/me/accounts/i1").reply(404, "{}");
    {
        ExpectLog block(systemCategory, "Status Code: 404");
        ExpectLog line(systemCategory, "Error deleting account");
        Outcome<Empty> refused;
        run(refused, UserStore::sharedInstance().delete_(user->accountForId("i1")));
        EXPECT_EQ(refused.apiError(), APIError::notFound());
    }
    EXPECT_EQ(values.get("apiSyncHistory-history"), "checkpoint");
    EXPECT_EQ(threadRows(), 1);
    EXPECT_TRUE(configuration->syncCalls().empty());

    service.expect("DELETE", "/service/v1/me/accounts/i1").reply(200);
    Outcome<Empty> deleted;
    deleted.subscribe(UserStore::sharedInstance().delete_(user->accountForId("i1")).map([&](const Empty &) {
        // Cleared before the stream yields.
        EXPECT_EQ(values.get("apiSyncHistory-history"), std::nullopt);
        EXPECT_EQ(threadRows(), 0);
        EXPECT_EQ(configuration->syncCalls(), std::vector<bool>({ false }));
        return Empty {};
    }));
    ASSERT_TRUE(deleted.waitForEnd());
    EXPECT_EQ(deleted.values().size(), 1u);
    EXPECT_TRUE(deleted.completed());
}

TEST_F(AccountOperations, AutoReplyIsSentAndARefusalPutsThePreviousOneBack)
{
    const std::shared_ptr<User> user = signIn(R"({"id": "u1", "accounts": [{"id": "i1", "type": "imap",
        "autoReply": {"enabled": true, "body": "<p>Away</p>"}}]})");
    const std::shared_ptr<Account> account = user->accountForId("i1");

    service.expect("PATCH", "/service/v1/me/accounts/i1").reply(200, R"({"id": "i1"})");
    Outcome<std::shared_ptr<Account>> off;
    run(off, UserStore::sharedInstance().setAutoReply(account, false, ""));
    EXPECT_TRUE(off.completed());
    EXPECT_EQ(service.requests().back().json.toObject().value("autoReply").toObject(),
        QJsonObject({ { "enabled", false }, { "body", "" } }));
    EXPECT_EQ(account->autoReply(), AutoReply(jsonObject(R"({"enabled": false, "body": ""})")));

    // The caller's account shows the new reply at once, and the old one
    // again once the service refused it.
    ServiceExpectation refusal = service.expect("PATCH", "/service/v1/me/accounts/i1").reply(500, "{}").held();
    ExpectLog block(systemCategory, "Status Code: 500");
    ExpectLog line(systemCategory, "Error updating account");
    Outcome<std::shared_ptr<Account>> on;
    on.subscribe(UserStore::sharedInstance().setAutoReply(account, true, "<p>Back Monday</p>"));
    ASSERT_TRUE(service.waitForRequests(2));
    EXPECT_EQ(account->autoReply(), AutoReply(jsonObject(R"({"enabled": true, "body": "<p>Back Monday</p>"})")));
    refusal.release();
    ASSERT_TRUE(on.waitForEnd());
    EXPECT_EQ(on.apiError(), APIError::serverError());
    EXPECT_EQ(account->autoReply(), AutoReply(jsonObject(R"({"enabled": false, "body": ""})")));
}

} // namespace
