/*
 * Registers two entities with the store and gives the tests typed records for them, together with
 * ways to look at the store from outside. A record becomes a query or a new object in a context,
 * and a fetched object is turned back into a record; the attribute names in these conversions must
 * match the registered ones. Some helpers go through Cache, while storedNotes takes a context
 * straight from the manager. RawDatabase uses its own SQLite connection, so a test can compare
 * what the store reports with what the file holds.
 */
#include "StoreTestSupport.h"

#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/EntityRegistry.h"
#include "Base/Store/ManagedObjectContext.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <unistd.h>

namespace orvanta::test {

namespace {

// A namespace-scope object, so the entity is registered during static initialisation, before a
// test can open the store. Changing an attribute or index here changes the schema that the
// migration tests count and hash.
const EntityRegistration noteEntity(EntityDescription(QStringLiteral("Note"),
    {
        { QStringLiteral("id"), AttributeType::String },
        { QStringLiteral("title"), AttributeType::String },
        { QStringLiteral("folder"), AttributeType::String },
        { QStringLiteral("rank"), AttributeType::Integer64 },
        { QStringLiteral("priority"), AttributeType::Integer16 },
        { QStringLiteral("score"), AttributeType::Double },
        { QStringLiteral("pinned"), AttributeType::Boolean },
        { QStringLiteral("created"), AttributeType::Date },
        { QStringLiteral("due"), AttributeType::Date },
        { QStringLiteral("attachment"), AttributeType::Binary },
        { QStringLiteral("extra"), AttributeType::Transformable },
        { QStringLiteral("remark"), AttributeType::String },
    },
    { { { QStringLiteral("id") } }, { { QStringLiteral("folder"), QStringLiteral("created") } } }));

// The index covers the same two attributes, in the same order, that singleQuery matches on.
const EntityRegistration markEntity(EntityDescription(QStringLiteral("Mark"),
    {
        { QStringLiteral("threadId"), AttributeType::String },
        { QStringLiteral("messageId"), AttributeType::String },
        { QStringLiteral("label"), AttributeType::String },
    },
    { { { QStringLiteral("threadId"), QStringLiteral("messageId") } } }));

} // namespace

// Missing values mostly fall back to the default of their type: a NULL rank reads as 0 and a NULL
// title as an empty string. Only due and remark keep absence apart.
Note::Note(const ManagedObject &object)
{
    id = object.value(QStringLiteral("id")).toString();
    title = object.value(QStringLiteral("title")).toString();
    folder = object.value(QStringLiteral("folder")).toString();
    rank = object.value(QStringLiteral("rank")).toLongLong();
    priority = object.value(QStringLiteral("priority")).toInt();
    score = object.value(QStringLiteral("score")).toDouble();
    pinned = object.value(QStringLiteral("pinned")).toBool();
    created = object.value(QStringLiteral("created")).toDateTime();
    const QVariant dueValue = object.value(QStringLiteral("due"));
    // Without this test a missing date would become a present but invalid one.
    if (dueValue.isValid())
        due = dueValue.toDateTime();
    attachment = object.value(QStringLiteral("attachment")).toByteArray();
    // Kept as a QVariant because a transformable attribute has no single fixed type to convert to.
    extra = object.value(QStringLiteral("extra"));
    const QVariant remarkValue = object.value(QStringLiteral("remark"));
    if (remarkValue.isValid())
        remark = remarkValue.toString();
}

Query Note::singleQuery() const
{
    return Query { .entity = entityName(), .parameters = QueryParameters { { QStringLiteral("id"), id } } };
}

// Inserts a new object each time and does not look for one with the same id. The reference comes
// from the context, so use it only while the context lives.
ManagedObject &Note::managedObject(ManagedObjectContext &context) const
{
    ManagedObject &object = context.insertNewObject(entityName());
    object.setValue(QStringLiteral("id"), id);
    object.setValue(QStringLiteral("title"), title);
    object.setValue(QStringLiteral("folder"), folder);
    object.setValue(QStringLiteral("rank"), rank);
    object.setValue(QStringLiteral("priority"), priority);
    object.setValue(QStringLiteral("score"), score);
    object.setValue(QStringLiteral("pinned"), pinned);
    object.setValue(QStringLiteral("created"), created);
    object.setValue(QStringLiteral("due"), due);
    object.setValue(QStringLiteral("attachment"), attachment);
    object.setValue(QStringLiteral("extra"), extra);
    // Handed over without unwrapping, so that no remark stays distinct from an empty one.
    object.setValue(QStringLiteral("remark"), remark);
    return object;
}

Note Note::make(const QString &id, qint64 rank, const QString &folder)
{
    Note note;
    note.id = id;
    note.title = QStringLiteral("title of ") + id;
    note.folder = folder;
    note.rank = rank;
    // The time follows the rank, one minute per step from noon: rank 7 gives 12:07. Sorting by
    // created therefore agrees with sorting by rank, and UTC keeps the result independent of the
    // machine's time zone.
    note.created = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC).addSecs(rank * 60);
    return note;
}

Mark::Mark(const ManagedObject &object)
    : threadId(object.value(QStringLiteral("threadId")).toString())
    , messageId(object.value(QStringLiteral("messageId")).toString())
    , label(object.value(QStringLiteral("label")).toString())
{
}

