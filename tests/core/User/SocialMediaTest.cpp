// Social profiles as users and contacts carry them.
#include "User/SocialMedia.h"
#include "support/Json.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

// Checks how networks and profiles convert between typed values and JSON text. The first test
// walks every listed network through its raw string, its display name and back; the other two
// build SocialMedia objects from JSON and then write them out with json(). Reading never fails
// here: a value of the wrong kind falls back to an empty id, an unset optional or the unknown
// network. Writing then leaves out what was unset, so a profile read and written again may differ
// from its source.
TEST(SocialMediaNetwork, RawValuesAndNames)
{
    struct Case {
        SocialMediaNetwork network;
        const char *raw, *name;
    } cases[] = {
        { SocialMediaNetwork::facebook, "facebook", "Facebook" },
        { SocialMediaNetwork::twitter, "twitter", "Twitter" },
        { SocialMediaNetwork::instagram, "instagram", "Instagram" },
        { SocialMediaNetwork::linkedIn, "linkedin", "LinkedIn" },
        { SocialMediaNetwork::angelList, "angellist", "AngelList" },
        { SocialMediaNetwork::crunchbase, "crunchbase", "CrunchBase" },
        { SocialMediaNetwork::unknown, "unknown", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(rawValue(c.network).toStdString(), c.raw);
        EXPECT_EQ(name(c.network).toStdString(), c.name);
        EXPECT_EQ(socialMediaNetworkFromRawValue(QString::fromLatin1(c.raw)), c.network);
    }
    // Parsing is case-sensitive: neither the display name nor the enumerator's spelling is
    // accepted. The result is empty here, while the raw string "unknown" gives a set result
    // holding that network.
    EXPECT_FALSE(socialMediaNetworkFromRawValue(u"LinkedIn"));
    EXPECT_FALSE(socialMediaNetworkFromRawValue(u"linkedIn"));
}

TEST(SocialMedia, ReadsStringsOnlyAndFallsBackToUnknown)
{
    // username and url are optional so that an absent value and an empty string stay apart: the
    // last row expects a set "" where {} expects nothing. id has no such distinction and is "" for
    // a missing key as well as for 42.
    struct Case {
        const char *json;
        const char *id;
        std::optional<QString> username;
        SocialMediaNetwork network;
        std::optional<QString> url;
    } cases[] = {
        { R"({})", "", std::nullopt, SocialMediaNetwork::unknown, std::nullopt },
        { R"({"id": "jroe", "username": "Jane Roe", "network": "linkedin", "url": "https://l.example/jroe"})", "jroe",
            QStringLiteral("Jane Roe"), SocialMediaNetwork::linkedIn, QStringLiteral("https://l.example/jroe") },
        { R"({"id": "x", "network": "LinkedIn"})", "x", std::nullopt, SocialMediaNetwork::unknown, std::nullopt },
        { R"({"network": "myspace"})", "", std::nullopt, SocialMediaNetwork::unknown, std::nullopt },
        { R"({"network": 3})", "", std::nullopt, SocialMediaNetwork::unknown, std::nullopt },
        { R"({"id": 42, "username": null, "url": 42})", "", std::nullopt, SocialMediaNetwork::unknown, std::nullopt },
        { R"({"username": "", "url": ""})", "", QStringLiteral(""), SocialMediaNetwork::unknown, QStringLiteral("") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const SocialMedia profile(jsonObject(c.json));
        EXPECT_EQ(profile.id.toStdString(), c.id);
        EXPECT_EQ(profile.username, c.username);
        EXPECT_EQ(profile.network, c.network);
        EXPECT_EQ(profile.url, c.url);
    }
}

TEST(SocialMedia, WritesOptionalKeysOnlyWhenPresent)
{
    // What could not be read is not carried through: "Twitter" with a capital becomes unknown and
    // is written as such, and the null username and numeric url lose their keys. Comparing whole
    // objects also catches a key written by mistake.
    const SocialMedia bare(jsonObject(R"({"id": "1", "username": null, "url": 42, "network": "Twitter"})"));
    EXPECT_EQ(bare.json(), jsonObject(R"({"id": "1", "network": "unknown"})"));

    // The arguments are network, id and url; username stays unset, so its key must be missing.
    const SocialMedia made(SocialMediaNetwork::twitter, "jroe", "https://t.example/jroe");
    EXPECT_EQ(made.json(), jsonObject(R"({"id": "jroe", "network": "twitter", "url": "https://t.example/jroe"})"));

    const SocialMedia full(jsonObject(R"({"id": "9", "username": "jr", "network": "crunchbase", "url": "u"})"));
    EXPECT_EQ(full.json(), jsonObject(R"({"id": "9", "username": "jr", "network": "crunchbase", "url": "u"})"));
}
