// The user record: its JSON both ways, equality, and the lookups the library
// makes on the signed-in user.
#include "support/SignIn.h"

#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include "Base/Store/PredicateNode.h"
#include "Configuration/CoreManager.h"
#include "User/Account.h"
#include "User/Device.h"
#include "User/List.h"
#include "User/Preferences.h"
#include "User/Team.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSettings>

#include <functional>

using namespace orvanta;
using orvanta::test::jsonObject;
using orvanta::test::signIn;
using orvanta::test::utc;

namespace {

// Builds users from service JSON and checks what they hold, what they write back and what the
// account lookups answer. Reading sorts accounts into mailboxes and aliases, and much of the rest
// depends on that split: teams, sync state, the default sender and the account predicates. Tests
// of the static calls sign a user in first, since these work on the current user, while the others
// use a local User. The clock is fixed at this moment, which is therefore the updated date of a
// user whose JSON gives none.
const QDateTime userStart = utc(2024, 1, 1, 0, 0, 0);

// The alias sits between the two mailboxes so that reordering shows, and the default account names
// that alias. box1 has been synchronised and box2 has not. The two passwords are distinct strings
// so that the debug output can be searched for both.
const char *const fullUser = R"({
    "id": "u1", "firstName": "Jane", "lastName": "Roe", "organization": "Example & Co.", "position": "Head of Sales",
    "email": "jane@example.com", "password": "service-pw", "phone": "+1 555 123", "photoUrl": "https://p.example/u1",
    "updated": "2023-02-03T04:05:06.007Z",
    "accounts": [
        {"id": "box1", "type": "google", "email": "jane@example.com", "team": "team-9",
         "mailSynced": "2023-01-01T00:00:00.000Z"},
        {"id": "al1", "type": "alias", "account": "box1", "email": "sales@example.com", "team": "team-alias"},
        {"id": "box2", "type": "imap", "email": "jane@imap.example",
         "imap": {"username": "jane", "password": "imap-pw", "ssl": true, "host": "imap.example", "port": 993,
                  "idle": true, "insecureSsl": false}}
    ],
    "socialMedia": [{"id": "jroe", "network": "twitter"}],
    "lists": [{"id": "l1", "name": "Work", "hide": false, "created": "2022-01-01T00:00:00.000Z",
               "updated": "2022-01-02T00:00:00.000Z", "status": "ok"}],
    "preferences": {"defaultAccount": "al1", "dockCount": "unread"},
    "devices": [{"id": "d1", "deviceId": "device-1", "type": "desktop", "platform": "osx"}]
})";

// The order is kept, so comparing the result with a QStringList checks the sequence of the
// accounts as well as their ids.
QStringList idsOf(const QList<std::shared_ptr<Account>> &accounts)
{
    QStringList ids;
    for (const std::shared_ptr<Account> &account : accounts)
        ids.append(account->id());
    return ids;
}

// The account ids a predicate of "accountId == %@" comparisons ORed together
// matches, in order.
QStringList matchedIds(const Predicate &predicate)
{
    QStringList ids;
    const PredicateNode *root = predicate.root();
    // ASSERT_TRUE cannot be used in a function that returns a value, so the null check that
    // protects the dereference below is written out.
    EXPECT_TRUE(root);
    if (!root)
        return ids;
    // The root is an Or even for a single account, which then is its one child. An Or without
    // children gives an empty list and stands for a predicate that matches nothing.
    EXPECT_EQ(root->kind, PredicateNode::Kind::Or);
    for (const auto &child : root->children) {
        EXPECT_EQ(child->kind, PredicateNode::Kind::Comparison);
        EXPECT_EQ(child->key, "accountId");
        EXPECT_EQ(child->op, PredicateNode::Operator::Equal);
        ids.append(child->value.toString());
    }
    return ids;
}

} // namespace

class UserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Time stands still for the whole test, so dates taken from the clock can be compared
        // exactly.
        orvanta::test::VirtualClock::install(userStart);
        orvanta::test::TestCoreConfiguration::configure();
    }
};

