// The small values around a contact: postal addresses, address kinds,
// contact kinds, the set of patch levels and e-mail addresses with their kind.
#include "Contacts/Address.h"
#include "Contacts/ContactPatchLevel.h"
#include "Contacts/ContactSort.h"
#include "Contacts/Email.h"
#include "User/AddressType.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace orvanta;

namespace {

// Malformed text gives an empty object and no error, so a slip in a literal below shows up as
// missing fields.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// QJsonObject sorts its keys, which is why the expected texts below are alphabetical whatever the
// order of the input.
QString written(const Address &address)
{
    return QString::fromUtf8(QJsonDocument(address.json()).toJson(QJsonDocument::Compact));
}

TEST(Address, ReadsEachFieldOnlyFromTextAndWritesOnlyWhatIsPresent)
{
    struct Row {
        const char *json;
        std::optional<AddressType> type;
        const char *written;
    };
    // A value of the wrong kind counts as absent and is not converted: the zip 1234 disappears,
    // and so does the unknown kind "HOME". An empty text does count as present, so "lineTwo" is
    // written back as "".
    const Row rows[] = {
        { R"({"type":"home","city":"Oslo"})", AddressType::Home, R"({"city":"Oslo","type":"home"})" },
        { R"({"type":"HOME","city":"Oslo"})", std::nullopt, R"({"city":"Oslo"})" },
        { R"({"type":"work","zip":1234,"country":"Norway"})", AddressType::Work,
            R"({"country":"Norway","type":"work"})" },
        { R"({"type":7,"lineOne":null,"lineTwo":["x"],"state":{}})", std::nullopt, "{}" },
        { R"({"type":"other","lineOne":"1 Quay","lineTwo":"","city":"Lyon","state":"R","zip":"69","country":"FR"})",
            AddressType::Other,
            R"({"city":"Lyon","country":"FR","lineOne":"1 Quay","lineTwo":"","state":"R","type":"other","zip":"69"})" },
        { "{}", std::nullopt, "{}" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.json);
        const Address address(object(row.json));
        EXPECT_EQ(address.type, row.type);
        EXPECT_EQ(written(address), QString::fromUtf8(row.written));
        // Equality ignores the kind, so this line proves only that the texts survive; the kind is
        // covered by the two checks above.
        EXPECT_EQ(Address(address.json()), address) << "reads back what it writes";
    }
    EXPECT_FALSE(Address(object(R"({"zip":1234})")).zip);
}

TEST(Address, EqualityComparesTheTextsAndNotTheKind)
{
    const Address home(object(R"({"type":"home","lineOne":"1 Quay","city":"Oslo"})"));
    const Address work(object(R"({"type":"work","lineOne":"1 Quay","city":"Oslo"})"));
    EXPECT_EQ(home, work);
    // An empty second line is not the same as none.
    EXPECT_NE(Address(object(R"({"lineTwo":""})")), Address(object("{}")));
    EXPECT_NE(Address(object(R"({"city":"Oslo"})")), Address(object(R"({"city":"oslo"})")));
}

TEST(ContactKinds, RawValuesAreExactAndLevelsFollowTheKind)
{
    struct Row {
        const char *raw;
        std::optional<ContactType> type;
        // The zeros in the last three rows are only fillers: without a kind the level is not
        // looked at.
        qint64 level;
    };
    // Three kinds share level 1, so a level cannot be turned back into a kind.
    const Row rows[] = {
        { "team", ContactType::team, 8 },
        { "personal", ContactType::personal, 4 },
        { "enriched", ContactType::enriched, 1 },
        { "computed", ContactType::computed, 1 },
        { "generated", ContactType::generated, 1 },
        { "Team", std::nullopt, 0 },
        { "teams", std::nullopt, 0 },
        { "", std::nullopt, 0 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.raw);
        const std::optional<ContactType> type = contactTypeFromRawValue(QString::fromUtf8(row.raw));
        EXPECT_EQ(type, row.type);
        // Also guards the dereferences below, which are undefined on an empty optional.
        if (type) {
            EXPECT_EQ(rawValue(*type), QString::fromUtf8(row.raw));
            EXPECT_EQ(patchLevel(*type).rawValue, row.level);
        }
    }

    const std::pair<const char *, std::optional<AddressType>> addressKinds[] = {
        { "personal", AddressType::Personal },
        { "home", AddressType::Home },
        { "work", AddressType::Work },
        { "other", AddressType::Other },
        { "WORK", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto &[raw, type] : addressKinds) {
        EXPECT_EQ(addressTypeFromRawValue(QString::fromUtf8(raw)), type) << raw;
        if (type) {
            EXPECT_EQ(rawValue(*type), QString::fromUtf8(raw));
        }
    }
    EXPECT_NE(ContactSort::lastSent, ContactSort::name);
}

TEST(ContactPatchLevel, SetOperationsWorkOnTheBits)
{
    using L = ContactPatchLevel;
    // 12 is 8 + 4, the team and personal bits.
    const L twelve(12);
    EXPECT_TRUE(twelve.contains(L::team));
    EXPECT_TRUE(twelve.contains(L::personal));
    EXPECT_FALSE(twelve.contains(L::generated));
    // The outer parentheses are needed: the preprocessor does not respect braces and would split
    // the macro's arguments at the comma.
    EXPECT_EQ((L { L::team, L::generated }).rawValue, 9);
    EXPECT_TRUE(L {}.isEmpty());
    // Empty braces prefer a default constructor where there is one, so the empty list is spelled
    // out to reach the list constructor.
    EXPECT_EQ(L(std::initializer_list<L> {}).rawValue, 0);

    struct Row {
        qint64 a;
        qint64 b;
        qint64 united;
        qint64 intersection;
        qint64 symmetric;
        qint64 subtracting;
        bool contains;
        bool disjoint;
    };
    // In bits, 5 is 101 and 6 is 110: united 111 (7), in common 100 (4), in just one of them 011
    // (3), and 5 without 6 is 001 (1). Neither contains the other, yet they are not disjoint. The
    // empty set both contains itself and is disjoint from itself. -1 has all bits set, so taking
    // out 8 leaves -9.
    const Row rows[] = {
        { 12, 8, 12, 8, 4, 4, true, false }, { 12, 3, 15, 0, 15, 12, false, true }, { 5, 6, 7, 4, 3, 1, false, false },
        { 0, 0, 0, 0, 0, 0, true, true }, { -1, 8, -1, 8, -9, -9, true, false }, // any integer is a set
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.a << " and " << row.b);
        const L a(row.a);
        const L b(row.b);
        EXPECT_EQ(a.united(b).rawValue, row.united);
        EXPECT_EQ(a.intersection(b).rawValue, row.intersection);
        EXPECT_EQ(a.symmetricDifference(b).rawValue, row.symmetric);
        EXPECT_EQ(a.subtracting(b).rawValue, row.subtracting);
        EXPECT_EQ(a.contains(b), row.contains);
        EXPECT_EQ(a.isDisjoint(b), row.disjoint);
    }

    L level(4);
    // The first half of the result tells whether the level was new; the second insert changes
    // nothing and says false.
    EXPECT_EQ(level.insert(L::team), std::make_pair(true, L::team));
    EXPECT_EQ(level.insert(L::team), std::make_pair(false, L::team));
    EXPECT_EQ(level.rawValue, 12);
    // Returns what was removed, or nothing if it was not there, as the repeated call shows.
    EXPECT_EQ(level.remove(L::personal), L::personal);
    EXPECT_EQ(level.remove(L::personal), std::nullopt);
    // The set holds just 8 at this point and 9 is 8 + 1. The result is empty because the 1 was
    // missing, but the 8 is still taken out, which is why the raw value below is 0.
    EXPECT_EQ(level.remove(L(9)), std::nullopt) << "only part of its bits were there";
    EXPECT_EQ(level.rawValue, 0);
}

TEST(Email, EqualWhenTheAddressAsWrittenAndTheKindAre)
{
    // The kind defaults to personal, and the rows below that give only an address rely on it.
    EXPECT_EQ(Email { QStringLiteral("a@x.io") }.type, AddressType::Personal);
    struct Row {
        const char *name;
        Email left;
        Email right;
        bool equal;
    };
    const Row rows[] = {
        { "same address, same kind", { "a@x.io", AddressType::Work }, { "a@x.io", AddressType::Work }, true },
        { "same address, home and work", { "a@x.io", AddressType::Home }, { "a@x.io", AddressType::Work }, false },
        { "addresses differing in case", { "a@x.io" }, { "A@x.io" }, false },
        { "another address", { "a@x.io" }, { "b@x.io" }, false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.left == row.right, row.equal);
        // Checked on its own, so that both operators are seen to agree for each pair.
        EXPECT_EQ(row.left != row.right, !row.equal);
    }
}

} // namespace
