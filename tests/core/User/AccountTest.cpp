// The mail account record: its JSON both ways, equality, and what it works
// out from the signed-in user.
#include "support/SignIn.h"

#include "support/VirtualClock.h"

#include "User/Account.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <functional>

using namespace orvanta;
using orvanta::test::jsonObject;
using orvanta::test::utc;

namespace {

// Nothing in these tests moves the clock from here, so a date that falls back to the moment of
// reading equals this value exactly.
const QDateTime accountStart = utc(2024, 1, 1, 0, 0, 0);

// Some values are chosen to tell rules apart: contactsSynced has an offset of +02:00, smtp and
// password are present although reading drops them, and the second image names a foreign
// accountId. Several tests share this record, so a change here moves their expected values too.
const char *const fullAccount = R"({
    "id": "acc1",
    "name": "Jane Roe",
    "email": "jane@example.com",
    "type": "microsoft",
    "signature": "<div>Jane</div>",
    "account": "parent-1",
    "description": "Work",
    "imap": {"username": "jane", "password": "imap-pw", "ssl": true, "host": "imap.example.com", "port": 993,
             "idle": false, "insecureSsl": false},
    "smtp": {"username": "jane", "password": "smtp-pw", "ssl": true, "starttls": false, "host": "smtp.example.com",
             "port": 465, "insecureSsl": false},
    "password": "account-pw",
    "photoUrl": "https://p.example/j.png",
    "preset": "fastmail",
    "autoReply": {"enabled": true, "body": "<p>Away</p>"},
    "autoBcc": "crm@example.com",
    "created": "2021-03-04T05:06:07.089Z",
    "updated": "2022-01-02T03:04:05Z",
    "contactsSynced": "2023-05-06T07:08:09.100+02:00",
    "mailSynced": "2023-06-07T08:09:10.200Z",
    "status": "invalid",
    "team": "team-7",
    "signatureImages": [
        {"id": "img1", "created": "2020-01-01T00:00:00.000Z", "updated": "2020-02-02T00:00:00.000Z",
         "filename": "img1.png", "type": "image/png", "length": 2048, "cloudFile": "cf/img1"},
        {"id": "img2", "accountId": "someone-else"}
    ]
})";

AutoReply reply(bool enabled, const QString &body)
{
    AutoReply result;
    result.enabled = enabled;
    result.body = body;
    return result;
}

} // namespace

class AccountTest : public ::testing::Test {
protected:
    // GoogleTest runs this before each test body. The clock has to be in place before the first
    // Account is built, because missing created and updated dates are taken from it.
    void SetUp() override { orvanta::test::VirtualClock::install(accountStart); }
};

TEST_F(AccountTest, ReadsEveryKeyOfTheServiceForm)
{
    const Account account(jsonObject(fullAccount));
    EXPECT_EQ(account.id(), "acc1");
    EXPECT_EQ(account.name(), "Jane Roe");
    EXPECT_EQ(account.email(), "jane@example.com");
    // The JSON word microsoft stands for office365; the word office365 itself is not recognised,
    // as the table of odd values below shows.
    EXPECT_EQ(account.type(), AccountType::office365);
    EXPECT_EQ(account.signature(), "<div>Jane</div>");
    EXPECT_EQ(account.aliasAccountId(), "parent-1");
    EXPECT_EQ(account.description(), "Work");
    ASSERT_TRUE(account.imap());
    EXPECT_EQ(account.imap()->host, "imap.example.com");
    EXPECT_EQ(account.imap()->port, 993);
    EXPECT_FALSE(account.imap()->idle);
    EXPECT_FALSE(account.smtp()) << "SMTP settings are written, never read";
    EXPECT_FALSE(account.password()) << "the password is written, never read";
    EXPECT_EQ(account.photoUrl(), "https://p.example/j.png");
    EXPECT_EQ(account.preset(), "fastmail");
    EXPECT_EQ(account.autoReply(), reply(true, "<p>Away</p>"));
    EXPECT_EQ(account.autoBcc(), "crm@example.com");
    EXPECT_EQ(account.createdDate(), utc(2021, 3, 4, 5, 6, 7, 89));
    EXPECT_EQ(account.updatedDate(), utc(2022, 1, 2, 3, 4, 5));
    // The text says 07:08:09.100 at +02:00; taking off two hours leaves 05:08:09.100 UTC.
    EXPECT_EQ(account.contactsSyncedDate(), utc(2023, 5, 6, 5, 8, 9, 100));
    EXPECT_EQ(account.mailSynced(), utc(2023, 6, 7, 8, 9, 10, 200));
    // There is no key for this flag: it is true because mailSynced was read, and false in the
    // tests where mailSynced is absent or null.
    EXPECT_TRUE(account.initialSynced());
    EXPECT_EQ(account.status(), AccountStatus::invalid);
    EXPECT_EQ(account.team(), "team-7");
    EXPECT_FALSE(account.token());
    EXPECT_FALSE(account.tokenExpiryDate());

    const QList<SignatureImage> images = account.signatureImages();
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].id, "img1");
    EXPECT_EQ(images[0].filename, "img1.png");
    EXPECT_EQ(images[0].length, 2048);
    EXPECT_EQ(images[0].updated, utc(2020, 2, 2, 0, 0, 0));
    EXPECT_EQ(images[1].id, "img2");
    // The owner comes from the enclosing account's id. The first image names no account and the
    // second names someone-else, yet both end up with acc1.
    for (const SignatureImage &image : images)
        EXPECT_EQ(image.accountId, "acc1");
}

