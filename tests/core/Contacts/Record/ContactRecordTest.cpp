// The contact record: its service JSON, its constructors from address texts
// and address-book cards, and its stored row on a real store file.
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include "Base/Network/Session.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/Predicate.h"
#include "Contacts/Contact.h"
#include "Contacts/SuggestedContact.h"
#include "User/User.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// SetUp puts this address in the environment for each test, and the expected initials pictures are
// built from it too, so the two cannot drift apart.
const QString recordAvatarBase = QStringLiteral("https://api.test.invalid/");
// Must stay below recordAvatarBase: globals of one source file are built in the order they are
// defined, and this one reads the other. For Ann Lee the expected picture is this prefix, then
// "AL/", then the contact's own colour.
const QString recordInitialsPrefix = recordAvatarBase + QStringLiteral("v1/avatars/initials/");

// googletest makes a new fixture object for each test, so the members at the bottom, the store
// configuration among them, are built before SetUp sets the service address and installs the
// clock.
class ContactRecordTest : public testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ORVANTA_SERVICE_URL", recordAvatarBase.toUtf8());
        // The frozen clock lets a date that falls back to the current time be compared for exact
        // equality with now.
        VirtualClock::install(now);
    }
    // The signed-in user sits in a shared Session that outlives the fixture. Left in place, the
    // user of the address-text test would reach later tests, and the address-book test expects
    // empty ids because nobody is signed in.
    void TearDown() override { Session::instance().setCurrentUser(nullptr); }

    static QJsonObject object(const QByteArray &json) { return QJsonDocument::fromJson(json).object(); }
    static std::vector<Contact> stored()
    {
        // Without a predicate or a sort the query returns each stored contact in no promised
        // order, so callers pick rows by address or sort what they collect.
        return Cache::sharedInstance().fetchAll<Contact>(Query { .entity = Contact::entityName() });
    }

    // Later than every date in fullJson, so a field that fell back to the current time cannot be
    // mistaken for one that was read.
    const QDateTime now = utc(2026, 12, 1, 9, 0, 0);
    // Held as a member so that this reference lasts until after TearDown.
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
};

// A contact with every field set, as the service would send it.
QJsonObject fullJson()
{
    // Some values are awkward on purpose: spaces around the given name, capitals in the address, a
    // creation time with an offset and milliseconds, and a second postal address without a type.
    // The web page comes under "website", although the field it fills is websiteUrl.
    return QJsonObject {
        { "id", "c1" },
        { "team", "t1" },
        { "givenName", " Ann " },
        { "familyName", "Lee" },
        { "fullName", "Ann Lee" },
        { "nickname", "Annie" },
        { "bio", "Ships things." },
        { "organization", "Fabrikam" },
        { "organizationTitle", "Engineer" },
        { "created", "2026-01-02T03:04:05.678+02:00" },
        { "updated", "2026-02-03T04:05:06Z" },
        { "populated", "2026-03-04T05:06:07.000Z" },
        { "birthdate", "1990-05-06T00:00:00.000Z" },
        { "firstMet", "At the fair" },
        { "note", "Calls before 10" },
        { "socialMedia",
            QJsonArray { QJsonObject { { "id", "s1" }, { "network", "linkedin" }, { "username", "ann" },
                { "url", "https://linkedin.invalid/ann" } } } },
        { "email", "Ann@X.io" },
        { "phoneNumbers", QJsonArray { "+47 1", "+47 2" } },
        { "photoUrl", "https://pictures.invalid/ann.png" },
        { "website", "https://ann.invalid" },
        { "location", "Oslo" },
        { "addresses",
            QJsonArray { QJsonObject { { "type", "work" }, { "lineOne", "1 Quay" }, { "city", "Oslo" } },
                QJsonObject { { "country", "Norway" } } } },
        { "sent", true },
        { "lastSent", "2026-11-30T12:00:00.000Z" },
        { "groups", QJsonArray { "g1", "g2" } },
    };
}