TEST_F(UserTest, ReadsEveryKeyOfTheServiceForm)
{
    const User user(jsonObject(fullUser));
    EXPECT_EQ(user.id(), "u1");
    EXPECT_EQ(user.firstName(), "Jane");
    EXPECT_EQ(user.lastName(), "Roe");
    EXPECT_EQ(user.organization(), "Example & Co.");
    EXPECT_EQ(user.position(), "Head of Sales");
    EXPECT_EQ(user.email(), "jane@example.com");
    EXPECT_EQ(user.password(), "service-pw");
    EXPECT_EQ(user.phone(), "+1 555 123");
    EXPECT_EQ(user.photoUrl(), "https://p.example/u1");
    // The last argument is milliseconds: the fraction .007 must survive parsing.
    EXPECT_EQ(user.updatedDate(), utc(2023, 2, 3, 4, 5, 6, 7));
    // The JSON order is box1, al1, box2. Aliases are taken out into their own list, and
    // allAccounts puts them after the mailboxes.
    EXPECT_EQ(idsOf(user.accounts()), QStringList({ "box1", "box2" }));
    EXPECT_EQ(idsOf(user.aliases()), QStringList({ "al1" }));
    EXPECT_EQ(idsOf(user.allAccounts()), QStringList({ "box1", "box2", "al1" }));
    ASSERT_EQ(user.socialMedia().size(), 1);
    EXPECT_EQ(user.socialMedia()[0].network, SocialMediaNetwork::twitter);
    ASSERT_EQ(user.lists().size(), 1);
    EXPECT_EQ(user.lists()[0]->name(), "Work");
    ASSERT_TRUE(user.preferences());
    EXPECT_EQ(user.preferences()->settings().dockCount, DockCount::unread);
    // Resolved against this user's own accounts, aliases included.
    EXPECT_EQ(user.preferences()->settings().defaultAccount, user.accountForId("al1"));
    ASSERT_EQ(user.devices().size(), 1);
    EXPECT_EQ(user.devices()[0]->id, "d1");
    // The team comes from box1; the alias has one too, but aliases do not count for it.
    EXPECT_EQ(user.team(), "team-9");
    EXPECT_FALSE(user.isSynced()) << "box2 has not been synchronised";
}