// Gives the baseline for the table that follows. Optional fields are absent rather than empty, id,
// name and email are empty strings, and created and updated take the clock's time.
TEST_F(AccountTest, EmptyObjectGivesTheInitialValues)
{
    const Account account(QJsonObject {});
    EXPECT_EQ(account.id(), "");
    EXPECT_EQ(account.name(), "");
    EXPECT_EQ(account.email(), "");
    EXPECT_EQ(account.type(), AccountType::google);
    EXPECT_EQ(account.status(), AccountStatus::ok);
    EXPECT_EQ(account.createdDate(), accountStart);
    EXPECT_EQ(account.updatedDate(), accountStart);
    EXPECT_TRUE(account.signatureImages().isEmpty());
    // Each operand is tested for being set, not for being empty. A failure says that some field
    // was set, not which one.
    EXPECT_FALSE(account.signature() || account.aliasAccountId() || account.description() || account.imap()
        || account.smtp() || account.preset() || account.password() || account.photoUrl() || account.autoBcc()
        || account.team() || account.autoReply() || account.mailSynced() || account.contactsSyncedDate()
        || account.token() || account.tokenExpiryDate());
    EXPECT_FALSE(account.initialSynced());
}

// Words are matched with their case: Microsoft and Invalid fall back to google and ok. A date
// needs a time part, so 2021-03-04 alone is dropped, and 05:06:07.250 at -01:30 becomes
// 06:36:07.250 UTC. An empty autoBcc reads as unset, whereas an empty signature is kept as a set,
// empty text. One element of signatureImages that is no object empties the whole list, even when
// the element before it is good.
TEST_F(AccountTest, KeysOfAnotherKindOrUnknownValuesKeepTheInitialValue)
{
    using Check = std::function<void(const Account &)>;
    struct Case {
        const char *json;
        Check check;
    } cases[] = {
        { R"({"type": "microsoft"})", [](const Account &a) { EXPECT_EQ(a.type(), AccountType::office365); } },
        { R"({"type": "Microsoft"})", [](const Account &a) { EXPECT_EQ(a.type(), AccountType::google); } },
        { R"({"type": "office365"})", [](const Account &a) { EXPECT_EQ(a.type(), AccountType::google); } },
        { R"({"type": "unknown"})", [](const Account &a) { EXPECT_EQ(a.type(), AccountType::unknown); } },
        { R"({"type": "alias"})", [](const Account &a) { EXPECT_EQ(a.type(), AccountType::alias); } },
        { R"({"type": 3})", [](const Account &a) { EXPECT_EQ(a.type(), AccountType::google); } },
        { R"({"status": "Invalid"})", [](const Account &a) { EXPECT_EQ(a.status(), AccountStatus::ok); } },
        { R"({"status": "deleting"})", [](const Account &a) { EXPECT_EQ(a.status(), AccountStatus::deleting); } },
        { R"({"id": 12})", [](const Account &a) { EXPECT_EQ(a.id(), ""); } },
        { R"({"name": null})", [](const Account &a) { EXPECT_EQ(a.name(), ""); } },
        { R"({"autoBcc": ""})", [](const Account &a) { EXPECT_FALSE(a.autoBcc()); } },
        { R"({"autoBcc": 5})", [](const Account &a) { EXPECT_FALSE(a.autoBcc()); } },
        { R"({"signature": null})", [](const Account &a) { EXPECT_FALSE(a.signature()); } },
        { R"({"signature": ""})", [](const Account &a) { EXPECT_EQ(a.signature(), ""); } },
        { R"({"account": true})", [](const Account &a) { EXPECT_FALSE(a.aliasAccountId()); } },
        { R"({"created": "2021-03-04T05:06:07Z"})",
            [](const Account &a) { EXPECT_EQ(a.createdDate(), utc(2021, 3, 4, 5, 6, 7)); } },
        { R"({"created": "2021-03-04T05:06:07.250-01:30"})",
            [](const Account &a) { EXPECT_EQ(a.createdDate(), utc(2021, 3, 4, 6, 36, 7, 250)); } },
        { R"({"created": "2021-03-04"})", [](const Account &a) { EXPECT_EQ(a.createdDate(), accountStart); } },
        { R"({"updated": 1614834367})", [](const Account &a) { EXPECT_EQ(a.updatedDate(), accountStart); } },
        { R"({"contactsSynced": "yesterday"})", [](const Account &a) { EXPECT_FALSE(a.contactsSyncedDate()); } },
        { R"({"mailSynced": null})", [](const Account &a) { EXPECT_FALSE(a.initialSynced()); } },
        { R"({"imap": "imap.example.com"})", [](const Account &a) { EXPECT_FALSE(a.imap()); } },
        { R"({"imap": {}})", [](const Account &a) { EXPECT_EQ(a.imap()->idle, true); } },
        { R"({"autoReply": {"enabled": 1, "body": 5}})",
            [](const Account &a) { EXPECT_EQ(a.autoReply(), reply(false, "")); } },
        { R"({"autoReply": {}})", [](const Account &a) { EXPECT_EQ(a.autoReply(), AutoReply()); } },
        { R"({"signatureImages": {"id": "img1"}})",
            [](const Account &a) { EXPECT_TRUE(a.signatureImages().isEmpty()); } },
        { R"({"signatureImages": [{"id": "img1"}, "img2"]})",
            [](const Account &a) { EXPECT_TRUE(a.signatureImages().isEmpty()); } },
        { R"({"signatureImages": [{"id": "img1"}]})",
            [](const Account &a) {
                // ASSERT_EQ returns from this lambda only, which protects the at(0) below; the
                // loop then goes on to the next case.
                ASSERT_EQ(a.signatureImages().size(), 1);
                EXPECT_EQ(a.signatureImages().at(0).accountId, "");
            } },
        { R"({"team": ["t"]})", [](const Account &a) { EXPECT_FALSE(a.team()); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        c.check(Account(jsonObject(c.json)));
    }
}

// Compares whole objects, so a key too many fails as surely as one missing. The order of keys in
// the expected text does not matter to QJsonObject.
TEST_F(AccountTest, WritesTheServiceFormWithTheServiceKeys)
{
    Account account(jsonObject(fullAccount));
    // Reading ignores the smtp and password keys of fullAccount, so both are set by hand; without
    // these calls the written form would lack them.
    account.setSmtp(SMTP("jane", "smtp-pw", true, false, "smtp.example.com", 465, false));
    account.setPassword(QStringLiteral("account-pw"));
    // Token and expiry date are given values so that the exact comparisons below show that neither
    // form writes them.
    account.setToken(QStringLiteral("provider-token"));
    account.setTokenExpiryDate(utc(2030, 1, 1, 0, 0, 0));

    EXPECT_EQ(account.json(), jsonObject(R"({
        "id": "acc1", "name": "Jane Roe", "email": "jane@example.com", "type": "microsoft",
        "signature": "<div>Jane</div>", "account": "parent-1", "description": "Work",
        "imap": {"username": "jane", "password": "imap-pw", "ssl": true, "host": "imap.example.com", "port": 993,
                 "idle": false, "insecureSsl": false},
        "smtp": {"username": "jane", "password": "smtp-pw", "ssl": true, "starttls": false,
                 "host": "smtp.example.com", "port": 465, "insecureSsl": false},
        "password": "account-pw", "photoUrl": "https://p.example/j.png", "preset": "fastmail",
        "autoReply": {"enabled": true, "body": "<p>Away</p>"}, "autoBcc": "crm@example.com"
    })"));

    // The full form is the one above plus five keys. Dates are written in UTC with milliseconds,
    // so the contactsSynced value read as 07:08:09.100+02:00 comes out as 05:08:09.100Z. The
    // account's created and updated dates are in neither form.
    QJsonObject full = account.json();
    full.insert("status", "invalid");
    full.insert("contactsSynced", "2023-05-06T05:08:09.100Z");
    full.insert("mailSynced", "2023-06-07T08:09:10.200Z");
    full.insert("team", "team-7");
    // The list is wrapped in an object under a, because the helper parses objects, and then taken
    // out again. The second image had no dates of its own, so it shows the clock's time at
    // reading, 2024-01-01. The accountId of an image is not written.
    full.insert("signatureImages",
        jsonObject(R"({"a": [
        {"id": "img1", "created": "2020-01-01T00:00:00.000Z", "updated": "2020-02-02T00:00:00.000Z",
         "filename": "img1.png", "type": "image/png", "length": 2048, "cloudFile": "cf/img1"},
        {"id": "img2", "created": "2024-01-01T00:00:00.000Z", "updated": "2024-01-01T00:00:00.000Z",
         "filename": "", "type": "", "length": 0, "cloudFile": ""}]})")
            .value("a"));
    EXPECT_EQ(account.fullJson(), full);
}

