// The typed reads of a managed object, over rows read back from a real store
// file and over objects filled in memory.
#include "StoreTestSupport.h"

#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/EntityRegistry.h"
#include "Base/Store/ManagedObjectContext.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <map>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// What each typed read gives for one attribute; absent where not set.
struct Reads {
    std::optional<QString> string = std::nullopt;
    std::optional<QDateTime> date = std::nullopt;
    std::optional<bool> boolean = std::nullopt;
    std::optional<qint64> integer = std::nullopt;
    std::optional<QStringList> strings = std::nullopt;
};

void expectReads(const ManagedObject &object, const char *key, const Reads &expected)
{
    SCOPED_TRACE(key);
    EXPECT_EQ(object.string(key), expected.string);
    EXPECT_EQ(object.date(key), expected.date);
    if (const std::optional<QDateTime> date = object.date(key)) {
        EXPECT_EQ(date->timeSpec(), Qt::UTC);
    }
    EXPECT_EQ(object.boolean(key), expected.boolean);
    EXPECT_EQ(object.integer(key), expected.integer);
    EXPECT_EQ(object.strings(key), expected.strings);
}

TEST(ManagedObjectReads, StoredValuesReadAsTheirOwnKindOnly)
{
    clearTestTables();
    const QDateTime created(QDate(2023, 12, 31), QTime(23, 59, 59, 987), QTimeZone(3600 * 5));
    Note full = Note::make("full", 42);
    full.title = "";
    full.priority = -7;
    full.score = 2.5;
    full.pinned = true;
    full.created = created;
    full.due = created.addDays(1);
    full.attachment = "bytes";
    full.extra = QVariantList { "a", "b" };
    full.remark = "said";
    Note mixed = Note::make("mixed");
    mixed.extra = QVariantList { "a", 1 };
    Note dated = Note::make("dated");
    dated.extra = QVariantMap { { "when", created } };
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Note> { full, mixed, dated }, false));

    const std::map<QString, ManagedObject> rows = storedNotes();
    ASSERT_EQ(rows.size(), 3u);
    const ManagedObject &stored = rows.at("full");
    const QDateTime utc = created.toUTC();
    const struct {
        const char *key;
        Reads reads;
    } cases[] = {
        { "id", { .string = "full" } }, { "title", { .string = "" } }, // empty, not absent
        { "remark", { .string = "said" } }, { "rank", { .integer = 42 } },
        { "priority", { .integer = -7 } }, // a 16-bit integer
        { "score", {} }, // a double is no integer
        { "pinned", { .boolean = true } }, // a Boolean is no integer
        { "created", { .date = utc } }, // in UTC, the same moment
        { "due", { .date = utc.addDays(1) } }, { "attachment", {} }, // bytes are no string
        { "extra", { .strings = QStringList { "a", "b" } } }, // a transformable list of strings
        { "colour", {} }, // no such attribute
    };
    for (const auto &c : cases)
        expectReads(stored, c.key, c.reads);

    // NULL, a list with a number in it and a dictionary are none of the kinds.
    const ManagedObject &empty = rows.at("mixed");
    expectReads(empty, "remark", {});
    expectReads(empty, "due", {});
    expectReads(empty, "extra", {});
    expectReads(rows.at("dated"), "extra", {});
}

TEST(ManagedObjectReads, ValuesSetInMemoryReadByTheirKindToo)
{
    ManagedObject object(EntityRegistry::instance().entity(Note::entityName()));
    const QDateTime local(QDate(2024, 5, 1), QTime(9, 30), QTimeZone(-3600 * 4));
    object.setValue("id", 7); // an integer where a string belongs
    object.setValue("title", QString()); // a null string is still a string
    object.setValue("folder", QStringList { "x", "y" });
    object.setValue("rank", qlonglong(1) << 40);
    object.setValue("score", QDateTime()); // an invalid date is no value
    object.setValue("created", local);
    object.setValue("extra", QVariantList {});
    object.setValue("remark", "2024-05-01T09:30:00Z"); // a date's text is no date

    expectReads(object, "id", { .integer = 7 });
    expectReads(object, "title", { .string = "" });
    expectReads(object, "folder", { .strings = QStringList { "x", "y" } });
    expectReads(object, "rank", { .integer = qint64(1) << 40 });
    expectReads(object, "score", {});
    expectReads(object, "created", { .date = local.toUTC() });
    expectReads(object, "extra", { .strings = QStringList {} });
    expectReads(object, "remark", { .string = "2024-05-01T09:30:00Z" });
    expectReads(object, "due", {}); // never set
}

TEST(ManagedObjectReads, DictionariesReadAsJsonAndNothingElseDoes)
{
    clearTestTables();
    Note mapped = Note::make("mapped");
    mapped.extra = QVariantMap { { "k", "v" }, { "n", 2 } };
    Note listed = Note::make("listed");
    listed.extra = QVariantList { QVariantMap { { "k", "v" } } };
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Note> { mapped, listed }, false));

    const std::map<QString, ManagedObject> rows = storedNotes();
    ASSERT_EQ(rows.size(), 2u);
    const QJsonObject expected { { "k", "v" }, { "n", 2 } };
    EXPECT_EQ(rows.at("mapped").dictionary("extra"), expected);
    // A list of dictionaries is no dictionary, but each of its elements is one.
    EXPECT_EQ(rows.at("listed").dictionary("extra"), std::nullopt);
    const QVariantList elements = rows.at("listed").value("extra").toList();
    ASSERT_EQ(elements.size(), 1);
    EXPECT_EQ(ManagedObject::dictionaryOf(elements.first()), (QJsonObject { { "k", "v" } }));
    // NULL, a string, no such attribute.
    EXPECT_EQ(rows.at("mapped").dictionary("remark"), std::nullopt);
    EXPECT_EQ(rows.at("mapped").dictionary("id"), std::nullopt);
    EXPECT_EQ(rows.at("mapped").dictionary("colour"), std::nullopt);

    // A JSON object held in memory reads back as itself.
    ManagedObject object(EntityRegistry::instance().entity(Note::entityName()));
    object.setValue("extra", QVariant(expected));
    EXPECT_EQ(object.dictionary("extra"), expected);
    EXPECT_EQ(ManagedObject::dictionaryOf(QVariant(QJsonArray { 1 })), std::nullopt);
}

} // namespace