TEST_F(UserTest, KeysOfAnotherKindKeepTheInitialValue)
{
    using Check = std::function<void(const User &)>;
    // Some rows differ by a detail. An empty email is kept but an empty photoUrl counts as absent.
    // A date without a time is refused, while one without milliseconds is read. One element that
    // is no object empties the whole array, so box1 is lost along with the text "box2". An account
    // of the unrecognised type "outlook" is still a mailbox, and a default account that matches no
    // account is left unset.
    struct Case {
        const char *json;
        Check check;
    } cases[] = {
        { R"({"id": 7})", [](const User &u) { EXPECT_EQ(u.id(), ""); } },
        { R"({"firstName": null, "lastName": 5, "phone": true})",
            [](const User &u) { EXPECT_FALSE(u.firstName() || u.lastName() || u.phone()); } },
        { R"({"email": ""})", [](const User &u) { EXPECT_EQ(u.email(), ""); } },
        { R"({"photoUrl": ""})", [](const User &u) { EXPECT_FALSE(u.photoUrl()); } },
        { R"({"updated": "2023-02-03"})", [](const User &u) { EXPECT_EQ(u.updatedDate(), userStart); } },
        { R"({"updated": "2023-02-03T04:05:06Z"})",
            [](const User &u) { EXPECT_EQ(u.updatedDate(), utc(2023, 2, 3, 4, 5, 6)); } },
        { R"({"accounts": {"id": "box1"}})", [](const User &u) { EXPECT_TRUE(u.allAccounts().isEmpty()); } },
        { R"({"accounts": [{"id": "box1"}, "box2"]})", [](const User &u) { EXPECT_TRUE(u.allAccounts().isEmpty()); } },
        { R"({"accounts": [{"id": "x", "type": "outlook"}]})",
            [](const User &u) { EXPECT_EQ(idsOf(u.accounts()), QStringList({ "x" })); } },
        { R"({"socialMedia": [{"id": "a"}, 3]})", [](const User &u) { EXPECT_TRUE(u.socialMedia().isEmpty()); } },
        { R"({"lists": "Work"})", [](const User &u) { EXPECT_TRUE(u.lists().isEmpty()); } },
        { R"({"preferences": "compact"})", [](const User &u) { EXPECT_FALSE(u.preferences()); } },
        { R"({"preferences": null})", [](const User &u) { EXPECT_FALSE(u.preferences()); } },
        { R"({"preferences": {"defaultAccount": "nobody"}, "accounts": [{"id": "box1"}]})",
            [](const User &u) { EXPECT_FALSE(u.preferences()->settings().defaultAccount); } },
        { R"({"devices": {"id": "d1"}})", [](const User &u) { EXPECT_TRUE(u.devices().isEmpty()); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        c.check(User(jsonObject(c.json)));
    }
}

TEST_F(UserTest, EmptyUserWritesItsIdAndDevicesOnly)
{
    const User user(QJsonObject {});
    EXPECT_EQ(user.updatedDate(), userStart);
    // id and devices are written even when empty; the other keys appear once they have a value.
    EXPECT_EQ(user.json(), jsonObject(R"({"id": "", "devices": []})"));
    // The constructors differ by their number of strings: two are email and password, three are
    // first name, last name and email.
    EXPECT_EQ(User("jane@example.com", "secret").json(),
        jsonObject(R"({"id": "", "devices": [], "email": "jane@example.com", "password": "secret"})"));
    EXPECT_EQ(User("Jane", "Roe", "jane@example.com").json(),
        jsonObject(
            R"({"id": "", "devices": [], "firstName": "Jane", "lastName": "Roe", "email": "jane@example.com"})"));
}

TEST_F(UserTest, WritesTheServiceForm)
{
    const User user(jsonObject(fullUser));
    const QJsonObject json = user.json();
    // The updated date is read but not written. A user read back from this JSON gets the clock's
    // time instead, which equality does not look at.
    EXPECT_FALSE(json.contains("updated"));
    for (const char *key :
        { "id", "firstName", "lastName", "organization", "position", "email", "password", "phone", "photoUrl" })
        EXPECT_EQ(json.value(key), jsonObject(fullUser).value(key)) << key;

    // Mailboxes first, then aliases, each in the full account form.
    const QJsonArray accounts = json.value("accounts").toArray();
    ASSERT_EQ(accounts.size(), 3);
    EXPECT_EQ(accounts[0].toObject(), user.accountForId("box1")->fullJson());
    EXPECT_EQ(accounts[1].toObject(), user.accountForId("box2")->fullJson());
    EXPECT_EQ(accounts[2].toObject(), user.accountForId("al1")->fullJson());
    // The full account form includes the mailbox password, so the result of json() holds secrets
    // and should not be logged as it is.
    EXPECT_EQ(accounts[1].toObject().value("imap").toObject().value("password"), QJsonValue("imap-pw"));

    // jsonObject parses an object, so the expected array is wrapped under a key and taken out
    // again.
    EXPECT_EQ(json.value("socialMedia"), jsonObject(R"({"a": [{"id": "jroe", "network": "twitter"}]})").value("a"));
    EXPECT_EQ(json.value("lists").toArray().at(0).toObject(), jsonObject(R"({"id": "l1", "name": "Work",
        "hide": false, "created": "2022-01-01T00:00:00.000Z", "updated": "2022-01-02T00:00:00.000Z",
        "status": "ok"})"));
    EXPECT_EQ(json.value("preferences").toObject(), user.preferences()->json());
    // The default account is written as its id, not as a nested account.
    EXPECT_EQ(json.value("preferences").toObject().value("defaultAccount"), QJsonValue("al1"));
    EXPECT_EQ(json.value("devices").toArray().at(0).toObject().value("deviceId"), QJsonValue("device-1"));

    // Read back, the record is the same user with the same accounts and
    // settings (the local copy is such a round trip).
    const User reread(json);
    // Equality skips aliases, devices, preferences and social media, so it is not enough to prove
    // a full round trip. The comparison of the JSON and the two checks after it cover those parts.
    EXPECT_TRUE(reread == user);
    // Devices say when they were last seen; the clock has not moved.
    EXPECT_EQ(reread.json(), json);
    EXPECT_EQ(idsOf(reread.aliases()), QStringList({ "al1" }));
    // The id is resolved again while reading: the preference has to point at an account of reread,
    // not at one of the first user.
    EXPECT_EQ(reread.preferences()->settings().defaultAccount, reread.accountForId("al1"));
}

TEST_F(UserTest, AliasesAloneAreNotWritten)
{
    const User user(jsonObject(R"({"id": "u", "accounts": [{"id": "al", "type": "alias"}], "lists": [],
        "socialMedia": []})"));
    EXPECT_EQ(idsOf(user.aliases()), QStringList({ "al" }));
    // With no mailbox the accounts key is left out altogether, although the user holds an alias.
    // Empty lists and socialMedia lose their keys as well, whereas the empty devices array stays.
    EXPECT_EQ(user.json(), jsonObject(R"({"id": "u", "devices": []})"));
}

TEST_F(UserTest, EqualityComparesProfileAccountsAndLists)
{
    const char *const base = R"({"id": "u", "email": "e", "accounts": [{"id": "a"}, {"id": "b"}],
        "lists": [{"id": "l", "name": "W"}]})";
    // The second row adds an alias, a device, preferences, a social profile and another date, and
    // is still equal. The rows after it change one compared thing each: the order of the
    // mailboxes, their number, a list's name, a missing email, an added password, and the id.
    // Swapping the same two mailboxes is enough to make users unequal.
    struct Case {
        const char *other;
        bool equal;
    } cases[] = {
        { base, true },
        { R"({"id": "u", "email": "e", "accounts": [{"id": "a"}, {"id": "b"}, {"id": "x", "type": "alias"}],
              "lists": [{"id": "l", "name": "W"}], "devices": [{"id": "d"}], "preferences": {"hotkeys": "gmail"},
              "socialMedia": [{"id": "s"}], "updated": "2020-01-01T00:00:00Z"})",
            true },
        { R"({"id": "u", "email": "e", "accounts": [{"id": "b"}, {"id": "a"}], "lists": [{"id": "l", "name": "W"}]})",
            false },
        { R"({"id": "u", "email": "e", "accounts": [{"id": "a"}], "lists": [{"id": "l", "name": "W"}]})", false },
        { R"({"id": "u", "email": "e", "accounts": [{"id": "a"}, {"id": "b"}], "lists": [{"id": "l", "name": "V"}]})",
            false },
        { R"({"id": "u", "accounts": [{"id": "a"}, {"id": "b"}], "lists": [{"id": "l", "name": "W"}]})", false },
        { R"({"id": "u", "email": "e", "password": "p", "accounts": [{"id": "a"}, {"id": "b"}],
              "lists": [{"id": "l", "name": "W"}]})",
            false },
        { R"({"id": "v", "email": "e", "accounts": [{"id": "a"}, {"id": "b"}], "lists": [{"id": "l", "name": "W"}]})",
            false },
    };
    const User user(jsonObject(base));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.other);
        EXPECT_EQ(user == User(jsonObject(c.other)), c.equal);
    }
}

