// The commit record: defaults, its stored form read back leniently, and the
// service paths it builds.
#include "CommitTestSupport.h"

#include "support/QtPrinters.h"
#include "support/VirtualClock.h"

#include "Base/Store/Cache.h"
#include "Base/Store/EntityRegistry.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// A fresh managed object of the commit entity, on which a test sets a single attribute before it
// builds a Commit from it. Nothing here saves it, so the store plays no part in what is read back.
ManagedObject commitRow()
{
    return ManagedObject(EntityRegistry::instance().entity(Commit::entityName()));
}

// Counts by id rather than fetching, so that a second save which added a row instead of replacing
// the first would show as 2.
qint64 storedRows(const QString &id)
{
    return Cache::sharedInstance().count(
        Query { .entity = Commit::entityName(), .parameters = QueryParameters { { "id", id } } });
}

} // namespace

TEST(Commit, NewCommitTakesItsDefaultsAndLaterCommitsComeStrictlyAfter)
{
    // The virtual clock has to be in place before the first commit is built, or its created time
    // could not be compared exactly below.
    VirtualClock &clock = VirtualClock::install();
    const Commit commit;
    // The id is a UUID in upper case with its dashes: 8, 4, 4, 4 and 12 hex digits, 36 characters
    // in all. A lower-case id fails the match.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(commit.id)
                    .hasMatch())
        << commit.id.toStdString();
    EXPECT_EQ(commit.status, CommitStatus::Ready);
    EXPECT_EQ(commit.method, HTTPMethod::get);
    EXPECT_EQ(commit.resourceType, ResourceType::Unknown);
    EXPECT_TRUE(commit.accountId.isEmpty() && commit.url.isEmpty() && commit.resourceId.isEmpty()
        && commit.identifier.isEmpty());
    EXPECT_FALSE(commit.canUndo);
    // These three are optionals, and a new commit has none of them, which is not the same as an
    // empty object or an empty text.
    EXPECT_FALSE(commit.params || commit.undoParams || commit.descriptionString);
    EXPECT_EQ(commit.created, clock.currentDateTime());

    // The clock does not move: each commit still comes after the one before.
    std::vector<Commit> burst(5);
    // Starts from the first commit, so the first of the five is compared with it as well. The
    // created time is what commits are sorted by, so two equal times would leave their order open.
    QDateTime previous = commit.created;
    for (const Commit &next : burst) {
        EXPECT_GT(next.created, previous);
        EXPECT_NE(next.id, commit.id);
        previous = next.created;
    }
    // A minute is well past the small steps that kept the burst apart, so the next commit takes
    // the clock's own time again and not one counted on from the last commit.
    clock.advance(60.0);
    EXPECT_EQ(Commit().created, clock.currentDateTime());
}

TEST(Commit, EveryFieldSurvivesTheStore)
{
    Commit commit = moveCommit("t1", "inbox", "archive");
    commit.status = CommitStatus::Processing;
    // One value of each JSON kind, with those that are easily mistaken for a missing key: empty
    // text, 0, false, null and an empty list. The big number is 2 to the power 53,
    // 9007199254740992, which does not fit in 32 bits.
    commit.params = QJsonObject {
        { "box", "archive" },
        { "empty", "" },
        { "zero", 0 },
        { "big", qint64(1) << 53 },
        { "fraction", 0.5 },
        { "no", false },
        { "nothing", QJsonValue::Null },
        { "list", QJsonArray {} },
        { "messages", QJsonArray { "m1", 2, true } },
        { "nested", QJsonObject { { "when", "2024-01-01T10:00:00.000Z" }, { "deep", QJsonObject { { "x", 1 } } } } },
        { "text", QString::fromUtf8("Réunion 日本") },
    };
    // An object without keys, not an absent one: it must come back as present and empty.
    commit.undoParams = QJsonObject {};
    commit.descriptionString = QStringLiteral("Moved to Archive");
    // The last three digits, 123, are milliseconds. A store that kept whole seconds would fail the
    // comparison.
    commit.created = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);

    Cache &cache = Cache::sharedInstance();
    // The first save of an id answers true. The second save below answers false although it
    // succeeds, so the answer tells a new record from a replaced one.
    ASSERT_TRUE(cache.save(commit));
    const std::optional<Commit> stored = cache.fetchSingle<Commit>(commit.singleQuery());
    // Has to stop the test here, since the lines below dereference the optional.
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, commit) << QJsonDocument(*stored->params).toJson().toStdString();
    // Integers stay integers.
    EXPECT_EQ(stored->params->value("big").toVariant().typeId(), QMetaType::LongLong);
    EXPECT_EQ(stored->params->value("fraction").toVariant().typeId(), QMetaType::Double);

    // Saving the same id again replaces the record.
    Commit again = commit;
    again.status = CommitStatus::Complete;
    // Optionals that held a value are emptied, so the save must clear what is stored. If it
    // skipped absent fields, the old params and description would come back in the fetch below.
    again.params.reset();
    again.descriptionString.reset();
    EXPECT_FALSE(cache.save(again));
    EXPECT_EQ(storedRows(commit.id), 1);
    EXPECT_EQ(*cache.fetchSingle<Commit>(commit.singleQuery()), again);
}