TEST_F(AccountTest, SparseAccountWritesOnlyWhatItHas)
{
    const Account account(jsonObject(R"({"id": "a2", "email": "x@example.com", "type": "google"})"));
    // name and autoBcc are written even without a value, as empty strings; the other optional
    // fields are omitted. For autoBcc this survives a round trip, since reading an empty string
    // leaves it unset.
    EXPECT_EQ(account.json(),
        jsonObject(R"({"id": "a2", "name": "", "email": "x@example.com", "type": "google", "autoBcc": ""})"));
    EXPECT_EQ(account.fullJson(), jsonObject(R"({"id": "a2", "name": "", "email": "x@example.com", "type": "google",
        "autoBcc": "", "status": "ok", "signatureImages": []})"));

    // Read back from its own full form, the account keeps what the form
    // carries and takes the reading moment for its dates.
    const Account reread(account.fullJson());
    EXPECT_EQ(reread.fullJson(), account.fullJson());
}

TEST_F(AccountTest, AliasConstructorMakesAnAliasOfTheGivenAccount)
{
    const Account mailbox(jsonObject(R"({"id": "box", "type": "icloud", "team": "t", "name": "Box"})"));
    // The mailbox's id becomes aliasAccountId, while its icloud type, its name Box and its team
    // are not carried over.
    const Account alias("Sales <Sales@Example.com>", std::nullopt, mailbox, std::nullopt);
    EXPECT_EQ(alias.type(), AccountType::alias);
    EXPECT_EQ(alias.email(), "Sales <Sales@Example.com>");
    EXPECT_EQ(alias.aliasAccountId(), "box");
    EXPECT_EQ(alias.name(), "");
    EXPECT_EQ(alias.id(), "");
    EXPECT_FALSE(alias.signature());
    EXPECT_FALSE(alias.team());

    const Account named("s@example.com", QStringLiteral("Sales"), mailbox, QStringLiteral("<p>S</p>"));
    EXPECT_EQ(named.name(), "Sales");
    EXPECT_EQ(named.signature(), "<p>S</p>");
}

