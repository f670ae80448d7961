// The typed writes of an optional field on a managed object: a value is held
// as the kind the typed read gives back, none as NULL, in memory and through
// a real store file; and every column kind stored as older stores hold it.
#include "StoreTestSupport.h"

#include "Base/Store/AttributeCodec.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/EntityRegistry.h"
#include "Base/Store/ManagedObjectContext.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCborValue>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <sqlite3.h>

#include <functional>
#include <map>

using namespace orvanta;
using namespace orvanta::test;

namespace managedobjectwrites {
namespace {

// One typed write: the attribute, the write with a value and what reading
// it back gives, as a text to compare (empty for no value).
struct WriteCase {
    const char *name;
    const char *key;
    std::function<void(ManagedObject &)> writeValue;
    std::function<void(ManagedObject &)> writeNone;
    std::function<QString(const ManagedObject &)> read;
    QString expected;
};

// Three hours behind UTC and late on a leap day, so conversion moves the time over midnight and
// into the next month: 2024-02-29 23:15:30.250 becomes 2024-03-01 02:15:30.250 in UTC. A write
// that dropped the offset or the milliseconds would read back as a different text.
const QDateTime local(QDate(2024, 2, 29), QTime(23, 15, 30, 250), QTimeZone(3600 * -3));
const QJsonObject dictionary { { "name", "Ann" }, { "count", 3 }, { "tags", QJsonArray { "a", "b" } } };

// The overloads turn a typed read into a comparable text with its kind in front. The prefix is
// what keeps an empty value apart from none: an empty string gives "string:", while nullopt gives
// an empty text.
QString text(const std::optional<QString> &value)
{
    return value ? QStringLiteral("string:") + *value : QString();
}
QString text(const std::optional<QDateTime> &value)
{
    return value ? QStringLiteral("date:") + value->toString(Qt::ISODateWithMs) : QString();
}
QString text(const std::optional<bool> &value)
{
    return value ? QStringLiteral("bool:") + (*value ? "true" : "false") : QString();
}
QString text(const std::optional<qint64> &value)
{
    return value ? QStringLiteral("integer:") + QString::number(*value) : QString();
}
QString text(const std::optional<QStringList> &value)
{
    return value ? QStringLiteral("strings:") + value->join(u'|') : QString();
}
// Picks the member count, the name, the count and the second tag instead of printing JSON, so the
// order of keys plays no part. The test dictionary gives 3:Ann:3:b after the prefix; a missing
// name would leave its place empty and a missing count would give 0.
QString text(const std::optional<QJsonObject> &value)
{
    return value ? QStringLiteral("dictionary:") + QString::number(value->size()) + u':'
            + value->value("name").toString() + u':' + QString::number(value->value("count").toInteger()) + u':'
            + value->value("tags").toArray().at(1).toString()
                 : QString();
}

// T has to be named by the caller, because std::nullopt alone says nothing about the type. The
// optional is captured by value, but key is captured as a bare pointer and must outlive the
// returned function; the string literals passed by writeCases do.
template<class T> std::function<void(ManagedObject &)> write(const char *key, std::optional<T> value)
{
    return [key, value](ManagedObject &object) { object.setValue(key, value); };
}

std::vector<WriteCase> writeCases()
{
    // Values sit where a careless conversion would lose them: an empty string and false could pass
    // for none, and qint64(-1) << 40 is -1099511627776, far outside 32 bits. The list and the
    // dictionary both go to extra, so one attribute is seen holding either kind.
    return {
        { "a string", "remark", write<QString>("remark", QStringLiteral("said")),
            write<QString>("remark", std::nullopt), [](const ManagedObject &o) { return text(o.string("remark")); },
            "string:said" },
        { "an empty string is a value", "title", write<QString>("title", QString("")),
            write<QString>("title", std::nullopt), [](const ManagedObject &o) { return text(o.string("title")); },
            "string:" },
        { "a date, read in UTC", "due", write<QDateTime>("due", local), write<QDateTime>("due", std::nullopt),
            [](const ManagedObject &o) { return text(o.date("due")); },
            "date:" + local.toUTC().toString(Qt::ISODateWithMs) },
        { "false is a value", "pinned", write<bool>("pinned", false), write<bool>("pinned", std::nullopt),
            [](const ManagedObject &o) { return text(o.boolean("pinned")); }, "bool:false" },
        { "a 64-bit integer", "rank", write<qint64>("rank", qint64(-1) << 40), write<qint64>("rank", std::nullopt),
            [](const ManagedObject &o) { return text(o.integer("rank")); },
            "integer:" + QString::number(qint64(-1) << 40) },
        { "a list of strings", "extra", write<QStringList>("extra", QStringList { "x", "", "z" }),
            write<QStringList>("extra", std::nullopt), [](const ManagedObject &o) { return text(o.strings("extra")); },
            "strings:x||z" },
        { "a dictionary", "extra", write<QJsonObject>("extra", dictionary), write<QJsonObject>("extra", std::nullopt),
            [](const ManagedObject &o) { return text(o.dictionary("extra")); }, "dictionary:3:Ann:3:b" },
    };
}

// A note row with every column of the rest filled, so a NULL is the write's.
ManagedObject &insertNote(ManagedObjectContext &context, const QString &id)
{
    ManagedObject &object = Note::make(id).managedObject(context);
    object.setValue("remark", QStringLiteral("before"));
    object.setValue("due", local);
    object.setValue("extra", QVariantList { "before" });
    return object;
}

TEST(ManagedObjectWrites, AValueReadsBackAsItsKindAndNoneAsNullInMemory)
{
    for (const WriteCase &c : writeCases()) {
        SCOPED_TRACE(c.name);
        ManagedObject object(EntityRegistry::instance().entity(Note::entityName()));
        c.writeValue(object);
        EXPECT_EQ(c.read(object), c.expected);
        EXPECT_TRUE(object.problem().isEmpty());
        // None replaces the value with NULL, as an attribute never set.
        c.writeNone(object);
        EXPECT_EQ(c.read(object), QString());
        EXPECT_FALSE(object.value(c.key).isValid());
    }
}

TEST(ManagedObjectWrites, AValueAndNoneSurviveTheStoreFile)
{
    clearTestTables();
    const std::vector<WriteCase> cases = writeCases();
    {
        // The variant owns the context, so the inner block ends its life before storedNotes reads
        // the rows. get_if gives a null pointer when the variant holds an error, which the
        // assertion catches before the context is used.
        ContextOrError created = CoreDataStackManager::sharedManager().createPrivateQueueContext();
        auto *context = std::get_if<std::unique_ptr<ManagedObjectContext>>(&created);
        ASSERT_TRUE(context);
        // Each case gets two rows, numbered by its index: case 0 makes value-0 and none-0. The
        // seven cases save fourteen rows together.
        for (std::size_t i = 0; i < cases.size(); ++i) {
            cases[i].writeValue(insertNote(**context, QStringLiteral("value-%1").arg(i)));
            ManagedObject &none = insertNote(**context, QStringLiteral("none-%1").arg(i));
            // The value goes in first, so that the none after it has to replace a pending write of
            // the same attribute.
            cases[i].writeValue(none);
            cases[i].writeNone(none);
        }
        ASSERT_FALSE((*context)->save().has_value());
    }

    const std::map<QString, ManagedObject> rows = storedNotes();
    ASSERT_EQ(rows.size(), cases.size() * 2);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const ManagedObject &value = rows.at(QStringLiteral("value-%1").arg(i));
        const ManagedObject &none = rows.at(QStringLiteral("none-%1").arg(i));
        EXPECT_EQ(cases[i].read(value), cases[i].expected);
        EXPECT_EQ(cases[i].read(none), QString());
        EXPECT_FALSE(none.value(cases[i].key).isValid()); // NULL in the file
        // The other columns are as the row was made.
        EXPECT_EQ(value.string("id"), QStringLiteral("value-%1").arg(i));
        EXPECT_EQ(none.string("folder"), QStringLiteral("inbox"));
    }
}

TEST(ManagedObjectWrites, AnUnknownAttributeFailsTheObjectWithOrWithoutAValue)
{
    for (const bool withValue : { true, false }) {
        SCOPED_TRACE(withValue);
        ManagedObject object(EntityRegistry::instance().entity(Note::entityName()));
        // The conditional is an optional QString in both rounds, so the typed write is called for
        // none as well. The unknown name leaves a problem on the object instead of stopping at the
        // call, and writing none does not excuse it.
        object.setValue("colour", withValue ? std::optional<QString>("red") : std::nullopt);
        EXPECT_FALSE(object.problem().isEmpty());
    }
}

} // namespace
} // namespace managedobjectwrites

