// Provider access tokens kept in the keychain for their time to live, and
// Gmail labels translated to and from lists through the expiring key-value
// records.
#include "support/SignedInStoreFixture.h"

#include "Base/Network/API.h"
#include "Base/Network/Session.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/SQLiteStore.h"
#include "User/Account.h"
#include "User/List.h"

#include "support/FileContexts.h"
#include "support/LogCapture.h"

#include <QTemporaryDir>
#include <QThread>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// A record kept as its JSON object.
struct JsonRecord {
    // Exercises the user store's token and label calls against a service double and a clock moved
    // by hand. A test queues replies, runs the returned stream to its end in an Outcome, and asks
    // again before and after a record's lifetime; whether a second request goes out shows whether
    // the first answer was kept. The fixture's accounts and its one list set the scene, since an
    // answer naming a list the user lacks first refreshes the user. The last test gives a second
    // store its own file and reads the stored list through JsonRecord, which exposes the raw JSON.
    explicit JsonRecord(const QJsonObject &json)
        : object(json)
    {
    }
    QJsonObject json() const { return object; }
    QJsonObject object;
};

class TokensAndLabels : public SignedInStoreTest {
protected:
    void SetUp() override
    {
        SignedInStoreTest::SetUp();
        // list1 is the one list this user holds. Tests that answer with it see no refresh of the
        // user, while list2 and list3 are new and cause one.
        user = signIn(R"({"id": "u1", "lists": [{"id": "list1", "name": "Clients"}], "accounts": [
            {"id": "a1", "email": "a@example.com", "type": "google"},
            {"id": "a2", "email": "b@example.com", "type": "google"}]})");
        a1 = user->accountForId("a1");
        a2 = user->accountForId("a2");
    }

    // Asks for the token and returns what the stream yielded ("" for none).
    QString token(const QString &accountId)
    {
        // A stream that fails before yielding gives the same empty string as one that yields
        // nothing, so tests of errors use an Outcome of their own instead.
        Outcome<QString> outcome;
        run(outcome, store.fetchToken(accountId));
        return outcome.values().empty() ? QString() : outcome.values()[0];
    }

    // The process-wide store keeps its tokens in KeyValueStore::sharedInstance(), which is why
    // tests can look there directly.
    UserStore &store = UserStore::sharedInstance();
    std::shared_ptr<User> user;
    std::shared_ptr<Account> a1;
    std::shared_ptr<Account> a2;
};

TEST_F(TokensAndLabels, TokenIsKeptInTheKeychainForItsTimeToLive)
{
    // A ttl counts when it is a whole JSON number. The text "3600" and the fraction 3600.5 are
    // treated like a missing ttl: the token is still yielded, but not kept for later calls.
    const struct {
        const char *reply;
        double keptFor; // seconds; 0: not kept past this answer
    } cases[] = {
        { R"({"token": "tok-ttl", "ttl": 3600})", 3600 },
        { R"({"token": "tok-none"})", 0 },
        { R"({"token": "tok-text", "ttl": "3600"})", 0 },
        { R"({"token": "tok-fraction", "ttl": 3600.5})", 0 },
    };
    LogCapture logs;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        const QString expected = jsonObject(c.reply).value("token").toString();
        service.expect("POST", "/service/v1/me/accounts/a1/token").reply(200, c.reply);
        EXPECT_EQ(token("a1"), expected);
        EXPECT_TRUE(service.verify());
        if (c.keptFor > 0) {
            EXPECT_EQ(KeyValueStore::sharedInstance().getKeychain("accountToken-a1"), expected);
            // With a ttl of 3600 the second call comes at 3599 seconds and is served from the
            // keychain. The further 2 seconds make 3601, past the end, so the next call needs a
            // request.
            clock.advance(c.keptFor - 1);
            EXPECT_EQ(token("a1"), expected); // no request: the double would refuse it
            clock.advance(2);
        } else {
            // Kept until the moment of the answer: any later call asks again.
            clock.advance(0.001);
        }
        // Expired or never kept: the service is asked again.
        service.expect("POST", "/service/v1/me/accounts/a1/token").reply(200, R"({"token": "again"})");
        EXPECT_EQ(token("a1"), "again");
        EXPECT_TRUE(service.verify());
        // The reply "again" has no ttl, so after this step nothing of it is left and the next case
        // starts with a request of its own.
        clock.advance(1);
    }
    // The tokens in the table share the prefix "tok-", so one search covers them. The capture was
    // set up before the loop and has seen every case.
    EXPECT_FALSE(logs.anyContains("tok-"));
}

