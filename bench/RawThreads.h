#pragma once

// What the thread benchmarks share: a thread store over the store file alone,
// the same file opened bare with the thread table's columns, and the raw
// reference for thread rows (the "Thread" table and its indexes as the store
// makes them, one handle, one prepared insert, every row's values, blobs
// included, encoded before timing).

#include "BenchSupport.h"

#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/EntityRegistry.h"
#include "Base/Store/SqlBuilder.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"

#include <QCborValue>
#include <QJsonArray>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace orvanta::bench {

// The library's own store file opened once more, bare, for the reference
// queries; it waits for the store's writers rather than failing.
inline sqlite3 *rawStore()
{
    static sqlite3 *db = [] {
        sqlite3 *opened = nullptr;
        sqlite3_open(QFile::encodeName(CoreDataStackManager::sharedManager().storeURL().toLocalFile()), &opened);
        sqlite3_busy_timeout(opened, 5000);
        return opened;
    }();
    return db;
}

// A thread store over the process's store file alone: no realtime and no
// resolving through the service.
inline std::shared_ptr<ThreadStore> localThreadStore()
{
    return ThreadStore::create(ThreadStore::Dependencies { .api = API::create(),
        .cache = &Cache::sharedInstance(),
        .realtime = nullptr,
        .messageStore = &MessageStore::instance(),
        .queries = &APIQueryStore::instance(),
        .resolve = {} });
}

// The "Thread" table's columns in the store's order, quoted, each after the
// prefix given (a table alias such as "t.").
inline std::string threadColumns(const std::string &prefix = "")
{
    std::string columns;
    for (const AttributeDescription &attribute : EntityRegistry::instance().entity(Thread::entityName())->attributes())
        columns += (columns.empty() ? "" : ", ") + prefix + SqlBuilder::quoted(attribute.name).toStdString();
    return columns;
}

class RawThreads : public RawDatabase {
public:
    struct Row {
        std::vector<QVariant> values; // per attribute: QByteArray text/blob, qlonglong, or invalid for NULL
    };

    explicit RawThreads(const QString &path)
        : RawDatabase(path, "")
    {
        const auto entity = EntityRegistry::instance().entity(Thread::entityName());
        std::string columns;
        std::string marks;
        std::string create = "CREATE TABLE IF NOT EXISTS \"Thread\" (";
        for (const AttributeDescription &attribute : entity->attributes()) {
            const std::string name = SqlBuilder::quoted(attribute.name).toStdString();
            columns += (columns.empty() ? "" : ", ") + name;
            marks += marks.empty() ? "?" : ",?";
            create += (create.back() == '(' ? "" : ", ") + name + " " + columnType(attribute.type);
        }
        exec((create + ")").c_str());
        for (std::size_t i = 0; i < entity->indexes().size(); ++i) {
            std::string indexed;
            for (const QString &column : entity->indexes()[i].attributes)
                indexed += (indexed.empty() ? "" : ", ") + SqlBuilder::quoted(column).toStdString();
            exec(("CREATE INDEX IF NOT EXISTS " + SqlBuilder::quoted(entity->indexName(i)).toStdString()
                + " ON \"Thread\" (" + indexed + ")")
                     .c_str());
        }
        m_insert = prepare("INSERT INTO \"Thread\" (" + columns + ") VALUES (" + marks + ")");
        m_newest = prepare("SELECT " + columns
            + " FROM \"Thread\" WHERE \"box\" = ? AND \"accountId\" = ? AND \"status\" != ? ORDER BY \"sortDate\" "
              "DESC LIMIT 50");
        m_columns = int(entity->attributes().size());
    }

    static Row encode(const Thread &thread)
    {
        const auto text = [](const QString &value) { return QVariant(value.toUtf8()); };
        const auto optionalText
            = [&](const std::optional<QString> &value) { return value ? text(*value) : QVariant(); };
        const auto date = [](const std::optional<QDateTime> &value) {
            return value ? QVariant(qlonglong(value->toMSecsSinceEpoch())) : QVariant();
        };
        const auto cbor = [](const QCborValue &value) { return QVariant(value.toCbor()); };
        QJsonArray messages;
        for (const Thread::Message &message : thread.messages)
            messages.append(message.json());
        const QStringList participants = thread.participants();
        return { { text(thread.id), cbor(QCborValue::fromVariant(participants)),
            text(participants.join(QStringLiteral(", "))), text(thread.subject), qlonglong(thread.hasAttachments()),
            qlonglong(thread.read()), qlonglong(thread.sent()), text(thread.accountId), date(thread.internalDate),
            date(thread.when), text(thread.snippet()), text(rawValue(thread.box)), optionalText(thread.listId),
            qlonglong(thread.count()), cbor(QCborValue::fromJsonValue(messages)), text(rawValue(thread.status)),
            date(thread.lastSent), date(thread.sortDate), optionalText(thread.apiId), optionalText(thread.lastQuery),
            optionalText(thread.rfcId()),
            thread.waiting ? cbor(QCborValue::fromJsonValue(thread.waiting->json())) : QVariant(),
            qlonglong(thread.starred()) } };
    }

    void insertAll(const std::vector<Row> &rows)
    {
        exec("BEGIN IMMEDIATE");
        insertEach(rows);
        exec("COMMIT");
    }

    // The inserts alone, in the caller's transaction.
    void insertEach(const std::vector<Row> &rows)
    {
        for (const Row &row : rows) {
            for (int i = 0; i < m_columns; ++i) {
                const QVariant &value = row.values[std::size_t(i)];
                if (!value.isValid()) {
                    sqlite3_bind_null(m_insert, i + 1);
                } else if (value.typeId() == QMetaType::LongLong) {
                    sqlite3_bind_int64(m_insert, i + 1, value.toLongLong());
                } else {
                    const QByteArray bytes = value.toByteArray();
                    // Texts and blobs alike: the blob columns are those with CBOR.
                    if (i == 1 || i == 14 || i == 21)
                        sqlite3_bind_blob(m_insert, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                    else
                        sqlite3_bind_text(m_insert, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                }
            }
            sqlite3_step(m_insert);
            sqlite3_reset(m_insert);
        }
    }

    // The bare query with each column decoded as the store's codec would.
    std::vector<std::vector<QVariant>> newest(const QString &box, const QString &account)
    {
        std::vector<std::vector<QVariant>> rows;
        const QByteArray boxText = box.toUtf8();
        const QByteArray accountText = account.toUtf8();
        sqlite3_bind_text(m_newest, 1, boxText.constData(), int(boxText.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_newest, 2, accountText.constData(), int(accountText.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_newest, 3, "meta", 4, SQLITE_STATIC);
        while (sqlite3_step(m_newest) == SQLITE_ROW) {
            rows.push_back(decodeRow(m_newest, m_columns));
        }
        sqlite3_reset(m_newest);
        return rows;
    }

private:
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_newest = nullptr;
    int m_columns = 0;
};

} // namespace orvanta::bench