TEST_F(AccountTest, EqualityComparesIdentityNameAddressAndDatesToTheMillisecond)
{
    const char *const base = R"({"id": "a", "name": "N", "email": "e@x", "created": "2021-01-01T00:00:00.000Z",
        "updated": "2021-01-02T00:00:00.000Z", "contactsSynced": "2021-01-03T00:00:00.000Z", "status": "ok",
        "type": "google"})";
    // The second row changes status and type and adds a signature and a team, yet stays equal,
    // since none of these count. Each row expecting false differs in one field that counts: id,
    // name, email, created by one millisecond, updated by one second, or a contactsSynced date
    // missing on one side.
    struct Case {
        const char *other;
        bool equal;
    } cases[] = {
        { base, true },
        { R"({"id": "a", "name": "N", "email": "e@x", "created": "2021-01-01T00:00:00.000Z",
              "updated": "2021-01-02T00:00:00.000Z", "contactsSynced": "2021-01-03T00:00:00.000Z",
              "status": "invalid", "type": "imap", "signature": "s", "team": "t"})",
            true },
        { R"({"id": "b", "name": "N", "email": "e@x", "created": "2021-01-01T00:00:00.000Z",
              "updated": "2021-01-02T00:00:00.000Z", "contactsSynced": "2021-01-03T00:00:00.000Z"})",
            false },
        { R"({"id": "a", "name": "M", "email": "e@x", "created": "2021-01-01T00:00:00.000Z",
              "updated": "2021-01-02T00:00:00.000Z", "contactsSynced": "2021-01-03T00:00:00.000Z"})",
            false },
        { R"({"id": "a", "name": "N", "email": "f@x", "created": "2021-01-01T00:00:00.000Z",
              "updated": "2021-01-02T00:00:00.000Z", "contactsSynced": "2021-01-03T00:00:00.000Z"})",
            false },
        { R"({"id": "a", "name": "N", "email": "e@x", "created": "2021-01-01T00:00:00.001Z",
              "updated": "2021-01-02T00:00:00.000Z", "contactsSynced": "2021-01-03T00:00:00.000Z"})",
            false },
        { R"({"id": "a", "name": "N", "email": "e@x", "created": "2021-01-01T00:00:00.000Z",
              "updated": "2021-01-02T00:00:01.000Z", "contactsSynced": "2021-01-03T00:00:00.000Z"})",
            false },
        { R"({"id": "a", "name": "N", "email": "e@x", "created": "2021-01-01T00:00:00.000Z",
              "updated": "2021-01-02T00:00:00.000Z"})",
            false },
    };
    const Account account(jsonObject(base));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.other);
        EXPECT_EQ(account == Account(jsonObject(c.other)), c.equal);
    }

    // Two accounts never synchronised are equal in that respect.
    EXPECT_TRUE(Account(jsonObject(R"({"id": "a"})")) == Account(jsonObject(R"({"id": "a", "contactsSynced": "x"})")));
}