TEST_F(UserTest, LookupsOverMailboxesAndAliases)
{
    // Two accounts share the id "same", the alias coming first, so a lookup that simply took the
    // first match would return the wrong one.
    const User user(jsonObject(R"({"id": "u1", "accounts": [
        {"id": "same", "type": "alias", "account": "box1", "team": "alias-team"},
        {"id": "box1", "type": "google"},
        {"id": "same", "type": "icloud", "team": "box-team"},
        {"id": "al2", "type": "alias", "account": "box1", "mailSynced": "2023-01-01T00:00:00Z"}
    ]})"));
    EXPECT_EQ(user.accountForId("same")->type(), AccountType::icloud) << "a mailbox before an alias";
    EXPECT_EQ(user.accountForId("al2")->type(), AccountType::alias);
    EXPECT_FALSE(user.accountForId("SAME"));
    // box1 has no team, so the search moves on to the next mailbox that has one. The alias-team
    // listed earlier is passed over.
    EXPECT_EQ(user.team(), "box-team");
    // An alias's team does not stand in even when there is no mailbox at all.
    EXPECT_FALSE(User(jsonObject(R"({"accounts": [{"id": "a", "type": "alias", "team": "t"}]})")).team());

    // A user without mailboxes counts as synced, because there is none left to wait for.
    EXPECT_TRUE(User(QJsonObject {}).isSynced());
    // The alias b has no mailSynced date but is not asked for one. In the next check b is a
    // mailbox, and its missing date makes the user unsynced.
    EXPECT_TRUE(User(jsonObject(R"({"accounts": [{"id": "a", "mailSynced": "2023-01-01T00:00:00Z"},
        {"id": "b", "type": "alias"}]})"))
                    .isSynced());
    EXPECT_FALSE(User(jsonObject(R"({"accounts": [{"id": "a", "mailSynced": "2023-01-01T00:00:00Z"},
        {"id": "b"}]})"))
                     .isSynced());

    // The user's id, u1, is looked for among the team's admins.
    EXPECT_TRUE(user.isAdmin(Team(jsonObject(R"({"id": "t", "admins": ["x", "u1"]})"))));
    EXPECT_FALSE(user.isAdmin(Team(jsonObject(R"({"id": "t", "admins": ["x"]})"))));
    // admins must be an array: a plain string gives a team without admins, even when it equals the
    // user's id.
    EXPECT_FALSE(user.isAdmin(Team(jsonObject(R"({"id": "t", "admins": "u1"})"))));
}

