#pragma once

// Models, raw database access and file checks shared by the local-store tests.

#include "Base/Store/Cache.h"
#include "Base/Store/CacheableModel.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

struct sqlite3;

namespace orvanta::test {

// A stored model of the tests' own, shaped like the library's: replaced by
// id, with every attribute kind.
struct Note {
    QString id;
    QString title;
    QString folder;
    qint64 rank = 0;
    int priority = 0; // stored as a 16-bit integer
    double score = 0;
    bool pinned = false;
    QDateTime created;
    std::optional<QDateTime> due;
    QByteArray attachment;
    QVariant extra; // transformable
    std::optional<QString> remark;

    Note() = default;
    explicit Note(const ManagedObject &object);

    static QString entityName() { return QStringLiteral("Note"); }
    Query singleQuery() const;
    ManagedObject &managedObject(ManagedObjectContext &context) const;

    static Note make(const QString &id, qint64 rank = 0, const QString &folder = QStringLiteral("inbox"));
};

// A model replaced by two keys, like a tracked message.
struct Mark {
    QString threadId;
    QString messageId;
    QString label;

    Mark() = default;
    Mark(QString thread, QString message, QString text)
        : threadId(std::move(thread))
        , messageId(std::move(message))
        , label(std::move(text))
    {
    }
    explicit Mark(const ManagedObject &object);

    static QString entityName() { return QStringLiteral("Mark"); }
    Query singleQuery() const;
    ManagedObject &managedObject(ManagedObjectContext &context) const;
};

QString storePath();

// Empties the tables of the test models, so a test sees only its own rows
// even when several run in one process.
void clearTestTables();

// The ids of the notes a query selects, in order.
QStringList noteIds(const Query &query);

// The store file opened with SQLite directly, to look at or damage what the
// library wrote.
class RawDatabase {
public:
    explicit RawDatabase(const QString &path);
    ~RawDatabase();
    RawDatabase(const RawDatabase &) = delete;
    RawDatabase &operator=(const RawDatabase &) = delete;

    // Runs statements; false (with the message in lastError) on failure.
    bool exec(const QString &sql);
    // The first column of the first row, or an invalid QVariant.
    QVariant scalar(const QString &sql);
    QStringList columns(const QString &table);
    QString lastError() const { return m_error; }

private:
    sqlite3 *m_db = nullptr;
    QString m_error;
};

// How many of this process's open file descriptors refer to the store file
// (with a suffix, to one of its companions).
int openStoreDescriptors(const QString &path, const QString &suffix = {});

} // namespace orvanta::test