TEST_F(AccountTest, ProviderKindFollowsTypePresetAndAliasTarget)
{
    // Alias targets are looked up among these accounts. al1 leads on to fm, so aliases can form
    // chains; loop points at itself, and ping and pong at each other, so the lookup has to notice
    // a cycle to come to an end.
    orvanta::test::signIn(R"({"id": "u", "accounts": [
        {"id": "gm", "type": "google"},
        {"id": "fm", "type": "imap", "preset": "fastmail"},
        {"id": "al1", "type": "alias", "account": "fm"},
        {"id": "al2", "type": "alias", "account": "missing"},
        {"id": "loop", "type": "alias", "account": "loop"},
        {"id": "ping", "type": "alias", "account": "pong"},
        {"id": "pong", "type": "alias", "account": "ping"}
    ]})");
    // A preset refines imap but not icloud: icloud with the yahoo preset stays icloud. Presets are
    // matched with their case, so FastMail gives plain imap. An alias of al1 goes to al1, then to
    // fm, whose type imap and preset fastmail give fastMail. An empty expected value means no
    // provider is found, as for a missing target or a cycle.
    struct Case {
        const char *json;
        std::optional<MailProviderType> expected;
    } cases[] = {
        { R"({"type": "google"})", MailProviderType::gmail },
        { R"({"type": "icloud"})", MailProviderType::icloud },
        { R"({"type": "microsoft"})", MailProviderType::office365 },
        { R"({"type": "imap"})", MailProviderType::imap },
        { R"({"type": "imap", "preset": "fastmail"})", MailProviderType::fastMail },
        { R"({"type": "imap", "preset": "FastMail"})", MailProviderType::imap },
        { R"({"type": "imap", "preset": "yahoo"})", MailProviderType::yahoo },
        { R"({"type": "icloud", "preset": "yahoo"})", MailProviderType::icloud },
        { R"({"type": "unknown"})", std::nullopt },
        { R"({"type": "alias", "account": "gm"})", MailProviderType::gmail },
        { R"({"type": "alias", "account": "fm"})", MailProviderType::fastMail },
        { R"({"type": "alias", "account": "al1"})", MailProviderType::fastMail },
        { R"({"type": "alias", "account": "missing"})", std::nullopt },
        { R"({"type": "alias"})", std::nullopt },
        { R"({"type": "alias", "account": "loop"})", std::nullopt },
        { R"({"type": "alias", "account": "ping"})", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Account(jsonObject(c.json)).mailProviderType(), c.expected);
    }

    // Without a signed-in user there are no accounts to search, so an alias has no provider, while
    // the answer for google comes from the account's own type and stays.
    orvanta::test::signIn(nullptr);
    EXPECT_FALSE(Account(jsonObject(R"({"type": "alias", "account": "gm"})")).mailProviderType());
    EXPECT_EQ(Account(jsonObject(R"({"type": "google"})")).mailProviderType(), MailProviderType::gmail);
}

