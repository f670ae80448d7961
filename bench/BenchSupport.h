#pragma once

// What the benchmarks share: a private data folder, a bare SQLite reference
// database, median runs, a reporter that keeps their figures and the one form
// in which every program states its figures against their goals.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCborValue>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace orvanta::bench {

// A temporary folder made the data home (XDG_DATA_HOME), so the store and its
// key-value records never touch the user's data. Removed at destruction.
// Without one the program stops at once: it would measure the user's files.
class TemporaryDataHome {
public:
    TemporaryDataHome()
    {
        if (!m_folder.isValid()) {
            std::fprintf(stderr, "cannot create a temporary folder\n");
            std::exit(1);
        }
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder.path()));
    }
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
    sqlite3 *handle() const { return m_db; }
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
        std::map<std::string, double> counters; // as reported, rates per second
    };

    // Colours only on a terminal: a log read by scripts takes plain lines.
    MedianReporter()
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // A benchmark run once keeps its only run; a repeated one its
            // median, which comes after the repetitions.
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if ((aggregate && run.aggregate_name != "median") || run.error_occurred)
                continue;
            const auto items = run.counters.find("items_per_second");
            const double perSecond = items != run.counters.end() ? double(items->second) : 0;
            const std::string args = run.run_name.args.empty() ? std::string() : "/" + run.run_name.args;
            Figure &figure = figures[run.run_name.function_name + args];
            figure = { perSecond, run.GetAdjustedRealTime(), {} };
            for (const auto &[name, counter] : run.counters)
                figure.counters[name] = double(counter);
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

// A measured amount and its unit, as a figure line prints it.
struct Amount {
    double value = 0;
    const char *unit = "";
};

enum class Goal { atLeast, atMost };

// The verdict of a benchmark, one line per figure:
//   figure: <name>: <ours> against <reference> = <ratio> (goal <op> <value>): met|MISSED
// The ratio is ours over the reference. Nothing else decides a figure, and the
// program's exit status never depends on it (the small CI run only checks
// that the programs run). A figure whose runs are missing (filtered out, or
// failed) says so instead of a ratio.
inline bool reportFigure(const std::string &name, Amount ours, Amount reference, Goal goal, double value)
{
    const auto amount = [](Amount a) {
        // The number alone in the buffer: a long unit (a reference's
        // description) is appended whole.
        char text[64];
        const double magnitude = a.value < 0 ? -a.value : a.value;
        std::snprintf(text, sizeof text, magnitude >= 100 ? "%.0f " : magnitude >= 10 ? "%.1f " : "%.2f ", a.value);
        return std::string(text) + a.unit;
    };
    const char *op = goal == Goal::atLeast ? ">=" : "<=";
    if (!(ours.value > 0) || !(reference.value > 0)) {
        std::printf("figure: %s: not measured (goal %s %.2f)\n", name.c_str(), op, value);
        std::fflush(stdout);
        return false;
    }
    const double ratio = ours.value / reference.value;
    const bool met = goal == Goal::atLeast ? ratio >= value : ratio <= value;
    // Three decimals where two would hide which side of the goal it lies.
    const bool close = ratio < 0.1 || std::abs(ratio - value) < 0.005;
    std::printf("figure: %s: %s against %s = %.*f (goal %s %.2f): %s\n", name.c_str(), amount(ours).c_str(),
        amount(reference).c_str(), close ? 3 : 2, ratio, op, value, met ? "met" : "MISSED");
    std::fflush(stdout);
    return met;
}

} // namespace orvanta::bench