namespace managedobjectwrites {
namespace {

// Transformable values from large to small, so that a batch writing each
// row into the last row's buffers would show a leftover.
std::vector<QVariant> transformables()
{
    const QDateTime date(QDate(2024, 2, 29), QTime(23, 15, 30, 250), Qt::UTC);
    // Between them the values cover nesting, an integer below the 32-bit range, a key outside
    // ASCII, an unpaired surrogate, a missing value, an empty list and a bare number. Their order
    // matters: the list of forty maps comes first and the single integer last.
    return {
        QVariantList(40, QVariantMap { { "name", "Ann" }, { "when", date }, { "n", qlonglong(-5000000000LL) } }),
        QVariantMap { { "type", "noReply" }, { "when", date }, { "whenRelative", 3 }, { "ünï", 2.5 } },
        QVariantList {
            QStringLiteral("Zoë <zoe@example.com>"), QString(QChar(0xD800)) + QStringLiteral("x"), true, QVariant() },
        QStringList { "a", "b" },
        QVariantList {},
        qlonglong(7),
    };
}

void bindCbor(sqlite3_stmt *statement, int index, const QByteArray &bytes)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. The caller passes a temporary
    // array that is gone before the statement is stepped, so a borrowed pointer would dangle.
    sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

} // namespace

// Every column kind written by a batch is stored as the store wrote it
// before (transformables as QCborValue encodes them), and a row written
// that way by hand reads back equal to the batch's.
TEST(ManagedObjectWrites, EveryColumnKindIsStoredAsBeforeAndReadsBackAsAnOlderRow)
{
    clearTestTables();
    const std::vector<QVariant> extras = transformables();
    std::vector<Note> notes;
    for (std::size_t i = 0; i < extras.size(); ++i) {
        // The index drives each column, so that neighbouring rows differ and gaps fall in
        // different places. Row 4 has rank 4000010, priority 1, score 1.0, a twelve-byte
        // attachment and a due date; row 3 has rank 3000007, no title, no remark and no due date.
        Note note = Note::make(QStringLiteral("new-%1").arg(i), qint64(i) * 1000003 - 2, QStringLiteral("Ïnbox"));
        note.title = i % 2 ? QString() : QStringLiteral("Title %1 ü").arg(i);
        note.priority = int(i) - 3;
        note.score = 0.25 * double(i);
        note.pinned = i % 2;
        note.created = QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(i) * 3600);
        note.due = i % 3 ? std::optional<QDateTime>(note.created.addDays(1)) : std::nullopt;
        note.attachment = QByteArray(int(i) * 3, char(i));
        note.extra = extras[i];
        note.remark = i % 2 ? std::optional<QString>() : QStringLiteral("remark");
        notes.push_back(note);
    }
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(notes));

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath()).constData(), &db), SQLITE_OK);
    sqlite3_stmt *read = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT \"extra\" FROM \"Note\" WHERE \"id\" = ?", -1, &read, nullptr), SQLITE_OK);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        const QByteArray id = notes[i].id.toUtf8();
        sqlite3_bind_text(read, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
        // The pointer from sqlite3_column_blob is valid only until the statement is stepped, reset
        // or finalized, so the bytes are copied into the array before the reset below.
        const QByteArray stored(static_cast<const char *>(sqlite3_column_blob(read, 0)), sqlite3_column_bytes(read, 0));
        EXPECT_EQ(stored.toHex(), QCborValue::fromVariant(extras[i]).toCbor().toHex());
        // A stepped statement has to be reset before new values can be bound to it; the next round
        // reuses it for the next id.
        sqlite3_reset(read);
    }
    sqlite3_finalize(read);

    // The same rows as an older store holds them: every other column copied,
    // the transformable as QCborValue encodes it.
    char *message = nullptr;
    // substr counts from 1, so position 4 of new-3 starts at the dash and the copy becomes old-3.
    // Extra is cleared in the copies, so the older rows can get it only from the update below and
    // not from the batch's bytes. The temporary table goes away with the connection.
    ASSERT_EQ(
        sqlite3_exec(db,
            "CREATE TEMP TABLE copy AS SELECT * FROM \"Note\"; UPDATE copy SET \"id\" = 'old' || substr(\"id\", 4),"
            " \"extra\" = NULL; INSERT INTO \"Note\" SELECT * FROM copy;",
            nullptr, nullptr, &message),
        SQLITE_OK)
        << message;
    sqlite3_stmt *update = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "UPDATE \"Note\" SET \"extra\" = ? WHERE \"id\" = ?", -1, &update, nullptr), SQLITE_OK);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        bindCbor(update, 1, QCborValue::fromVariant(extras[i]).toCbor());
        const QByteArray id = QStringLiteral("old-%1").arg(i).toUtf8();
        sqlite3_bind_text(update, 2, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(update), SQLITE_DONE);
        sqlite3_reset(update);
    }
    // Statements are finalized before the close, because sqlite3_close refuses with SQLITE_BUSY
    // while one is left.
    sqlite3_finalize(update);
    sqlite3_close(db);

    const std::map<QString, ManagedObject> rows = storedNotes();
    ASSERT_EQ(rows.size(), notes.size() * 2);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        const Note written(rows.at(QStringLiteral("new-%1").arg(i)));
        const Note older(rows.at(QStringLiteral("old-%1").arg(i)));
        // Both rows are held to the original note, not just to each other, so a difference shared
        // by the two would still show. Title is a plain string, so a null one and an empty one
        // compare as equal.
        for (const Note *note : { &written, &older }) {
            EXPECT_EQ(note->title, notes[i].title);
            EXPECT_EQ(note->folder, notes[i].folder);
            EXPECT_EQ(note->rank, notes[i].rank);
            EXPECT_EQ(note->priority, notes[i].priority);
            EXPECT_EQ(note->score, notes[i].score);
            EXPECT_EQ(note->pinned, notes[i].pinned);
            EXPECT_EQ(note->created, notes[i].created);
            EXPECT_EQ(note->due, notes[i].due);
            EXPECT_EQ(note->attachment, notes[i].attachment);
            EXPECT_EQ(note->remark, notes[i].remark);
        }
        // Read as the encoded value reads (an unpaired surrogate does not
        // survive UTF-8), and as the older row.
        EXPECT_EQ(AttributeCodec::plain(written.extra),
            QCborValue::fromCbor(QCborValue::fromVariant(extras[i]).toCbor()).toVariant());
        EXPECT_EQ(AttributeCodec::plain(written.extra), AttributeCodec::plain(older.extra));
    }
}

} // namespace managedobjectwrites