TEST_F(ContactRecordTest, ServiceJsonFillsEveryField)
{
    const Contact c(fullJson());
    EXPECT_EQ(c.id, "c1");
    EXPECT_EQ(c.team, "t1");
    EXPECT_EQ(c.givenName, " Ann ") << "kept untrimmed";
    EXPECT_EQ(c.familyName, "Lee");
    EXPECT_EQ(c.fullName, "Ann Lee");
    EXPECT_EQ(c.nickname, "Annie");
    EXPECT_EQ(c.bio, "Ships things.");
    EXPECT_EQ(c.organization, "Fabrikam");
    EXPECT_EQ(c.organizationTitle, "Engineer");
    // The text says 03:04:05.678 at +02:00, which is 01:04:05.678 in UTC; the milliseconds
    // survive.
    EXPECT_EQ(c.createdDate, utc(2026, 1, 2, 1, 4, 5, 678));
    // This text has no fraction of a second and the next one has ".000"; both forms are accepted.
    EXPECT_EQ(c.updatedDate, utc(2026, 2, 3, 4, 5, 6));
    EXPECT_EQ(c.populatedDate, utc(2026, 3, 4, 5, 6, 7));
    EXPECT_EQ(c.birthdate, utc(1990, 5, 6, 0, 0, 0));
    EXPECT_EQ(c.firstMet, "At the fair");
    EXPECT_EQ(c.note, "Calls before 10");
    // ASSERT rather than EXPECT, because front() on an empty list is undefined and the test has to
    // stop here.
    ASSERT_EQ(c.socialMedia.size(), 1);
    EXPECT_EQ(c.socialMedia.front().network, SocialMediaNetwork::linkedIn);
    EXPECT_EQ(c.email, "Ann@X.io") << "neither trimmed nor lower-cased";
    EXPECT_EQ(c.phoneNumbers, QStringList({ "+47 1", "+47 2" }));
    EXPECT_EQ(c.photoUrl, "https://pictures.invalid/ann.png");
    EXPECT_EQ(c.websiteUrl, "https://ann.invalid");
    EXPECT_EQ(c.location, "Oslo");
    ASSERT_EQ(c.addresses.size(), 2);
    EXPECT_EQ(c.addresses.front().type, AddressType::Work);
    EXPECT_EQ(c.addresses.back().country, "Norway");
    EXPECT_TRUE(c.sent);
    EXPECT_EQ(c.lastSent, utc(2026, 11, 30, 12, 0, 0));
    EXPECT_EQ(c.groups, QStringList({ "g1", "g2" }));
    EXPECT_EQ(c.type, ContactType::generated) << "the kind never comes from the service";
    // fullJson has no key for the patch level or for isNew, so both show what the constructor
    // starts with.
    EXPECT_TRUE(c.patchLevel.isEmpty());
    EXPECT_FALSE(c.isNew);
    EXPECT_EQ(Contact(fullJson()), c) << "two reads of one object are equal";
}

