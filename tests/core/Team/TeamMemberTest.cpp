// A team member as the service sends it and as the key-value store keeps it.
#include "Team/TeamMember.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace orvanta;

namespace {

// Text that does not parse, or is not an object, gives an empty object, so a typo in a row would
// act like the "{}" case.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

TEST(TeamMemberRecord, ReadsTextsOnlyAndWritesAllFiveKeys)
{
    struct Row {
        const char *name;
        const char *json;
        QJsonObject written;
    };
    // Builds the full record a member writes: the five keys are present even where the value is
    // empty.
    const auto all = [](const char *id, const char *first, const char *last, const char *email, const char *photo) {
        return QJsonObject { { "id", id }, { "firstName", first }, { "lastName", last }, { "email", email },
            { "photoUrl", photo } };
    };
    // Values of another type read as empty and are not converted: an id of 7 becomes "", not "7".
    const Row rows[] = {
        { "every key", R"({"id": "u1", "firstName": "Iris", "lastName": "Marlow", "email": "iris@x.io",
              "photoUrl": "img/avatar/4.png"})",
            all("u1", "Iris", "Marlow", "iris@x.io", "img/avatar/4.png") },
        { "no picture: written empty", R"({"id": "u2", "firstName": "Teo", "email": "teo@x.io"})",
            all("u2", "Teo", "", "teo@x.io", "") },
        { "unknown keys dropped", R"({"id": "u3", "role": "admin", "team": "t1"})", all("u3", "", "", "", "") },
        { "values that are no texts", R"({"id": 7, "firstName": ["x"], "email": null, "photoUrl": {}})",
            all("", "", "", "", "") },
        { "an empty object", "{}", all("", "", "", "", "") },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const TeamMember member(object(row.json));
        // Comparing the whole object also shows that keys such as "role" are not carried over,
        // which a check of single fields would miss.
        EXPECT_EQ(member.json(), row.written);
        // What the store keeps reads back the same.
        EXPECT_EQ(TeamMember(member.json()).json(), row.written);
    }
    EXPECT_EQ(TeamMember().json(), all("", "", "", "", ""));
}

} // namespace
