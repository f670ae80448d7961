// The checkpoint record: its stored form, its lenient reading and its keys.
#include "Base/Sync/APISyncHistory.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace orvanta;
using namespace orvanta::test;

namespace {

const QDateTime written(QDate(2018, 3, 2), QTime(9, 5, 3, 250), Qt::UTC);

TEST(APISyncHistoryTest, StoredFormReadsBackUnchanged)
{
    for (const bool complete : { false, true }) {
        const APISyncHistory record(QStringLiteral("d1"), written, complete);
        const QJsonObject json = record.json();
        EXPECT_EQ(json.keys(), QStringList({ "complete", "id", "updatedDate" }));
        EXPECT_TRUE(json.value(QLatin1StringView("updatedDate")).isDouble()) << "a date value, never text";
        // Through text, as the key-value store may keep it.
        const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(json).toJson()).object();
        EXPECT_EQ(APISyncHistory(reread), record);
    }
}

struct LenientCase {
    const char *name;
    const char *json;
    QString id;
    bool nowDate; // true: the current time; false: `written`
    bool complete;
};

void PrintTo(const LenientCase &c, std::ostream *os)
{
    *os << c.name;
}

class APISyncHistoryLenientTest : public ::testing::TestWithParam<LenientCase> { };

TEST_P(APISyncHistoryLenientTest, WrongOrMissingEntriesKeepTheirDefaults)
{
    const QDateTime now(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    VirtualClock::install(now);
    const LenientCase &c = GetParam();
    const QJsonObject json = QJsonDocument::fromJson(c.json).object();
    const APISyncHistory record(json);
    EXPECT_EQ(record.id, c.id);
    EXPECT_EQ(record.updatedDate, c.nowDate ? now : written);
    EXPECT_EQ(record.complete, c.complete);
}

INSTANTIATE_TEST_SUITE_P(Records, APISyncHistoryLenientTest,
    ::testing::Values(LenientCase { "Empty", "{}", "", true, false },
        LenientCase { "Whole", R"({"id":"x","updatedDate":1519981503250,"complete":true})", "x", false, true },
        LenientCase { "DateAsText", R"({"id":"x","updatedDate":"2018-03-02T09:05:03.250Z"})", "x", true, false },
        LenientCase { "DateWithAFraction", R"({"updatedDate":1519981503250.5})", "", true, false },
        LenientCase { "DateOutOfRange", R"({"updatedDate":1e300})", "", true, false },
        LenientCase { "IdAsNumber", R"({"id":7,"updatedDate":1519981503250})", "", false, false },
        LenientCase { "CompleteAsText", R"({"complete":"true"})", "", true, false },
        LenientCase { "CompleteAsNumber", R"({"complete":1})", "", true, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(APISyncHistoryTest, KeyScheme)
{
    const std::vector<std::pair<QString, const char *>> keys = {
        { APISyncHistory::fullKey(QStringLiteral("drafts")), "apiSyncHistory-drafts-full" },
        { APISyncHistory::incrementalKey(QStringLiteral("activities")), "apiSyncHistory-activities-incremental" },
        { APISyncHistory::fullKey(QStringLiteral("templates-team-t1")), "apiSyncHistory-templates-team-t1-full" },
        { APISyncHistory::incrementalKey(QStringLiteral("templates-team-t1")),
            "apiSyncHistory-templates-team-t1-incremental" },
        { APISyncHistory::fullKey(QStringLiteral("team-contacts-t1")), "apiSyncHistory-team-contacts-t1-full" },
        { APISyncHistory::historyKey(), "apiSyncHistory-history2" },
        { APISyncHistory::teamHistoryKey(QStringLiteral("t1")), "apiSyncHistory-history-team-t12" },
    };
    for (const auto &[key, expected] : keys)
        EXPECT_EQ(key, QString::fromLatin1(expected));
    EXPECT_NE(APISyncHistory::fullKey(QStringLiteral("templates")),
        APISyncHistory::fullKey(QStringLiteral("templates-team-t1")));
}

TEST(APISyncHistoryTest, ExpiresThirtyCalendarDaysAfterWriting)
{
    EXPECT_EQ(APISyncHistory::expiration(written), QDateTime(QDate(2018, 4, 1), QTime(9, 5, 3, 250), Qt::UTC));
}

} // namespace