TEST(Commit, StoredValuesOfAnotherKindReadBackAsDefaults)
{
    // The clock stands still from here to the end of the table, so the case for an unreadable
    // created time can expect exactly the clock's time.
    VirtualClock &clock = VirtualClock::install();
    clock.advance(3600.0);
    const struct {
        const char *attribute;
        QVariant value;
        // A predicate instead of an expected value, since the cases look at fields of different
        // types. An invalid QVariant as the value stands for a missing attribute.
        std::function<bool(const Commit &)> holds;
        const char *expected;
    } cases[] = {
        { "status", "ready", [](const Commit &c) { return c.status == CommitStatus::Ready; }, "Ready" },
        { "status", "processing", [](const Commit &c) { return c.status == CommitStatus::Processing; }, "Processing" },
        { "status", "complete", [](const Commit &c) { return c.status == CommitStatus::Complete; }, "Complete" },
        { "status", "Ready", [](const Commit &c) { return c.status == CommitStatus::Error; }, "Error (case matters)" },
        { "status", "sent", [](const Commit &c) { return c.status == CommitStatus::Error; }, "Error" },
        { "status", QVariant(), [](const Commit &c) { return c.status == CommitStatus::Ready; }, "Ready (missing)" },
        { "status", 2, [](const Commit &c) { return c.status == CommitStatus::Ready; }, "Ready (not text)" },
        { "method", "PATCH", [](const Commit &c) { return c.method == HTTPMethod::patch; }, "PATCH" },
        { "method", "DELETE", [](const Commit &c) { return c.method == HTTPMethod::delete_; }, "DELETE" },
        { "method", "patch", [](const Commit &c) { return c.method == HTTPMethod::get; }, "GET (lower case)" },
        { "method", "FETCH", [](const Commit &c) { return c.method == HTTPMethod::get; }, "GET (unknown)" },
        { "method", QVariant(), [](const Commit &c) { return c.method == HTTPMethod::get; }, "GET (missing)" },
        { "resourceType", "threads", [](const Commit &c) { return c.resourceType == ResourceType::Thread; }, "Thread" },
        { "resourceType", "drafts", [](const Commit &c) { return c.resourceType == ResourceType::Draft; }, "Draft" },
        { "resourceType", "Threads", [](const Commit &c) { return c.resourceType == ResourceType::Unknown; },
            "Unknown" },
        { "canUndo", true, [](const Commit &c) { return c.canUndo; }, "true" },
        { "canUndo", 1, [](const Commit &c) { return !c.canUndo; }, "false (not a Boolean)" },
        { "params", QVariantMap { { "box", "inbox" } },
            [](const Commit &c) {
                // Comparing the optional with an object is false when there is none, so a lost
                // dictionary fails the case without being dereferenced.
                return c.params == QJsonObject { { "box", "inbox" } };
            },
            "the dictionary" },
        { "params", QVariantList { "box" }, [](const Commit &c) { return !c.params; }, "none (a list)" },
        { "undoParams", "box", [](const Commit &c) { return !c.undoParams; }, "none (text)" },
        { "id", QVariant(), [](const Commit &c) { return c.id.size() == 36 && c.id == c.id.toUpper(); }, "a new id" },
        { "accountId", 7, [](const Commit &c) { return c.accountId.isEmpty(); }, "empty (not text)" },
        { "created", "2024-01-01", [&](const Commit &c) { return c.created == clock.currentDateTime(); },
            "the moment of reading" },
        { "descriptionString", QVariant(), [](const Commit &c) { return !c.descriptionString; }, "none" },
        { "identifierString", "move-inbox-to-trash",
            [](const Commit &c) { return c.identifier == "move-inbox-to-trash"; }, "the identifier" },
    };
    for (const auto &entry : cases) {
        // Each case gets a new row, so an odd value from one case cannot reach the next.
        ManagedObject row = commitRow();
        row.setValue(QLatin1String(entry.attribute), entry.value);
        EXPECT_TRUE(entry.holds(Commit(row)))
            << entry.attribute << " = " << entry.value.toString().toStdString() << " should read as " << entry.expected;
    }
}