// Each key of the wrong kind, or an array with one odd element, leaves the
// field at its default; nothing else changes.
TEST_F(ContactRecordTest, BadServiceValuesLeaveTheDefaults)
{
    // Long on purpose: the array is used once whole and once with a single wrong element at its
    // very end, where a reader that checks only the first elements would miss it.
    QJsonArray manyNumbers;
    for (int i = 0; i < 10000; ++i)
        manyNumbers.append(QString::number(i));
    // QJsonArray copies on write, so the append below changes only this copy and leaves
    // manyNumbers all text for the size check after the loop.
    QJsonArray oddNumbers = manyNumbers;
    oddNumbers.append(5);
    struct Row {
        const char *key;
        QJsonValue value;
        // A std::function and not a plain function pointer, because the two date rows capture the
        // fixture to reach now.
        std::function<bool(const Contact &)> isDefault;
    };
    // Four sorts of bad input are mixed here: values of the wrong JSON kind, names made only of
    // white space, dates that are incomplete (no time, no zone, a space for the T), and keys the
    // record does not read, such as "websiteUrl" and "type". A blank name counts as missing,
    // whereas " Ann " in the test above keeps its spaces.
    const std::vector<Row> rows = {
        { "id", 12, [](const Contact &c) { return c.id.isEmpty(); } },
        { "team", QJsonValue::Null, [](const Contact &c) { return !c.team; } },
        { "givenName", "   ", [](const Contact &c) { return c.givenName.isEmpty(); } },
        { "givenName", QString("\t\n\u2003\u0085"), [](const Contact &c) { return c.givenName.isEmpty(); } },
        { "familyName", QJsonArray { "Lee" }, [](const Contact &c) { return !c.familyName; } },
        { "fullName", " \r\n ", [](const Contact &c) { return !c.fullName; } },
        { "created", "2026-01-02", [&](const Contact &c) { return c.createdDate == now; } },
        { "updated", "2026-01-02T03:04:05", [&](const Contact &c) { return c.updatedDate == now; } },
        { "populated", "yesterday", [](const Contact &c) { return !c.populatedDate; } },
        { "birthdate", 19900506, [](const Contact &c) { return !c.birthdate; } },
        { "socialMedia", QJsonArray { QJsonObject { { "id", "s" } }, "s2" },
            [](const Contact &c) { return c.socialMedia.isEmpty(); } },
        { "email", QJsonObject {}, [](const Contact &c) { return c.email.isEmpty(); } },
        { "phoneNumbers", oddNumbers, [](const Contact &c) { return c.phoneNumbers.isEmpty(); } },
        { "addresses", QJsonArray { QJsonObject {}, QJsonValue::Null },
            [](const Contact &c) { return c.addresses.isEmpty(); } },
        { "sent", "true", [](const Contact &c) { return !c.sent; } },
        { "sent", 1, [](const Contact &c) { return !c.sent; } },
        { "lastSent", "2026-11-30 12:00", [](const Contact &c) { return !c.lastSent; } },
        { "groups", QJsonArray { "g1", QJsonValue::Null }, [](const Contact &c) { return c.groups.isEmpty(); } },
        { "websiteUrl", "https://x.invalid", [](const Contact &c) { return !c.websiteUrl; } },
        { "type", "team", [](const Contact &c) { return c.type == ContactType::generated; } },
        { "patchLevel", 8, [](const Contact &c) { return c.patchLevel.isEmpty(); } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        // The valid address is there in each row; in the "email" row the insert below replaces it,
        // since a JSON object holds one value per key.
        QJsonObject json { { "email", "a@x.io" } };
        // Inserting a JSON null keeps the key with a null value, so the "team" row differs from a
        // key that is absent.
        json.insert(QLatin1String(row.key), row.value);
        EXPECT_TRUE(row.isDefault(Contact(json)));
    }
    // Ten thousand numbers are taken whole.
    EXPECT_EQ(Contact(QJsonObject { { "phoneNumbers", manyNumbers } }).phoneNumbers.size(), 10000);

    // The braces around QJsonObject keep this a variable; with parentheses, Contact
    // empty(QJsonObject()) would declare a function.
    const Contact empty { QJsonObject {} };
    EXPECT_TRUE(empty.id.isEmpty() && empty.givenName.isEmpty() && empty.email.isEmpty());
    EXPECT_EQ(empty.createdDate, now);
    EXPECT_EQ(empty.updatedDate, now);
    // Without a picture of its own the contact gets its initials picture.
    for (const QJsonValue &photo : { QJsonValue(QJsonValue::Undefined), QJsonValue(""), QJsonValue(3) }) {
        QJsonObject json { { "givenName", "Ann" }, { "familyName", "Lee" }, { "email", "a@x.io" } };
        // The undefined entry stands for a missing key, so the loop covers a picture that is
        // absent, empty and of the wrong kind.
        if (!photo.isUndefined())
            json.insert("photoUrl", photo);
        const Contact c(json);
        // The colour is asked of the contact itself, so the test fixes the path and the initials A
        // and L but not how a colour is chosen.
        EXPECT_EQ(c.photoUrl, recordInitialsPrefix + "AL/" + c.color());
    }
}

TEST_F(ContactRecordTest, JsonBodyHoldsTheIdNamesAddressAndTeamOnly)
{
    Contact c(fullJson());
    // Comparing the whole text also proves that none of the other keys of fullJson gets out. It is
    // stable because QJsonObject keeps its keys sorted, whatever order they were set in.
    EXPECT_EQ(QJsonDocument(c.json()).toJson(QJsonDocument::Compact),
        R"({"email":"Ann@X.io","familyName":"Lee","fullName":"Ann Lee","givenName":" Ann ","id":"c1","team":"t1"})");
    c.familyName.reset();
    c.fullName.reset();
    c.team.reset();
    // An optional field without a value leaves its key out altogether instead of writing null.
    EXPECT_EQ(c.json().keys(), QStringList({ "email", "givenName", "id" }));
}

TEST_F(ContactRecordTest, AddressTextsGiveNamesAndALowerCaseAddress)
{
    // The generated id needs a signed-in user: here each id is filled and ends in U, while the
    // address-book test signs nobody in and gets empty ids.
    Session::instance().setCurrentUser(std::make_shared<User>(QJsonObject { { "id", "u1" } }));
    struct Row {
        const char *text;
        std::optional<QString> fullName;
        QString givenName;
        std::optional<QString> familyName;
        QString email;
    };
    // The full name is split at spaces into its first and last words, so "Ann Beth Lee" gives Ann
    // and Lee, and a single word gives no given name. Exactly one comma swaps the halves, "Lee,
    // Ann" to "Ann Lee"; with two commas "a, b, c" stays as it is and splits into "a," and "c". A
    // bare address keeps its capitals as the full name, though the email is lower-cased.
    const Row rows[] = {
        { "Ann Beth Lee <Ann@X.io>", "Ann Beth Lee", "Ann", "Lee", "ann@x.io" },
        { "\"Lee, Ann\" <Ann@X.io>", "Ann Lee", "Ann", "Lee", "ann@x.io" },
        { "Ann@X.io", "Ann@X.io", "", std::nullopt, "ann@x.io" },
        { "Ann <a@x.io>", "Ann", "", std::nullopt, "a@x.io" },
        { "<A@B.io>", "", "", std::nullopt, "a@b.io" },
        { "", "", "", std::nullopt, "" },
        { "\t Ann Lee  <a@x.io>", "Ann Lee", "Ann", "Lee", "a@x.io" },
        // Hostile texts: brackets and quotes only ever narrow the pieces, and
        // a text that is not one whole address is all name, brackets turned.
        { "<<<<a@x.io", "\u2039\u2039\u2039\u2039a@x.io", "", std::nullopt, "\u2039\u2039\u2039\u2039a@x.io" },
        { ">>>", "\u203A\u203A\u203A", "", std::nullopt, "\u203A\u203A\u203A" },
        { "\"\" <\"q\"@x.io>", "", "", std::nullopt, "\"q\"@x.io" },
        { "a, b, c <a@x.io>", "a, b, c", "a,", "c", "a@x.io" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const Contact c = Contact::withEmail(QString::fromUtf8(row.text));
        EXPECT_EQ(c.fullName, row.fullName);
        EXPECT_EQ(c.givenName, row.givenName);
        EXPECT_EQ(c.familyName, row.familyName);
        EXPECT_EQ(c.email, row.email);
        EXPECT_EQ(c.type, ContactType::generated);
        // The initials picture is stored at construction, not just worked out when asked for.
        EXPECT_EQ(c.photoUrl, c.avatarUrl());
        EXPECT_EQ(c.id, c.idHash(std::nullopt));
        EXPECT_TRUE(c.id.endsWith('U'));
    }
    // A megabyte of brackets, quotes and commas ends, and keeps one address.
    const QString huge = QString("<\"a,>").repeated(200000) + "<z@x.io>";
    // The five characters repeated 200,000 times make 1,000,000 before the real address, and the
    // email has to come from the last pair of brackets. Parsing whose cost grew with the square of
    // the length would show here as a test that hardly ends.
    EXPECT_EQ(Contact::withEmail(huge).email, "z@x.io");
}

TEST_F(ContactRecordTest, AddressBookCardsBuildTheFullName)
{
    struct Row {
        // The columns follow the parameter order of fromAddressBook, family name first. They share
        // one type, so the compiler would not notice a swap.
        std::optional<QString> family, given, middle, full;
        std::optional<QString> photo;
        std::optional<QString> expectedFull;
        QString expectedGiven;
    };
    // Given, middle and family name are joined with blank parts left out, and the card's own full
    // name counts only when nothing is left. Row one thus gives "Ann B Lee" and ignores "Someone
    // Else"; in row four "" and " " join to nothing, so "Kept" wins while the given name stays "
    // ".
    const Row rows[] = {
        { "Lee", "Ann", "B", "Someone Else", std::nullopt, "Ann B Lee", "Ann" },
        { "Lee", "Ann", "", std::nullopt, std::nullopt, "Ann Lee", "Ann" },
        { std::nullopt, std::nullopt, std::nullopt, "Card Name", std::nullopt, "Card Name", "" },
        { "", " ", std::nullopt, "Kept", std::nullopt, "Kept", " " },
        { "Lee", std::nullopt, std::nullopt, std::nullopt, "https://p.invalid/1.png", "Lee", "" },
    };
    for (const Row &row : rows) {
        const Contact c = Contact::fromAddressBook(row.family, row.given, row.middle, row.full, "Ann@X.io", row.photo);
        EXPECT_EQ(c.fullName, row.expectedFull);
        EXPECT_EQ(c.givenName, row.expectedGiven);
        // Passed through unchanged: an empty family name stays empty and an absent one stays
        // absent.
        EXPECT_EQ(c.familyName, row.family);
        // Unlike withEmail, which lower-cases the address, this constructor keeps its capitals.
        EXPECT_EQ(c.email, "Ann@X.io") << "the address as given";
        EXPECT_EQ(c.type, ContactType::generated);
        EXPECT_EQ(c.photoUrl, row.photo ? *row.photo : c.avatarUrl());
        EXPECT_TRUE(c.id.isEmpty()) << "nobody signed in, no team: no id";
    }
}

TEST_F(ContactRecordTest, StoredRowGivesBackEveryField)
{
    Contact c(fullJson());
    c.type = ContactType::team;
    // Team is 8 and generated is 1, hence the 9 expected below. Like the team kind above, it
    // differs from the default, so a column that was not stored cannot pass.
    c.patchLevel = ContactPatchLevel { ContactPatchLevel::team, ContactPatchLevel::generated };
    c.isNew = true;
    // The counterpart with no names and no groups. Its different address also keeps it from
    // replacing the first row.
    Contact bare = Contact::withEmail("bare@x.io");
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Contact> { c, bare }));

    const std::vector<Contact> rows = stored();
    // Has to stop the test on failure, because both rows are indexed below.
    ASSERT_EQ(rows.size(), 2u);
    // The rows may come back in either order, so the address decides which is which; bareBack
    // below takes the other one with the same condition reversed.
    const Contact &back = rows[0].email == c.email ? rows[0] : rows[1];
    EXPECT_EQ(back, c);
    // What equality leaves out is stored too.
    EXPECT_EQ(back.type, ContactType::team);
    EXPECT_EQ(back.patchLevel.rawValue, 9);
    EXPECT_EQ(back.location, c.location);
    EXPECT_EQ(back.sent, true);
    EXPECT_EQ(back.lastSent, c.lastSent);
    EXPECT_EQ(back.groups, c.groups);
    EXPECT_EQ(back.socialMedia, c.socialMedia);
    EXPECT_EQ(back.addresses.front().type, AddressType::Work);
    const Contact &bareBack = rows[0].email == c.email ? rows[1] : rows[0];
    EXPECT_EQ(bareBack, bare);
    // An absent family name comes back absent and does not turn into an empty text.
    EXPECT_FALSE(bareBack.familyName);
    EXPECT_TRUE(bareBack.groups.isEmpty());

    // The group and name queries read the text columns.
    const auto matching = [](const QString &format, const QString &argument) {
        // Collects the addresses of all matches, so each expectation below also proves that the
        // other contact was not found.
        QStringList emails;
        for (const Contact &contact : Cache::sharedInstance().fetchAll<Contact>(
                 Query { .entity = Contact::entityName(), .predicate = Predicate::format(format, { argument }) }))
            emails << contact.email;
        return emails;
    };
    // The groups are kept as one text, joined by a comma without a space.
    EXPECT_EQ(matching("groupsAsString == %@", "g1,g2"), QStringList { "Ann@X.io" });
    // No groups is stored as an empty text and not as NULL, or this comparison would find nothing.
    EXPECT_EQ(matching("groupsAsString == %@", ""), QStringList { "bare@x.io" });
    // [cd] ignores case and accents, so "G2" is found inside "g1,g2".
    EXPECT_EQ(matching("groupsAsString CONTAINS[cd] %@", "G2"), QStringList { "Ann@X.io" });
    // For this contact the sort name equals the full name with the address straight after it,
    // capitals kept.
    EXPECT_EQ(matching("sortName == %@", "Ann LeeAnn@X.io"), QStringList { "Ann@X.io" });
}