// Both ids are needed, because messages of one thread share the threadId.
Query Mark::singleQuery() const
{
    return Query { .entity = entityName(),
        .parameters
        = QueryParameters { { QStringLiteral("threadId"), threadId }, { QStringLiteral("messageId"), messageId } } };
}

ManagedObject &Mark::managedObject(ManagedObjectContext &context) const
{
    ManagedObject &object = context.insertNewObject(entityName());
    object.setValue(QStringLiteral("threadId"), threadId);
    object.setValue(QStringLiteral("messageId"), messageId);
    object.setValue(QStringLiteral("label"), label);
    return object;
}

// Reads through a context of its own and returns the objects unconverted, so a test can inspect
// stored values before Note applies its defaults. If no context can be had, the test is marked as
// failed and the map is empty.
std::map<QString, ManagedObject> storedNotes()
{
    ContextOrError created = CoreDataStackManager::sharedManager().createPrivateQueueContext();
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<ManagedObjectContext>>(created));
    std::vector<ManagedObject> rows;
    if (auto *context = std::get_if<std::unique_ptr<ManagedObjectContext>>(&created)) {
        // execute returns an optional error, so having no value means success.
        EXPECT_FALSE((*context)->execute(FetchRequest { .entityName = Note::entityName() }, &rows).has_value());
    }
    std::map<QString, ManagedObject> byId;
    // The move is only a cast here; the key is built before emplace takes the row's contents. If
    // two rows share an id the first is kept, so the map can be smaller than the table.
    for (ManagedObject &row : rows)
        byId.emplace(row.value("id").toString(), std::move(row));
    return byId;
}

QString storePath()
{
    return CoreDataStackManager::sharedManager().storeURL().toLocalFile();
}

// A query without parameters matches every row. The tables themselves stay. This uses the store,
// so it cannot be called by a test that needs it unopened.
void clearTestTables()
{
    Cache &cache = Cache::sharedInstance();
    cache.delete_(Query { .entity = Note::entityName() });
    cache.delete_(Query { .entity = Mark::entityName() });
}

// Keeps the order of the fetch and any duplicates. A store that cannot be opened gives an empty
// list, just as an empty table does.
QStringList noteIds(const Query &query)
{
    QStringList ids;
    for (const Note &note : Cache::sharedInstance().fetchAll<Note>(query))
        ids << note.id;
    return ids;
}

// Opened without the create flag, so a missing file is an error instead of a new empty database.
// The constructor does not throw; the message is kept in m_error.
RawDatabase::RawDatabase(const QString &path)
{
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    // Waits up to ten seconds for a lock held by the store's own connection instead of failing at
    // once.
    sqlite3_busy_timeout(m_db, 10000);
}

RawDatabase::~RawDatabase()
{
    sqlite3_close_v2(m_db);
}

// Runs all statements in the text in order and stops at the first that fails; those before it keep
// their effect unless a transaction encloses them.
bool RawDatabase::exec(const QString &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    // The text is copied before it is freed. SQLite may leave message null, and then the
    // connection's own error text is used.
    m_error = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
    sqlite3_free(message);
    return false;
}

// Gives the first column of the first row. SQL NULL, no row and a failed query all give an invalid
// QVariant, which toLongLong() turns into 0, so a test expecting 0 cannot tell them apart.
QVariant RawDatabase::scalar(const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    QVariant result;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return result;
    }
    if (sqlite3_step(statement) == SQLITE_ROW) {
        switch (sqlite3_column_type(statement, 0)) {
        case SQLITE_INTEGER:
            result = qlonglong(sqlite3_column_int64(statement, 0));
            break;
        case SQLITE_FLOAT:
            result = sqlite3_column_double(statement, 0);
            break;
        case SQLITE_TEXT:
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
            break;
        case SQLITE_BLOB:
            // Copied with its length, as a blob may contain zero bytes and SQLite's pointer ends
            // with the statement.
            result = QByteArray(
                static_cast<const char *>(sqlite3_column_blob(statement, 0)), sqlite3_column_bytes(statement, 0));
            break;
        default:
            break;
        }
    }
    sqlite3_finalize(statement);
    return result;
}

QStringList RawDatabase::columns(const QString &table)
{
    QStringList names;
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = "PRAGMA table_info(\"" + table.toUtf8() + "\")";
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
    }
    sqlite3_finalize(statement);
    return names;
}

// Counts the descriptors this process holds on the store file or, with a suffix such as -wal, on a
// companion. Two open descriptors on the same file count as 2. It relies on Linux's /proc.
int openStoreDescriptors(const QString &path, const QString &suffix)
{
    // The links in /proc show resolved paths, so the folder is resolved too. The file itself is
    // not, because a deleted file has no canonical path.
    const QString canonicalFolder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const QString file = canonicalFolder + QLatin1Char('/') + QFileInfo(path).fileName() + suffix;
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed to list links whose target is not a path, such as those of sockets
    // and pipes, and links to deleted files.
    for (const QString &entry : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        char buffer[4096];
        const QByteArray link = QFile::encodeName(fds.filePath(entry));
        // readlink adds no terminating zero, so the returned length bounds the text. Zero or less
        // means that the descriptor has gone since the listing, as the one used for the listing
        // itself has.
        const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer - 1);
        if (length <= 0)
            continue;
        const QString target = QFile::decodeName(QByteArray(buffer, int(length)));
        // A deleted file reads as "<path> (deleted)".
        if (target == file || target == file + QLatin1String(" (deleted)"))
            ++count;
    }
    return count;
}

} // namespace orvanta::test