TEST_F(UserTest, CurrentDeviceIsThisComputersRecord)
{
    const User user(jsonObject(R"({"devices": [{"id": "d0", "deviceId": "other"}, {"id": "d1", "deviceId": "device-1"},
        {"id": "d2", "deviceId": "device-1"}]})"));
    ASSERT_TRUE(user.currentDevice());
    // Both d1 and d2 carry this computer's device id, and the first in the list is taken. The next
    // check shows that letter case matters.
    EXPECT_EQ(user.currentDevice()->id, "d1");
    EXPECT_FALSE(User(jsonObject(R"({"devices": [{"id": "d0", "deviceId": "DEVICE-1"}]})")).currentDevice());
    EXPECT_FALSE(User(QJsonObject {}).currentDevice());
}

TEST_F(UserTest, DefaultFromAccountPrefersThePreferenceThenTheUserDefault)
{
    // The empty preferences object matters: it gives the user preferences that exist but name no
    // default account.
    const char *const json = R"({"id": "u", "preferences": {}, "accounts": [
        {"id": "box1"}, {"id": "box2"}, {"id": "al1", "type": "alias", "account": "box1"}]})";
    const auto defaults = [] { return CoreManager::sharedConfiguration()->userDefaults(); };
    // Taking the user default as the preference sends the preferences; the
    // answer is kept back so the signed-in user stays the one checked here.
    orvanta::test::ServiceDouble service;
    service.exportEnvironment();
    service.allow("PATCH", "/service/v1/me").held();
    service.allow("POST", "/service/v1/analytics/track");

    // Nobody signed in, nothing stored: the first mailbox.
    const User outside(jsonObject(json));
    // This user is not the signed-in one; the fallback to the first mailbox works on its own
    // accounts.
    EXPECT_EQ(outside.defaultFromAccount(), outside.accountForId("box1"));

    // A user default naming only an alias is not taken, and stays.
    defaults()->setValue("defaultAccountId", "al1");
    const std::shared_ptr<User> user = signIn(json);
    // Though it reads like a getter, defaultFromAccount can change state, so the stored value is
    // checked after the call. An alias id in the user defaults is neither taken nor removed.
    EXPECT_EQ(user->defaultFromAccount(), user->accountForId("box1"));
    EXPECT_EQ(defaults()->value("defaultAccountId").toString(), "al1");

    // A user default naming a mailbox becomes the preference and is removed.
    defaults()->setValue("defaultAccountId", "box2");
    // This call does the move: it finds box2 in the user defaults, makes it the preference and
    // deletes the entry. The two checks below depend on it having run.
    EXPECT_EQ(user->defaultFromAccount(), user->accountForId("box2"));
    EXPECT_FALSE(defaults()->contains("defaultAccountId"));
    EXPECT_EQ(user->preferences()->settings().defaultAccount, user->accountForId("box2"));

    // From then on the preference decides.
    defaults()->setValue("defaultAccountId", "box1");
    // The user defaults name box1 again, but the preference set a moment ago wins and the entry is
    // not looked at.
    EXPECT_EQ(user->defaultFromAccount(), user->accountForId("box2"));
    // The static setter works on the signed-in user. Set this way, an alias is accepted as the
    // default, although one from the user defaults was not.
    Preferences::setDefaultAccount("al1");
    EXPECT_EQ(user->defaultFromAccount(), user->accountForId("al1"));

    // A user default that names none of the mailboxes stays; no mailboxes
    // give none.
    defaults()->setValue("defaultAccountId", "gone");
    // Replaces the signed-in user with v. The user asked below is a separate local one, so its
    // answer must come from its own mailboxes.
    signIn(R"({"id": "v", "accounts": [{"id": "x"}]})");
    // "gone" is neither y nor z, so the first mailbox is the answer.
    EXPECT_EQ(User(jsonObject(R"({"accounts": [{"id": "y"}, {"id": "z"}]})")).defaultFromAccount()->id(), "y");
    EXPECT_EQ(defaults()->value("defaultAccountId").toString(), "gone");
    EXPECT_FALSE(User(QJsonObject {}).defaultFromAccount());

    // The send still held back ends here, and the usage events are posted,
    // before the double goes away.
    user->preferences()->cancelable().dispose();
    // The double is local to this test, so events still on their way after it ends would have
    // nothing to answer them.
    EXPECT_TRUE(orvanta::test::waitForAnalyticsIdle());
}