// A row is identified by its address and kind, not by its id. The second contact has a new id but
// the same address and kind, so it replaces the first; the third has another kind and gets a row
// of its own. That leaves "two" as generated and "one" as personal.
TEST_F(ContactRecordTest, OneRowPerAddressAndKind)
{
    Contact first = Contact::withEmail("a@x.io");
    first.id = "one";
    Contact second = first;
    second.id = "two";
    ASSERT_TRUE(Cache::sharedInstance().save(first));
    // write() is used here because its result tells a replaced row from a new one.
    EXPECT_EQ(Cache::sharedInstance().write(second), Cache::SaveResult::replaced);
    Contact personal = first;
    personal.type = ContactType::personal;
    ASSERT_TRUE(Cache::sharedInstance().save(personal));
    QStringList ids;
    for (const Contact &c : stored())
        ids << c.id + " " + rawValue(c.type);
    // The fetch promises no order, so the texts are sorted before they are compared.
    ids.sort();
    EXPECT_EQ(ids, QStringList({ "one personal", "two generated" }));
}

// Stored values of another shape (another build, a damaged file) read as
// defaults: the store reads each column by its kind, the record each value by
// the shape it expects.
TEST_F(ContactRecordTest, MistypedStoredValuesReadAsDefaults)
{
    // The only contact in the store: the UPDATE below has no WHERE clause and would change every
    // row.
    ASSERT_TRUE(Cache::sharedInstance().save(Contact(fullJson())));
    sqlite3 *db = nullptr;
    // A second connection, straight to the file, can write values the record itself would not
    // produce. Without the create flag a wrong path fails here instead of making an empty
    // database.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(CoreDataStackManager::sharedManager().storeURL().toLocalFile()), &db,
                  SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    // The store may hold a lock on the same file; SQLite then retries for up to ten seconds before
    // it reports the database as busy.
    sqlite3_busy_timeout(db, 10000);
    // addresses: an empty map; socialMedia: [1]; groups: [1, null];
    // phoneNumbers: bytes that are no CBOR.
    const char *update = "UPDATE Contact SET phoneNumbers = x'ff00', addresses = x'a0', socialMedia = x'8101', "
                         "groups = x'8201f6', familyName = NULL, type = 'Team', patchLevel = NULL, sent = NULL, "
                         "createdDate = NULL";
    char *message = nullptr;
    // EXPECT and not ASSERT, so that after a failure the message is still freed and the connection
    // still closed. sqlite3_exec allocates the message only on an error, and sqlite3_free accepts
    // null.
    EXPECT_EQ(sqlite3_exec(db, update, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close_v2(db);

    // Has to exist before the fetch, which is what logs the undecodable column.
    const ExpectLog undecodable(QStringLiteral("orvanta.system"), QStringLiteral("phoneNumbers"));
    const std::vector<Contact> rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    const Contact &c = rows.front();
    EXPECT_TRUE(c.phoneNumbers.isEmpty());
    EXPECT_TRUE(c.addresses.isEmpty());
    EXPECT_TRUE(c.socialMedia.isEmpty());
    // One null drops the whole list, "g1" included, just as in the service's JSON.
    EXPECT_TRUE(c.groups.isEmpty());
    EXPECT_FALSE(c.familyName);
    // Kinds are matched by exact case, so 'Team' is unknown and falls back to generated.
    EXPECT_EQ(c.type, ContactType::generated);
    EXPECT_TRUE(c.patchLevel.isEmpty());
    EXPECT_FALSE(c.sent);
    // The saved creation date was in January, so now can only be the fallback for NULL.
    EXPECT_EQ(c.createdDate, now);
    EXPECT_EQ(c.email, "Ann@X.io") << "the untouched columns stay";
    EXPECT_EQ(c.fullName, "Ann Lee");
}

TEST_F(ContactRecordTest, SuggestionTakesNamesAddressAndStoredPicture)
{
    Contact c = Contact::withEmail("Ann Lee <ann@x.io>");
    const SuggestedContact named(c);
    EXPECT_EQ(named.givenName, "Ann");
    EXPECT_EQ(named.familyName, "Lee");
    EXPECT_EQ(named.fullName, "Ann Lee");
    EXPECT_EQ(named.email, "ann@x.io");
    // withEmail has already stored an initials picture, and the suggestion copies it.
    EXPECT_EQ(named.photoUrl, c.photoUrl);
    c.familyName.reset();
    c.fullName.reset();
    c.photoUrl.reset();
    const SuggestedContact bare(c);
    // Absent names turn into empty texts here, while an absent picture stays absent.
    EXPECT_EQ(bare.familyName, "");
    EXPECT_EQ(bare.fullName, "");
    EXPECT_EQ(bare.photoUrl, std::nullopt) << "the initials picture is not asked for";
}

} // namespace