TEST_F(TokensAndLabels, ClearedTokenIsAskedForAgainAndAccountsAreApart)
{
    // Each account gets one reply for now. The second call for a1 must therefore come from the
    // keychain, and still give "one" after a2's token was stored.
    service.expect("POST", "/service/v1/me/accounts/a1/token").reply(200, R"({"token": "one", "ttl": 3600})");
    service.expect("POST", "/service/v1/me/accounts/a2/token").reply(200, R"({"token": "two", "ttl": 3600})");
    EXPECT_EQ(token("a1"), "one");
    EXPECT_EQ(token("a2"), "two");
    EXPECT_EQ(token("a1"), "one");

    store.clearToken(*a1);
    EXPECT_EQ(KeyValueStore::sharedInstance().getKeychain("accountToken-a1", true), std::nullopt);
    // Only a1 has a new reply queued: a2 must still be served from its own keychain entry,
    // untouched by the clearing.
    service.expect("POST", "/service/v1/me/accounts/a1/token").reply(200, R"({"token": "three", "ttl": 3600})");
    EXPECT_EQ(token("a1"), "three");
    EXPECT_EQ(token("a2"), "two");
}

TEST_F(TokensAndLabels, MalformedTokenRepliesFailWithTheirTexts)
{
    // Two texts tell two failures apart. A body that is no JSON object, such as nothing or the
    // array ["tok"], gives the first; an object whose token is missing or not a string, such as
    // 12, gives the second.
    const struct {
        const char *reply;
        const char *message;
    } cases[] = {
        { "", "token: no json response when fetching token" },
        { R"(["tok"])", "token: no json response when fetching token" },
        { R"({"ttl": 60})", "token: no token provided in json response when fetching token" },
        { R"({"token": 12})", "token: no token provided in json response when fetching token" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        ServiceExpectation route = service.expect("POST", "/service/v1/me/accounts/a1/token");
        // The empty row sets no reply and relies on the double's default answer, which has to
        // count as no JSON.
        if (*c.reply)
            route.reply(200, c.reply);
        Outcome<QString> outcome;
        run(outcome, store.fetchToken("a1"));
        EXPECT_EQ(outcome.apiError(), APIError::edgeCase(c.message));
        // A failed reply must leave no keychain entry; otherwise the next case would be answered
        // without using its route.
        EXPECT_EQ(KeyValueStore::sharedInstance().getKeychain("accountToken-a1", true), std::nullopt);
    }
}

TEST_F(TokensAndLabels, ReadLaterLabelIsKeptForADayEvenWhenEmpty)
{
    // One reply serves both rounds, so the second must come from the record. An empty label id is
    // a valid answer here and is kept, unlike the empty answer of fetchGmailLabelId.
    service.expect("POST", "/service/v1/me/accounts/a1/readLaterGoogle").reply(200, R"({"labelId": ""})");
    for (int i = 0; i < 2; ++i) {
        Outcome<QString> outcome;
        run(outcome, store.readLaterLabel(*a1));
        EXPECT_EQ(outcome.values(), std::vector<QString>({ "" }));
    }
    EXPECT_TRUE(service.verify());

    // One second past the day, at 86401 seconds, the kept empty label no longer answers. The new
    // reply has a number as labelId, which fails the stream rather than being turned into text.
    clock.advance(24 * 3600 + 1);
    service.expect("POST", "/service/v1/me/accounts/a1/readLaterGoogle").reply(200, R"({"labelId": 7})");
    Outcome<QString> malformed;
    run(malformed, store.readLaterLabel(*a1));
    EXPECT_EQ(malformed.apiError(), APIError::serverError());
}

TEST_F(TokensAndLabels, LabelOfAListIsKeptTwentyToTwentySixHoursOnTheSyncQueue)
{
    // The slash in the id has to reach the service as %2F; unescaped, it would split the id into
    // two path segments.
    const auto list = std::make_shared<List>(jsonObject(R"({"id": "list/1", "name": "Clients"})"));
    // An empty answer is kept nowhere.
    service.expect("POST", "/service/v1/me/lists/list%2F1/google").times(2).reply(200, R"({"labelId": ""})");
    for (int i = 0; i < 2; ++i) {
        Outcome<QString> outcome;
        run(outcome, store.fetchGmailLabelId(*a1, *list));
        EXPECT_EQ(outcome.values(), std::vector<QString>({ "" }));
        // The value must arrive on another thread than the test's own, so subscribers cannot
        // assume they are called back where they subscribed.
        EXPECT_NE(outcome.thread(), QThread::currentThread());
    }
    // The list is named by the path, so the body carries the account alone.
    EXPECT_EQ(service.requests().back().json.toObject(), QJsonObject({ { "account", "a1" } }));
    EXPECT_TRUE(service.verify());

    // The widest draw: 26 hours.
    random.push(6);
    service.expect("POST", "/service/v1/me/lists/list%2F1/google").reply(200, R"({"labelId": "Label_9"})");
    Outcome<QString> fetched;
    run(fetched, store.fetchGmailLabelId(*a1, *list));
    EXPECT_EQ(fetched.values(), std::vector<QString>({ "Label_9" }));
    // The bound is exclusive: a draw below 7 gives 0 to 6 hours, added to a base of 20. The 6
    // pushed above makes 20 + 6 = 26 hours.
    EXPECT_EQ(random.bounds().back(), 7u);

    // 26 hours are 93600 seconds. The label is still served at 93599, and the 2 seconds added
    // below reach 93601, when the service is asked again.
    clock.advance(26 * 3600 - 1);
    Outcome<QString> kept;
    run(kept, store.fetchGmailLabelId(*a1, *list));
    EXPECT_EQ(kept.values(), std::vector<QString>({ "Label_9" }));
    EXPECT_TRUE(service.verify());

    clock.advance(2);
    // An object without labelId is a server error, not an empty label, even though the list had a
    // good label before.
    service.expect("POST", "/service/v1/me/lists/list%2F1/google").reply(200, R"({"other": 1})");
    Outcome<QString> expired;
    run(expired, store.fetchGmailLabelId(*a1, *list));
    EXPECT_EQ(expired.apiError(), APIError::serverError());
}

TEST_F(TokensAndLabels, ListOfALabelTheUserHoldsIsKeptPerAccountAndLabel)
{
    // Three replies in total have to serve six asks: two for a1's labels and one for a2. A key
    // lacking the account or the label would mix up the entries and leave a reply unused.
    service.expect("POST", "/service/v1/me/accounts/a1/list")
        .times(2)
        .reply(200, R"({"id": "list1", "name": "Clients"})");
    service.expect("POST", "/service/v1/me/accounts/a2/list").reply(200, R"({"id": "list1", "name": "Clients"})");
    const std::pair<std::shared_ptr<Account>, const char *> asks[] = {
        { a1, "Label_1" }, { a1, "Label_2" }, { a2, "Label_1" }, // three keys
        { a1, "Label_1" }, { a1, "Label_2" }, { a2, "Label_1" }, // all kept
    };
    for (const auto &[account, label] : asks) {
        Outcome<std::shared_ptr<List>> outcome;
        run(outcome, store.fetchListFromGmailLabel(*account, label));
        ASSERT_EQ(outcome.values().size(), 1u);
        EXPECT_EQ(outcome.values()[0]->id(), "list1");
        EXPECT_EQ(outcome.values()[0]->name(), "Clients");
    }
    // Index 1 is a1's second request, the one for Label_2; the repeated asks further down the
    // table add none.
    EXPECT_EQ(requestsTo("/service/v1/me/accounts/a1/list")[1].json.toObject(),
        QJsonObject({ { "googleLabelId", "Label_2" } }));
    // The user already holds list1, so no refresh is needed. requestsTo matches the whole path
    // here, or the list requests below /me would count too.
    EXPECT_TRUE(requestsTo("/service/v1/me").empty());
    EXPECT_TRUE(service.verify());
}

TEST_F(TokensAndLabels, LabelWithoutAListYieldsAnEmptyListAndKeepsNothing)
{
    // A 400 means that the label has no list and is not an error to the subscriber. Two replies
    // are queued because the empty list is not kept, so the second round asks again.
    service.expect("POST", "/service/v1/me/accounts/a1/list").times(2).reply(400, R"({"message": "none"})");
    ExpectLog block(systemCategory, "Status Code: 400");
    for (int i = 0; i < 2; ++i) {
        Outcome<std::shared_ptr<List>> outcome;
        run(outcome, store.fetchListFromGmailLabel(*a1, "Label_1"));
        ASSERT_EQ(outcome.values().size(), 1u);
        EXPECT_TRUE(outcome.values()[0]->id().isEmpty());
        EXPECT_TRUE(outcome.values()[0]->name().isEmpty());
    }
    // The empty list is not among the user's lists either, yet it must not set off a refresh.
    EXPECT_TRUE(requestsTo("/service/v1/me").empty());

    // Other failures fail the stream.
    service.expect("POST", "/service/v1/me/accounts/a1/list").reply(404, "{}");
    ExpectLog notFound(systemCategory, "Status Code: 404");
    Outcome<std::shared_ptr<List>> failed;
    run(failed, store.fetchListFromGmailLabel(*a1, "Label_1"));
    EXPECT_EQ(failed.apiError(), APIError::notFound());
}

TEST_F(TokensAndLabels, NewListRefreshesTheUserBeforeItIsYieldedAndKept)
{
    allowRefreshFollowUps();
    // Holding this reply back stops the flow between the list's answer and the refreshed user, so
    // the test can see that nothing is yielded in between.
    ServiceExpectation me = service.expect("GET", "/service/v1/me")
                                .reply(200, R"({"id": "u1", "lists": [{"id": "list1"}, {"id": "list2"}]})")
                                .held();
    service.expect("POST", "/service/v1/me/accounts/a1/list").reply(200, R"({"id": "list2", "name": "New"})");
    Outcome<std::shared_ptr<List>> outcome;
    // The stream is subscribed to and not run to its end, because it cannot end before the held
    // reply is released further down.
    outcome.subscribe(store.fetchListFromGmailLabel(*a1, "Label_new"));
    // The two requests are the list's POST and then the user's GET. Without this wait the check
    // that the stream has not ended would also pass before anything was sent.
    ASSERT_TRUE(service.waitForRequests(2));
    EXPECT_FALSE(outcome.ended());
    EXPECT_EQ(service.requests()[1].queryItem("deviceType"), "mac");
    me.release();
    ASSERT_TRUE(outcome.waitForEnd());
    ASSERT_EQ(outcome.values().size(), 1u);
    EXPECT_EQ(outcome.values()[0]->id(), "list2");
    // The user had one list at sign-in. Two here show that the refreshed user was already in place
    // when the list was yielded.
    EXPECT_EQ(UserStore::sharedInstance().currentUser()->lists().size(), 2);

    // Kept now: no request, no refresh.
    Outcome<std::shared_ptr<List>> kept;
    run(kept, store.fetchListFromGmailLabel(*a1, "Label_new"));
    EXPECT_EQ(kept.values().at(0)->name(), "New");
    EXPECT_TRUE(service.verify());
    // The refresh fetched the onboarding flags behind it.
    EXPECT_TRUE(waitFor([] { return UserStore::onboarding().has_value(); }));
}

TEST_F(TokensAndLabels, FailedRefreshFailsTheListAndKeepsNothing)
{
    service.expect("GET", "/service/v1/me").reply(404, "{}");
    // Two replies for three calls: the failed refresh keeps nothing, so the signed-out call asks
    // again, and the last call is served from the record that one left.
    service.expect("POST", "/service/v1/me/accounts/a1/list").times(2).reply(200, R"({"id": "list3", "name": "X"})");
    {
        // The inner scope ends the expected 404 with the failing call. The signed-out calls below
        // make no refresh and so have no such failure.
        ExpectLog block(systemCategory, "Status Code: 404");
        Outcome<std::shared_ptr<List>> outcome;
        run(outcome, store.fetchListFromGmailLabel(*a1, "Label_3"));
        EXPECT_EQ(outcome.apiError(), APIError::notFound());
    }

    // Nobody signed in: the list is kept without a refresh.
    Session::instance().setCurrentUser(nullptr);
    Outcome<std::shared_ptr<List>> signedOut;
    run(signedOut, store.fetchListFromGmailLabel(*a1, "Label_3"));
    EXPECT_EQ(signedOut.values().at(0)->id(), "list3");
    Outcome<std::shared_ptr<List>> kept;
    run(kept, store.fetchListFromGmailLabel(*a1, "Label_3"));
    EXPECT_EQ(kept.values().at(0)->id(), "list3");
    EXPECT_TRUE(service.verify());
}

// A session store over a store file of its own reads and writes its records
// there, never in the process's key-value store.
TEST_F(TokensAndLabels, StoreOverItsOwnFileKeepsItsRecordsThereAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Copies of this cache are used again at the end to open fresh key-value stores over the same
    // file.
    const Cache own(std::make_shared<FileContexts>(dir.filePath("own.sqlite")));
    const auto separate = std::make_unique<UserStore>(API::create(), own);
    const auto list = std::make_shared<List>(jsonObject(R"({"id": "list1", "name": "Clients"})"));
    // The keys join the account id with the list id or the Gmail label. They are spelled out here
    // because the test looks the records up without going through the store.
    const QString readLaterKey = "accountGoogleReadLaterLabelIda2";
    const QString labelKey = "gmailIdForAccounta2Listlist1";
    const QString listKey = "gmailIdForAccounta2GmailLabelLabel_own";

    // What only the process's store holds is not the separate store's.
    KeyValueStore::sharedInstance().save(readLaterKey, QStringLiteral("shared-label"));
    // Were the separate store to look in the process's records, it would yield "shared-label" and
    // this reply would stay unused.
    service.expect("POST", "/service/v1/me/accounts/a2/readLaterGoogle").reply(200, R"({"labelId": "Label_later"})");
    service.expect("POST", "/service/v1/me/lists/list1/google").reply(200, R"({"labelId": "Label_9"})");
    // list1 is among the signed-in user's lists, so this answer needs no refresh and no GET is
    // queued.
    service.expect("POST", "/service/v1/me/accounts/a2/list").reply(200, R"({"id": "list1", "name": "Clients"})");
    for (int i = 0; i < 2; ++i) { // the second round is served from the store's own records
        SCOPED_TRACE(i);
        Outcome<QString> later;
        run(later, separate->readLaterLabel(*a2));
        EXPECT_EQ(later.values(), std::vector<QString>({ "Label_later" }));
        Outcome<QString> label;
        run(label, separate->fetchGmailLabelId(*a2, *list));
        EXPECT_EQ(label.values(), std::vector<QString>({ "Label_9" }));
        Outcome<std::shared_ptr<List>> listed;
        run(listed, separate->fetchListFromGmailLabel(*a2, "Label_own"));
        ASSERT_EQ(listed.values().size(), 1u);
        EXPECT_EQ(listed.values()[0]->id(), "list1");
    }
    EXPECT_TRUE(service.verify());

    // Fresh instances read the files, not anybody's memory.
    KeyValueStore ownFile(own);
    EXPECT_EQ(ownFile.get(readLaterKey), "Label_later");
    EXPECT_EQ(ownFile.get(labelKey), "Label_9");
    // The list is stored as a JSON object. The check for presence comes first because the next
    // line dereferences the result.
    ASSERT_TRUE(ownFile.get<JsonRecord>(listKey));
    EXPECT_EQ(ownFile.get<JsonRecord>(listKey)->object.value("id"), "list1");
    KeyValueStore processFile(Cache::sharedInstance());
    EXPECT_EQ(processFile.get(readLaterKey), "shared-label");
    EXPECT_EQ(processFile.get(labelKey), std::nullopt);
    EXPECT_FALSE(processFile.get<JsonRecord>(listKey));

    // Ending the session empties the store's own records alone.
    separate->clear();
    // Again a new instance over the same file, so the check shows that clear() emptied the stored
    // records and not just what the separate store held in memory.
    EXPECT_EQ(KeyValueStore(own).get(readLaterKey), std::nullopt);
    EXPECT_EQ(KeyValueStore(Cache::sharedInstance()).get(readLaterKey), "shared-label");
}

} // namespace
