// What a contact derives from its fields: identity hash, colour, avatar
// address, sort key, recipient form and equality.
#include "support/Fixtures.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include "Base/Network/Session.h"
#include "Base/Network/StagingMode.h"
#include "Contacts/Contact.h"
#include "SupportingFiles/StringEncodingHelpers.h"
#include "Team/TeamStore.h"
#include "User/User.h"

#include <QJsonArray>
#include <QUrl>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The closing slash matters, as paths are appended to it directly. Names under .invalid are
// reserved and never resolve, so a stray request reaches no host.
const QString derivedAvatarBase = QStringLiteral("https://api.test.invalid/");
const QString derivedInitialsPrefix = derivedAvatarBase + QStringLiteral("v1/avatars/initials/");

class ContactDerivedTest : public testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ORVANTA_SERVICE_URL", derivedAvatarBase.toUtf8());
        qputenv("ORVANTA_STAGING_SERVICE_URL", "https://staging.test.invalid/");
        VirtualClock::install();
    }
    void TearDown() override
    {
        // User, team and staging flag belong to the whole process and would change the hashes and
        // addresses of later tests.
        Session::instance().setCurrentUser(nullptr);
        TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
        IsStagingMode = false;
    }

    // Leaves the other fields at their defaults. An absent name and an empty one are different
    // cases in the tests below, hence the optionals.
    static Contact named(const QString &given, std::optional<QString> family, std::optional<QString> full,
        const QString &email = QStringLiteral("ann@x.io"))
    {
        Contact c;
        c.givenName = given;
        c.familyName = std::move(family);
        c.fullName = std::move(full);
        c.email = email;
        return c;
    }

    // Set up with the fixture object, so before SetUp sets the service addresses and the clock,
    // and held until after TearDown.
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
};