TEST(Commit, ServicePathOfItsResourceType)
{
    // Two commits that differ in resource type, which decides the middle segment: threads or
    // drafts. The default commit in the table has neither and gives unknown.
    Commit thread = threadCommit("t1");
    Commit draft;
    draft.resourceType = ResourceType::Draft;
    const struct {
        // A reference, also for the temporary Commit() in the table: brace initialisation keeps
        // that temporary alive as long as the table itself.
        const Commit &commit;
        std::optional<QString> id;
        std::optional<QString> action;
        // Without a version the path starts with v1. An absent id or action leaves no empty
        // segment: no id, "send" and 3 give v3/threads/send, with a single slash between the
        // parts.
        std::optional<int> version;
        QString expected;
    } cases[] = {
        { thread, std::nullopt, std::nullopt, std::nullopt, "v1/threads" },
        { thread, "5f1a2b", std::nullopt, 2, "v2/threads/5f1a2b" },
        { thread, "5f1a2b", "send", 2, "v2/threads/5f1a2b/send" },
        { thread, std::nullopt, "send", 3, "v3/threads/send" },
        { draft, "d1", std::nullopt, std::nullopt, "v1/drafts/d1" },
        { Commit(), "x", std::nullopt, 1, "v1/unknown/x" },
        // An id is one path segment, whatever it holds.
        { thread, "a/b?c#d e", std::nullopt, 2, "v2/threads/a%2Fb%3Fc%23d%20e" },
    };
    for (const auto &entry : cases)
        EXPECT_EQ(url(entry.commit, entry.id, entry.action, entry.version), entry.expected);
}

TEST(Commit, BatchElementCarriesItsParamsWholeAndAlwaysHasABody)
{
    // The body travels as JSON text in base64. It is decoded and compared as an object, so the
    // order of keys does not matter. Text that does not parse also yields an empty object, so
    // callers must check separately that a body is there.
    const auto decodedBody = [](const QJsonObject &element) {
        const QByteArray text = QByteArray::fromBase64(element.value("body").toString().toLatin1());
        return QJsonDocument::fromJson(text).object();
    };
    // Has no params at all, yet its body must be present as an empty object.
    Commit deletion = threadCommit("t9");
    deletion.method = HTTPMethod::delete_;
    Commit slashed = threadCommit("t1", "", QJsonObject { { "box", "archive" } });
    // An address that already starts with a slash must not get a second one: "v2/threads/t1" and
    // "/v2/threads/t1" both become "/v2/threads/t1".
    slashed.url = "/v2/threads/t1";
    const struct {
        Commit commit;
        QString method;
        QString url;
        QJsonObject body;
    } cases[] = {
        { threadCommit(
              "t1", "move-inbox-to-archive", QJsonObject { { "box", "archive" }, { "list", "" }, { "when", "" } }),
            "PATCH", "/v2/threads/t1", QJsonObject { { "box", "archive" }, { "list", "" }, { "when", "" } } },
        { threadCommit("t2", "thread-read",
              QJsonObject { { "read", false }, { "messages", QJsonArray {} }, { "count", 0 },
                  { "none", QJsonValue::Null }, { "nested", QJsonObject { { "list", "" } } } }),
            "PATCH", "/v2/threads/t2",
            QJsonObject { { "read", false }, { "messages", QJsonArray {} }, { "count", 0 },
                { "none", QJsonValue::Null }, { "nested", QJsonObject { { "list", "" } } } } },
        { deletion, "DELETE", "/v2/threads/t9", QJsonObject {} },
        { slashed, "PATCH", "/v2/threads/t1", QJsonObject { { "box", "archive" } } },
    };
    for (const auto &entry : cases) {
        const BatchRequest request = entry.commit.toBatchRequest();
        EXPECT_EQ(request.method, entry.commit.method);
        EXPECT_EQ(request.url, entry.url);
        // Checked before the dereference on the next line.
        ASSERT_TRUE(request.body);
        EXPECT_EQ(*request.body, entry.body);

        const QJsonObject element = request.json();
        EXPECT_EQ(element.value("method").toString(), entry.method);
        EXPECT_EQ(element.value("url").toString(), entry.url);
        // Without this check a missing body would pass for the deletion, because decoding nothing
        // also gives the empty object that case expects.
        ASSERT_TRUE(element.value("body").isString()) << entry.url.toStdString();
        EXPECT_EQ(decodedBody(element), entry.body);
    }
}

