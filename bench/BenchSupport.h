#pragma once

// What the store benchmarks share: a private data folder, a bare SQLite
// reference database, median runs and a reporter that keeps their figures.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCborValue>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

namespace orvanta::bench {

// A temporary folder made the data home (XDG_DATA_HOME), so the store and its
// key-value records never touch the user's data. Removed at destruction.
class TemporaryDataHome {
public:
    TemporaryDataHome()
    {
        if (m_folder.isValid())
            qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder.path()));
    }
    bool isValid() const { return m_folder.isValid(); }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

// The raw reference: one SQLite handle with the settings the store's own
// connections use and the benchmark's schema; statements prepared through it
// are finalised with it.
class RawDatabase {
public:
    RawDatabase(const QString &path, const char *schema)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-8192;");
        exec(schema);
    }
    ~RawDatabase()
    {
        for (sqlite3_stmt *statement : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }
    RawDatabase(const RawDatabase &) = delete;
    RawDatabase &operator=(const RawDatabase &) = delete;

    void exec(const char *sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    sqlite3_stmt *prepare(const std::string &sql)
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr);
        m_statements.push_back(statement);
        return statement;
    }

private:
    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_statements;
};

// The machine may be busy: a figure is the median of repeated runs, timed by
// the wall clock.
inline benchmark::internal::Benchmark *medianOf(
    benchmark::internal::Benchmark *benchmark, benchmark::TimeUnit unit, int repetitions = 3)
{
    return benchmark->Unit(unit)->UseRealTime()->Repetitions(repetitions)->ReportAggregatesOnly(true);
}

// Prints as the console does and keeps each median, keyed "name/args" (e.g.
// "raw_insert/10000/0", or the name alone without arguments), so the
// comparison can be printed at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    struct Figure {
        double itemsPerSecond = 0;
        double realTime = 0; // in the run's time unit
    };

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.aggregate_name != "median")
                continue;
            const auto items = run.counters.find("items_per_second");
            const double perSecond = items != run.counters.end() ? double(items->second) : 0;
            const std::string args = run.run_name.args.empty() ? std::string() : "/" + run.run_name.args;
            figures[run.run_name.function_name + args] = { perSecond, run.GetAdjustedRealTime() };
        }
    }

    std::map<std::string, Figure> figures;
};

// The current row of a bare query as the values the store's row decoding
// yields (blobs are CBOR), the reference "bare query with row decode".
inline std::vector<QVariant> decodeRow(sqlite3_stmt *statement, int columns)
{
    std::vector<QVariant> row;
    row.reserve(std::size_t(columns));
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(statement, c)) {
        case SQLITE_NULL:
            row.emplace_back();
            break;
        case SQLITE_INTEGER:
            row.emplace_back(qlonglong(sqlite3_column_int64(statement, c)));
            break;
        case SQLITE_BLOB:
            row.emplace_back(
                QCborValue::fromCbor(QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, c)),
                                         sqlite3_column_bytes(statement, c)))
                    .toVariant());
            break;
        default:
            row.emplace_back(QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, c)), sqlite3_column_bytes(statement, c)));
        }
    }
    return row;
}

} // namespace orvanta::bench
