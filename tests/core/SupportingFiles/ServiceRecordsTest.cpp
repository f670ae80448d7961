// The onboarding flags and the server configuration, read from and written
// to the service's JSON.
#include "support/Json.h"
#include "support/QtPrinters.h"

#include "SupportingFiles/Onboarding.h"
#include "SupportingFiles/ServerConfig.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Reads Onboarding and ServerConfig from JSON objects and checks the members and what json()
// writes back. These keys drive the first test, which sets one flag at a time. Both types take a
// value only in its own JSON type and otherwise fall back to a default: false for a flag, a fixed
// number for a setting. Neither carries unknown keys over to its output.
const char *const flagKeys[] = { "sendMessage", "activityFeed", "accessMessageTemplateGem", "saveMessageTemplateGem",
    "sendLaterGem", "shareLinkGem", "unsubscribeGem", "textFormattingGem", "calInviteGem", "followUpGem",
    "teamSharePrompt", "composeNoteGem" };

} // namespace

TEST(Onboarding, ReadsEachFlagUnderItsOwnKeyOnlyAsABoolean)
{
    // Each flag in turn is the only true one: a key read into the wrong
    // member shows as a second true flag or a missing one.
    for (const char *key : flagKeys) {
        SCOPED_TRACE(key);
        QJsonObject json { { QString::fromLatin1(key), true } };
        const Onboarding onboarding(json);
        const QJsonObject written = onboarding.json();
        // Together with the loop below this pins the output to exactly the twelve known keys.
        EXPECT_EQ(written.size(), 12);
        // qstrcmp gives 0 for equal texts, so true is expected for the current key alone. A
        // missing key reads as undefined, which equals neither true nor false, and fails as well.
        for (const char *other : flagKeys)
            EXPECT_EQ(written.value(QString::fromLatin1(other)), QJsonValue(qstrcmp(key, other) == 0)) << other;
    }

    struct Case {
        const char *json;
        bool sendMessage;
    } cases[] = {
        { R"({})", false },
        { R"({"sendMessage": true})", true },
        { R"({"sendMessage": false})", false },
        { R"({"sendMessage": "true"})", false },
        { R"({"sendMessage": 1})", false },
        { R"({"sendMessage": null})", false },
        { R"({"SendMessage": true})", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        // Nothing is converted: the text "true", the number 1 and null all read as false, and so
        // does a key with different capitals.
        EXPECT_EQ(Onboarding(jsonObject(c.json)).sendMessage, c.sendMessage);
    }
}

TEST(Onboarding, WritesTwelveBooleansAndDropsUnknownKeys)
{
    const Onboarding onboarding(jsonObject(R"({"calInviteGem": true, "followUpGem": true, "newHint": true})"));
    EXPECT_TRUE(onboarding.calInviteGem);
    EXPECT_TRUE(onboarding.followUpGem);
    const QJsonObject written = onboarding.json();
    EXPECT_EQ(written.size(), 12);
    EXPECT_FALSE(written.contains("newHint"));
    for (const QJsonValue &value : written)
        EXPECT_TRUE(value.isBool());
    // Reading the written object back must give an equal value, so writing loses none of the
    // flags.
    EXPECT_EQ(Onboarding(written), onboarding);
}

TEST(Onboarding, KeyCanBeReplaced)
{
    // key() is static and setKey replaces it for the whole process, so the default has to be
    // checked before the replacement.
    EXPECT_EQ(Onboarding::key(), "onboarding");
    Onboarding::setKey("onboarding-2");
    EXPECT_EQ(Onboarding::key(), "onboarding-2");
}

TEST(ServerConfig, ReadsIntegersOnlyAndKeepsItsId)
{
    struct Case {
        const char *json;
        // What each row should read as. The row with an empty object shows the defaults: 20, 20, 1
        // and 10.
        qint64 google, microsoftBatch, microsoftDelay, microsoftLimit;
    } cases[] = {
        { R"({})", 20, 20, 1, 10 },
        { R"({"googleBatchFetchSize": "20", "microsoftBatchFetchSize": "5", "microsoftFetchDelay": "2",
              "microsoftMessageLimit": "3"})",
            20, 20, 1, 10 },
        { R"({"googleBatchFetchSize": 50, "microsoftBatchFetchSize": 30, "microsoftFetchDelay": 4,
              "microsoftMessageLimit": 25})",
            50, 30, 4, 25 },
        { R"({"googleBatchFetchSize": 0, "microsoftFetchDelay": -3})", 0, 20, -3, 10 },
        { R"({"googleBatchFetchSize": 12.5, "microsoftFetchDelay": true, "microsoftMessageLimit": null})", 20, 20, 1,
            10 },
        { R"({"id": "other", "microsoftMessageLimit": 40})", 20, 20, 1, 40 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const ServerConfig config(jsonObject(c.json));
        // The id is fixed: even the row whose JSON says "other" keeps "server-config".
        EXPECT_EQ(config.id, "server-config");
        // A number in quotes is not parsed, and 12.5 is not rounded but gives the default 20.
        EXPECT_EQ(config.googleBatchFetchSize, c.google);
        EXPECT_EQ(config.microsoftBatchFetchSize, c.microsoftBatch);
        // Integers are taken without a range check, so -3 stays -3 here, as 0 does for the Google
        // batch size.
        EXPECT_EQ(config.microsoftFetchDelay, c.microsoftDelay);
        EXPECT_EQ(config.microsoftMessageLimit, c.microsoftLimit);
    }
}

TEST(ServerConfig, WritesItsIdAndFourNumbers)
{
    // The four numbers differ from each other and from every default, so a swapped or skipped
    // member shows up.
    const ServerConfig config(jsonObject(R"({"id": "x", "googleBatchFetchSize": 7, "microsoftBatchFetchSize": 8,
        "microsoftFetchDelay": 9, "microsoftMessageLimit": 11})"));
    const QJsonObject expected = jsonObject(R"({"id": "server-config", "googleBatchFetchSize": 7,
        "microsoftBatchFetchSize": 8, "microsoftFetchDelay": 9, "microsoftMessageLimit": 11})");
    // Compares whole objects, so a surplus key fails as much as a wrong value, and the "x" given
    // as id must be gone.
    EXPECT_EQ(config.json(), expected);
    EXPECT_EQ(ServerConfig(config.json()), config);
    EXPECT_EQ(ServerConfig::key(), "server-config");
}