TEST_F(ContactDerivedTest, Fnv1aKnownVectors)
{
    // The empty input gives the 64-bit FNV-1a offset basis unchanged, as no byte is mixed in.
    // Results are 16 lower-case hex digits, which the length of idHash relies on.
    EXPECT_EQ(fnv1aHex(""), "cbf29ce484222325");
    EXPECT_EQ(fnv1aHex("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(fnv1aHex("foobar"), "85944171f73967e8");
}

TEST_F(ContactDerivedTest, IdHashNamesTheOwnerByKind)
{
    // The hash of the address is the middle part of an idHash, between the hash of the owner and
    // the letter for the owner's kind.
    const QString e = fnv1aHex("ann@x.io");
    Contact c = named("Ann", "Lee", std::nullopt);
    EXPECT_EQ(c.idHash(ContactType::team), "") << "nobody signed in, no team anywhere";
    EXPECT_EQ(c.idHash(std::nullopt), "");

    Session::instance().setCurrentUser(std::make_shared<User>(QJsonObject { { "id", "u1" } }));
    EXPECT_EQ(c.idHash(ContactType::personal), fnv1aHex("u1") + e + "U");
    EXPECT_EQ(c.idHash(ContactType::team), fnv1aHex("u1") + e + "U") << "no current team: the user";
    // The contact's own team now outranks the user for the team and enriched kinds, while a
    // personal hash still names the user.
    c.team = "own";
    EXPECT_EQ(c.idHash(ContactType::team), fnv1aHex("own") + e + "T") << "no current team: its own team first";
    EXPECT_EQ(c.idHash(ContactType::enriched), fnv1aHex("own") + e + "T");
    EXPECT_EQ(c.idHash(ContactType::personal), fnv1aHex("u1") + e + "U");

    // The current team outranks the contact's own: t9 takes the place of "own".
    TeamStore::sharedInstance().setCurrentTeam(Team(QJsonObject { { "id", "t9" } }));
    EXPECT_EQ(c.idHash(ContactType::team), fnv1aHex("t9") + e + "T");
    // Two hashes of 16 digits and one letter, U or T.
    EXPECT_EQ(c.idHash(ContactType::team).size(), 33);

    Session::instance().setCurrentUser(nullptr);
    // t9 is still the current team here, so the empty result shows that a personal hash doesn't
    // borrow a team as its owner.
    c.team.reset();
    EXPECT_EQ(c.idHash(ContactType::personal), "") << "personal with nobody signed in falls through";
}

TEST_F(ContactDerivedTest, ColourIsFixedPerAddressAndNeverNegative)
{
    // The hash read as a signed integer: a negative remainder loses its sign
    // (-3 gives 3, where the unsigned hash would give 5).
    const std::pair<const char *, const char *> rows[] = {
        { "", "8dd8f8" }, // remainder -3
        { "ann@x.io", "f5864f" }, // -6
        { "cy@x.io", "b1d35e" }, // -7
        { "fay@x.io", "009ad9" }, // -1
        { "dee@x.io", "63ada0" }, // 5, a positive hash
        { "hal@x.io", "a155a0" }, // 0
    };
    for (const auto &[email, colour] : rows)
        EXPECT_EQ(named("", std::nullopt, std::nullopt, email).color(), colour) << email;
    EXPECT_EQ(Contact::colors().size(), 8u);
    EXPECT_EQ(Contact::colors()[0], "a155a0");
    EXPECT_EQ(Contact::colors()[7], "b1d35e");
}

TEST_F(ContactDerivedTest, AvatarAddressFromPictureOrInitials)
{
    IsStagingMode = true; // the production service whatever staging says
    struct Row {
        const char *name;
        Contact contact;
        QString expected; // after the prefix; "/" + colour is added when it ends with "/"
    };
    const auto c = [](QString given, std::optional<QString> family, std::optional<QString> full,
                       QString email = QStringLiteral("ann@x.io")) { return named(given, family, full, email); };
    // Given and family name together give two initials in their own case. Otherwise the first
    // character of the full name counts, in upper case, and the address steps in only when the
    // full name is absent: an empty one gives no initials at all. Initials are percent-encoded, so
    // a slash or a question mark can't change the address. One or two dots are left out since URL
    // handling treats such segments as steps in the path.
    const std::vector<Row> rows = {
        { "two initials, case kept", c("ann", "lee", "Ann Lee"), "al/" },
        { "full name upper-cased", c("", std::nullopt, "zoe Ray"), "Z/" },
        { "given name alone: the address", c("Ann", std::nullopt, std::nullopt, "bo@x.io"), "B/" },
        { "empty family name", c("Ann", "", std::nullopt, "cy@x.io"), "C/" },
        { "empty full name, no initial", c("", std::nullopt, "", "dee@x.io"), "" },
        { "nothing at all", c("", std::nullopt, std::nullopt, ""), "" },
        { "sharp s becomes SS", c("", std::nullopt, QString::fromUtf8("ßen")), "SS/" },
        { "emoji stays whole", c("", std::nullopt, QString::fromUtf8("😀 Dev")), "%F0%9F%98%80/" },
        { "combining mark stays with its letter", c("", std::nullopt, QString::fromUtf8("e\u0301mile")), "E%CC%81/" },
        { "slash is one segment", c("/", "?", std::nullopt), "%2F%3F/" },
        { "percent and hash", c("%", "#", std::nullopt), "%25%23/" },
        { "dot dot takes the form without initials", c(".", ".", std::nullopt), "" },
        { "one dot too", c("", std::nullopt, "."), "" },
        { "lone surrogate", c("", std::nullopt, QString(QChar(0xd800)) + "x"), "%3F/" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The colour closes the address in both forms: "al/" becomes al/f5864f after the prefix,
        // and an empty entry becomes the prefix and the colour alone.
        const QString expected = derivedInitialsPrefix + row.expected
            + (row.expected.isEmpty() || row.expected.endsWith('/') ? row.contact.color() : QString());
        const QString url = row.contact.avatarUrl();
        EXPECT_EQ(url, expected);
        // Whatever the initials, the address asks for a path of the avatars.
        const QUrl parsed(url, QUrl::StrictMode);
        ASSERT_TRUE(parsed.isValid());
        EXPECT_TRUE(parsed.path().startsWith("/v1/avatars/initials/"));
        EXPECT_TRUE(parsed.query().isEmpty() && parsed.fragment().isEmpty());
        // Splitting /v1/avatars/initials/al/f5864f gives an empty string, v1, avatars and initials
        // first, so mid(4) keeps al and f5864f. The path stays encoded for this, or an initial of
        // %2F would count as a separator.
        const QStringList segments = parsed.path(QUrl::FullyEncoded).split('/').mid(4);
        EXPECT_LE(segments.size(), 2);
    }

    Contact pictured = c("Ann", "Lee", std::nullopt);
    for (const QString &photo :
        { QStringLiteral("https://p.invalid/a.png"), derivedInitialsPrefix + "XX/000000", QString() }) {
        // A photoUrl that is set wins even when it holds an empty string; there is no fallback to
        // initials.
        pictured.photoUrl = photo;
        EXPECT_EQ(pictured.avatarUrl(), photo) << "a picture of its own, whatever it holds";
    }
}

TEST_F(ContactDerivedTest, SortNameAndRecipientForm)
{
    struct Row {
        std::optional<QString> fullName;
        QString sortName;
        QString recipient;
    };
    // The sort name is the full name, or the address when there is none, followed by the address:
    // a missing name gives the address twice, an empty one gives it once. In the recipient form a
    // missing or blank name leaves the bare address. A comma, angle bracket, quote or backslash
    // puts the name in quotes, with quotes and backslashes escaped, as an unquoted "Lee, Ann"
    // would read as two recipients. Outer spaces are kept, hence the two before the bracket for "
    // Ann Lee ".
    const Row rows[] = {
        { std::nullopt, "ann@x.ioann@x.io", "ann@x.io" },
        { "", "ann@x.io", "ann@x.io" },
        { "   ", "   ann@x.io", "ann@x.io" },
        { " Ann Lee ", " Ann Lee ann@x.io", " Ann Lee  <ann@x.io>" },
        { "Lee, Ann", "Lee, Annann@x.io", "\"Lee, Ann\" <ann@x.io>" },
        { "Eve <eve@evil.io>", "Eve <eve@evil.io>ann@x.io", "\"Eve <eve@evil.io>\" <ann@x.io>" },
        { "Ann \"The\" Lee", "Ann \"The\" Leeann@x.io", "\"Ann \\\"The\\\" Lee\" <ann@x.io>" },
        { "back\\slash", "back\\slashann@x.io", "\"back\\\\slash\" <ann@x.io>" },
        { "O'Neil-Smith", "O'Neil-Smithann@x.io", "O'Neil-Smith <ann@x.io>" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.fullName.value_or("(none)").toStdString());
        const Contact contact = named("", std::nullopt, row.fullName);
        EXPECT_EQ(contact.sortName(), row.sortName);
        EXPECT_EQ(contact.formatRecipient(), row.recipient);
    }
    EXPECT_EQ(named("", std::nullopt, std::nullopt, "").sortName(), "");
}

TEST_F(ContactDerivedTest, EqualityLeavesOutKindLevelAndSendHistory)
{
    const QJsonObject json { { "id", "c1" }, { "email", "a@x.io" }, { "givenName", "Ann" },
        { "created", "2026-01-01T00:00:00.000Z" }, { "updated", "2026-01-01T00:00:00.000Z" },
        { "socialMedia", QJsonArray { QJsonObject { { "id", "s1" }, { "network", "twitter" } } } } };
    const Contact a(json);
    // Parsed a second time from the same JSON rather than copied, so the two contacts are equal by
    // their values.
    Contact b(json);
    EXPECT_EQ(a, b) << "social profiles compare by value";
    // Besides the kind, level and send history, the location, the isNew mark and the groups are
    // also left out of the comparison.
    b.type = ContactType::team;
    b.patchLevel = ContactPatchLevel::team;
    b.isNew = true;
    b.location = "Oslo";
    b.sent = true;
    b.lastSent = QDateTime::currentDateTimeUtc();
    b.groups = { "g1" };
    EXPECT_EQ(a, b);

    // Dates compare to the millisecond.
    b.createdDate = a.createdDate.addMSecs(1);
    EXPECT_NE(a, b);
    b.createdDate = a.createdDate;

    // Each entry changes one field that must count. An empty familyName differs from an absent
    // one, an address without content still counts, and the case of the email matters. The
    // socialMedia entry needs the profile given in the JSON above.
    const std::vector<std::pair<const char *, std::function<void(Contact &)>>> changes = {
        { "id", [](Contact &c) { c.id = "c2"; } },
        { "givenName", [](Contact &c) { c.givenName = "Anne"; } },
        { "familyName", [](Contact &c) { c.familyName = ""; } },
        { "fullName", [](Contact &c) { c.fullName = "x"; } },
        { "bio", [](Contact &c) { c.bio = "x"; } },
        { "organization", [](Contact &c) { c.organization = "x"; } },
        { "organizationTitle", [](Contact &c) { c.organizationTitle = "x"; } },
        { "nickname", [](Contact &c) { c.nickname = "x"; } },
        { "note", [](Contact &c) { c.note = "x"; } },
        { "addresses", [](Contact &c) { c.addresses.append(Address(QJsonObject {})); } },
        { "socialMedia", [](Contact &c) { c.socialMedia.front().username = "x"; } },
        { "updatedDate", [](Contact &c) { c.updatedDate = c.updatedDate.addSecs(1); } },
        { "populatedDate", [](Contact &c) { c.populatedDate = c.updatedDate; } },
        { "birthdate", [](Contact &c) { c.birthdate = c.updatedDate; } },
        { "email", [](Contact &c) { c.email = "A@x.io"; } },
        { "phoneNumbers", [](Contact &c) { c.phoneNumbers = { "1" }; } },
        { "photoUrl", [](Contact &c) { c.photoUrl = "x"; } },
        { "firstMet", [](Contact &c) { c.firstMet = "x"; } },
        { "websiteUrl", [](Contact &c) { c.websiteUrl = "x"; } },
        { "team", [](Contact &c) { c.team = "t"; } },
    };
    for (const auto &[field, change] : changes) {
        // A fresh copy for each entry, so a difference comes from that one field and not from an
        // earlier change.
        Contact changed = a;
        change(changed);
        EXPECT_NE(a, changed) << field;
    }
}

} // namespace