TEST_F(UserTest, ValidAccountsPredicateCoversWorkingMailboxes)
{
    EXPECT_FALSE(User::validAccountsPredicate()) << "nobody signed in";
    signIn(R"({"id": "u", "accounts": [{"id": "al", "type": "alias"}]})");
    EXPECT_FALSE(User::validAccountsPredicate()) << "no mailboxes";

    // Status decides which mailboxes are left out: b is invalid and d is being deleted. c has no
    // status and still counts as working, whereas the alias is left out despite its "ok".
    signIn(R"({"id": "u", "accounts": [
        {"id": "a", "status": "ok"}, {"id": "b", "status": "invalid"}, {"id": "c"},
        {"id": "d", "status": "deleting"}, {"id": "al", "type": "alias", "status": "ok"}]})");
    EXPECT_EQ(matchedIds(User::validAccountsPredicate().value()), QStringList({ "a", "c" }));

    // Having mailboxes of which none works differs from having no mailboxes. Here there is a
    // predicate, an Or without children, where the earlier cases give no predicate at all. Callers
    // must not take a missing one to mean "match nothing".
    signIn(R"({"id": "u", "accounts": [{"id": "b", "status": "invalid"}, {"id": "d", "status": "deleting"}]})");
    EXPECT_EQ(matchedIds(User::validAccountsPredicate().value()), QStringList()) << "matches nothing";
}

TEST_F(UserTest, RelatedAccountsPredicateAddsAliasesOrTheMailbox)
{
    // With nobody signed in there are no accounts to relate, and the predicate still covers the id
    // that was asked for.
    EXPECT_EQ(matchedIds(User::relatedAccountsPredicate("box1")), QStringList({ "box1" }));
    signIn(R"({"id": "u", "accounts": [
        {"id": "box1"}, {"id": "box2"},
        {"id": "al1", "type": "alias", "account": "box1"}, {"id": "al2", "type": "alias", "account": "box2"},
        {"id": "al3", "type": "alias", "account": "box1"}]})");
    // The id asked for comes first and the related ones follow in account order. A mailbox brings
    // its aliases, so box1 gives al1 and al3 but not box2's al2. An alias brings its mailbox but
    // not its siblings: al1 gives box1 without al3. An id that matches no account stands alone.
    struct Case {
        const char *id;
        QStringList expected;
    } cases[] = {
        { "box1", { "box1", "al1", "al3" } },
        { "box2", { "box2", "al2" } },
        { "al1", { "al1", "box1" } },
        { "unknown", { "unknown" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(matchedIds(User::relatedAccountsPredicate(c.id)), c.expected);
    }
}

TEST_F(UserTest, DebugOutputLeavesPasswordsOut)
{
    const User user(jsonObject(fullUser));
    QString written;
    // The temporary QDebug writes to the string and is destroyed at the end of this statement, so
    // the text is complete when the checks read it.
    QDebug(&written) << user;
    EXPECT_TRUE(written.contains("u1"));
    // Both the user's password and the one nested in box2's imap settings are searched for, as
    // printing the accounts could reveal the second even if the first were left out.
    EXPECT_FALSE(written.contains("service-pw"));
    EXPECT_FALSE(written.contains("imap-pw"));
}