// A field the user cleared must reach the service as an empty text, or the
// service keeps the old one; a key the change does not touch stays out.
TEST(Commit, BatchElementSendsClearedTextsAndLeavesUntouchedKeysOut)
{
    // Empty text, a lone space and null are three different values here, and each must arrive as
    // it is, also inside a nested object.
    const QJsonObject params {
        { "subject", "" },
        { "note", "Call back" },
        { "name", " " },
        { "when", QJsonValue::Null },
        { "nested", QJsonObject { { "note", "" } } },
    };
    const Commit commit = threadCommit("t1", "thread-edit", params);
    const QJsonObject element = commit.toBatchRequest().json();
    const QJsonObject sent
        = QJsonDocument::fromJson(QByteArray::fromBase64(element.value("body").toString().toLatin1())).object();

    const struct {
        const char *key;
        std::optional<QJsonValue> expected; // none: the key is not sent
    } cases[] = {
        { "subject", QJsonValue("") },
        { "note", QJsonValue("Call back") },
        { "name", QJsonValue(" ") },
        { "when", QJsonValue(QJsonValue::Null) },
        { "nested", QJsonValue(QJsonObject { { "note", "" } }) },
        { "list", std::nullopt },
    };
    for (const auto &entry : cases) {
        if (entry.expected) {
            // Presence is checked apart from the value, so a dropped key is reported as left out
            // and not just as unequal.
            EXPECT_TRUE(sent.contains(entry.key)) << entry.key << " was left out";
            EXPECT_EQ(sent.value(entry.key), *entry.expected) << entry.key;
        } else {
            EXPECT_FALSE(sent.contains(entry.key)) << entry.key << " was sent though no change set it";
        }
    }
    // Catches keys the table does not name: five params went in, so exactly five must be sent.
    EXPECT_EQ(sent.size(), params.size());
}

// A reversal sends the undo body to the same address under the same id. Since a save of a known id
// replaces its record, the reversal takes the place of the original in the store, and the
// unchanged created time keeps its position in the order.
TEST(Commit, ReversalSwapsTheBodiesAndKeepsItsPlace)
{
    Commit move = moveCommit("t1", "inbox", "later");
    // Put in params only, with no counterpart in undoParams. The reversal must hold just {"box":
    // "inbox"}; one that laid the old values over the current params would still carry "when".
    move.params->insert("when", "2024-01-02T08:00:00.000Z");
    move.descriptionString = QStringLiteral("Moved to Read Later");
    move.status = CommitStatus::Complete;

    const Commit reversal = move.reversed(CommitStatus::Ready);
    EXPECT_EQ(reversal.id, move.id);
    EXPECT_EQ(reversal.created, move.created);
    EXPECT_EQ(reversal.identifier, move.identifier);
    EXPECT_EQ(reversal.url, move.url);
    EXPECT_EQ(reversal.method, move.method);
    EXPECT_EQ(reversal.accountId, move.accountId);
    EXPECT_EQ(reversal.resourceId, move.resourceId);
    EXPECT_EQ(reversal.status, CommitStatus::Ready);
    // The reversal has no undo body of its own, so it cannot be undone in turn.
    EXPECT_FALSE(reversal.canUndo);
    EXPECT_EQ(reversal.params, (QJsonObject { { "box", "inbox" } }));
    EXPECT_FALSE(reversal.undoParams || reversal.descriptionString);

    // With no undoParams to swap in, the reversed commit has no params either, whatever status is
    // asked for.
    EXPECT_FALSE(threadCommit("t2", "thread-read").reversed(CommitStatus::Error).params);
}
