#pragma once

// Models, raw database access and file checks shared by the local-store tests.

#include "Base/Store/Cache.h"
#include "Base/Store/CacheableModel.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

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

// The stored rows of the test notes, by id.
std::map<QString, ManagedObject> storedNotes();

// Empties the tables of the test models, so a test sees only its own rows
// even when several run in one process.
void clearTestTables();

// The ids of the notes a query selects, in order.
QStringList noteIds(const Query &query);

// Runs jobs on a thread of its own, which keeps its store connection between
// them, until destroyed: a second thread of the same process for the store.
class JobThread {
public:
    JobThread()
        : m_thread([this] { loop(); })
    {
    }
    ~JobThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // Hands the job over without waiting for it.
    void start(std::function<void()> job)
    {
        std::lock_guard lock(m_mutex);
        m_job = std::move(job);
        m_pending = true;
        m_wake.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_pending; });
    }
    void run(std::function<void()> job)
    {
        start(std::move(job));
        wait();
    }

private:
    void loop()
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [this] { return m_stop || m_pending; });
            if (!m_pending)
                return;
            lock.unlock();
            m_job();
            lock.lock();
            m_pending = false;
            m_wake.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void()> m_job;
    bool m_pending = false;
    bool m_stop = false;
    std::thread m_thread;
};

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
