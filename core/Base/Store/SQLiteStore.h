#pragma once

#include "Base/Store/StoreError.h"
#include "Base/Store/StoreLease.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

namespace orvanta {

class SQLiteConnection;

// The one SQLite store file of a path, shared by the whole process.
//
// Every thread that uses the store keeps a connection of its own with its
// prepared statements; connections register here. A thread uses its
// connection only under a lease. Closing the store (runClosed, used when the
// store files are deleted) bumps the generation, waits for every lease to
// end, holds new ones back and closes every registered connection, so no
// handle stays open on files about to go; each connection sees the new
// generation at its next lease and reopens. A lease works in the generation
// of the files in place when it was counted, even if a close has begun since
// (it holds that close back), so preparing the old files never passes for
// preparing the new ones.
//
// On the first lease of a generation the file is checked (and once per
// process, its pages too, with SQLite's quick check, and the tables of
// StoreSalvage with its full check, indexes against rows): one that SQLite
// reports as corrupt or not a database, or one cut to nothing while its
// journal still holds data (which SQLite would drop unread), is moved aside
// with its companions (kept, renamed with ".corrupt-" and the time) and a
// fresh store is created, with a log line; the rows registered with
// StoreSalvage that can still be read from the moved file and its journal are
// carried into the fresh one.
// Tables, columns and indexes missing for the registered entities are then
// added (nothing is dropped); a later registration migrates again.
//
// A file found damaged later, by any statement, is replaced the same way:
// the failing call reports it, and the next lease that holds no other waits
// for every lease to end, closes every connection (keeping the journal as it
// is), moves the file aside and opens a fresh store in a new generation.
//
// Beside the file, "<file>.undelivered" records how many rows registered
// with StoreSalvage (the changes not yet delivered) it held at the last
// recordUndelivered() (each delivery batch and a clean close) and at each
// opening. A file moved aside, or one that opens holding fewer than that
// record (a journal cut short or damaged rolls rows back without an error),
// is reported once to StoreLossReports with both counts, and logged.
class SQLiteStore : public std::enable_shared_from_this<SQLiteStore> {
public:
    // The store of a file path; one per path in the process, never destroyed.
    static std::shared_ptr<SQLiteStore> at(const QString &path);

    const QString &path() const { return m_path; }
    quint64 generation() const { return m_generation.load(std::memory_order_acquire); }

    // The calling thread's connection, open, checked and migrated. Waits while
    // the store is being closed (unless this thread already holds a lease).
    std::variant<StoreLease, StoreError> lease();

    // Starts the once-a-process check of the file's pages on a thread of its
    // own, so it runs beside the rest of a program's start. The first lease
    // waits for its verdict and acts on it as on its own check: nothing reads
    // or writes the file before. Does nothing once the store was opened, or
    // when there is no file yet.
    void checkAhead();

    // Closes every connection, runs whileClosed with none open and none able
    // to open, then lets the next lease reopen (and so recreate) the store.
    // Refuses (false, nothing run) on a thread that holds a lease, which would
    // otherwise wait for itself.
    bool runClosed(const std::function<void()> &whileClosed);

    // Serialises the write transactions of this process, so they never wait
    // on SQLite's busy handler. Refuses a second writer on one thread (two
    // contexts of one thread), which would otherwise wait for itself.
    std::optional<StoreError> beginWriting();
    void endWriting();

    // What the file says of itself, for a decision taken before the store is
    // used: read through a handle of its own that creates, migrates and
    // checkpoints nothing, and leaves alone a file that does not begin as a
    // store (SQLite would drop the journal beside it).
    struct FileSummary {
        bool exists = false;
        int schemaGeneration = 0; // SchemaMigrator's; 0 when none is recorded or it cannot be read
        std::optional<qint64> undelivered; // the rows registered with StoreSalvage, when they can be counted
        QString problem; // why the file could not be read
    };
    FileSummary summary();
    // Records the schema generation in a file that records none; a missing
    // file is nothing to do.
    std::optional<StoreError> adoptSchemaGeneration(int schemaGeneration);

    // Writes the record of the changes not yet delivered that the file holds
    // now (skipped when it says so already).
    std::optional<StoreError> recordUndelivered();
    // The record's file beside a store file.
    static QString undeliveredRecordPath(const QString &storePath)
    {
        return storePath + QStringLiteral(".undelivered");
    }
    // The count in the record beside a store file; none when there is none.
    static std::optional<qint64> recordedUndelivered(const QString &storePath);

    // Called by a lease when it ends, and when the thread owning a
    // connection exits.
    void release(SQLiteConnection *connection);
    void discard(SQLiteConnection *connection);

    // The error of a failed statement on the connection. One that finds the
    // file corrupt or not a database marks the file of the connection's
    // generation for replacement, and the error says so.
    StoreError noteFailure(const SQLiteConnection &connection, StoreError error);
    // Whether the file of that generation was found damaged; its handles then
    // close without checkpointing into it or removing its journal.
    bool isDamaged(quint64 generation) const { return generation != 0 && m_damagedGeneration.load() == generation; }

private:
    explicit SQLiteStore(QString path);

    bool heldByThisThread() const;
    // Opens, checks and migrates the files of generation current, once per
    // generation and entity revision.
    std::optional<StoreError> prepare(SQLiteConnection &connection, quint64 current);
    std::optional<StoreError> moveAside(const StoreError &reason);
    // SQLite's quick check of the whole file: its error, or none when sound.
    static std::optional<StoreError> quickCheck(SQLiteConnection &connection);
    // The quick check, then the full check of StoreSalvage's tables: the
    // damage found, none when sound or when the check could not run.
    static std::optional<StoreError> pageCheck(SQLiteConnection &connection);
    // What checkAhead found, for the first opening of the generation checked.
    struct AheadVerdict {
        quint64 generation = 0;
        std::optional<StoreError> damage;
    };
    // checkAhead's work on its thread; none when it could not come to a
    // verdict (the first lease then checks as if nothing ran ahead).
    std::optional<AheadVerdict> checkFileAhead(quint64 current);
    std::optional<StoreError> replaceDamaged();
    // After an opening: compares what the file holds with its record, tells
    // a loss, and records what it holds.
    void checkUndelivered(SQLiteConnection &connection, bool firstOpening, const QString &movedTo);
    void writeRecord(qint64 undelivered);

    const QString m_path;
    std::atomic<quint64> m_generation = 1;

    mutable std::mutex m_mutex; // guards the fields below
    std::condition_variable m_changed;
    bool m_closing = false;
    int m_activeLeases = 0;
    // The generation whose files are in place; behind m_generation while a
    // close waits for the leases counted before it.
    quint64 m_fileGeneration = 1;
    std::vector<SQLiteConnection *> m_connections;
    std::optional<StoreError> m_damage; // awaiting replacement, taken by the lease that replaces
    std::atomic<quint64> m_damagedGeneration = 0;

    std::mutex m_prepareMutex;
    bool m_quickChecked = false; // under m_prepareMutex
    std::future<std::optional<AheadVerdict>> m_ahead; // under m_prepareMutex
    std::mutex m_salvageMutex;
    QString m_salvageFrom; // a file moved aside whose rows are still to be carried over
    std::atomic<quint64> m_preparedGeneration = 0;
    std::atomic<quint64> m_preparedRevision;
    std::mutex m_recordMutex;
    std::optional<qint64> m_lastRecorded; // under m_recordMutex

    std::mutex m_writerMutex;
    std::atomic<std::thread::id> m_writer;
};

} // namespace orvanta