TEST_F(AccountTest, AliasesAndIndexComeFromTheSignedInUser)
{
    // This object is not taken from the user's accounts. It is asked before and after the sign-in
    // with different results, which shows that both answers are looked up at the call and matched
    // by id.
    const Account outsider(jsonObject(R"({"id": "box2"})"));
    EXPECT_TRUE(outsider.aliases().isEmpty());
    EXPECT_EQ(outsider.indexString(), "00000000");

    // The index counts accounts other than aliases from zero, in list order: box1 is 0, box2 is 1,
    // a4 is 2, box4 is 3 and box5 is 4. a4 takes a place although it has an account key, because
    // its type is google.
    const std::shared_ptr<User> user = orvanta::test::signIn(R"({"id": "u", "accounts": [
        {"id": "box1", "type": "google"},
        {"id": "a1", "type": "alias", "account": "box2", "email": "Sales Team <Sales@Example.COM>"},
        {"id": "box2", "type": "imap"},
        {"id": "a2", "type": "alias", "account": "box2", "email": "help@example.com"},
        {"id": "a3", "type": "alias", "account": "box1", "email": "other@example.com"},
        {"id": "a4", "type": "google", "account": "box2", "email": "not-an-alias@example.com"},
        {"id": "box4", "type": "icloud"},
        {"id": "box5", "type": "icloud"}
    ]})");
    EXPECT_EQ(outsider.aliases(), QStringList({ "sales@example.com", "help@example.com" }));
    EXPECT_EQ(outsider.indexString(), "00000001");
    EXPECT_EQ(user->accountForId("box5")->indexString(), "00000004");
    EXPECT_EQ(user->accountForId("box1")->indexString(), "00000000");
    EXPECT_EQ(Account(jsonObject(R"({"id": "nowhere"})")).indexString(), "00000000");
    // Aliases are no mailboxes: their place is not counted.
    EXPECT_EQ(user->accountForId("a2")->indexString(), "00000000");
    EXPECT_TRUE(Account(jsonObject(R"({"id": "box4"})")).aliases().isEmpty());
}

TEST_F(AccountTest, DebugOutputNamesTheAccountWithoutSecrets)
{
    Account account(jsonObject(fullAccount));
    // Password, SMTP settings and token are set here because reading the JSON does not supply
    // them; otherwise the checks for their absence could not fail. The IMAP password does come
    // from the JSON.
    account.setPassword(QStringLiteral("account-pw"));
    account.setSmtp(SMTP("jane", "smtp-pw", true, false, "smtp.example.com", 465, false));
    account.setToken(QStringLiteral("provider-token"));
    QString written;
    QDebug(&written) << account;
    EXPECT_TRUE(written.contains("acc1"));
    EXPECT_TRUE(written.contains("jane@example.com"));
    for (const char *secret : { "account-pw", "imap-pw", "smtp-pw", "provider-token" })
        EXPECT_FALSE(written.contains(secret)) << secret << " in " << written.toStdString();
}
