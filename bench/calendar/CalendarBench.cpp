// One week of a calendar folder of 5000 events (100 of them weekly series in
// a zone of the file's) through the folder backend: the first call, which
// parses every file, beside libical's bare parse of the same files and its
// own range filter of their events; then the next week, with the parsed files
// kept, beside the same bare parse.
#include "BenchSize.h"
#include "BenchSupport.h"

#include "Calendar/ICalendarFolderBackend.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <libical/ical.h>

#include <cstdio>
#include <string>

using namespace orvanta;

namespace {

// Writes a set of calendar files once, then times three loops over them: a backend built anew in
// every iteration, libical called directly, and one backend kept across iterations. The globals
// carry state between the parts: main sets the folder path and the counts, writeFolder turns them
// into files, and the benchmarks only read those files. Path and counts must therefore be set
// before writeFolder runs, and the files written before the benchmarks start. The size of the
// first week's result travels back to main through g_found.
QString g_folder;
long g_events = 0;
long g_series = 0;
constexpr int calendarFiles = 10;

// A Monday in UTC. Both the backend calls and the libical bounds derive from it, so the first week
// means the same seven days for both.
const QDateTime weekStart(QDate(2026, 6, 1), QTime(0, 0), Qt::UTC);

const char *berlinZone = "BEGIN:VTIMEZONE\nTZID:Europe/Berlin\n"
                         "BEGIN:DAYLIGHT\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nDTSTART:19700329T020000\n"
                         "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\nEND:DAYLIGHT\n"
                         "BEGIN:STANDARD\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nDTSTART:19701025T030000\n"
                         "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\nEND:STANDARD\nEND:VTIMEZONE\n";

// Events spread over 2026, one in every fiftieth a weekly series since 2025.
void writeFolder()
{
    // Even files go to Personal and odd ones to Work, five each. The full run puts 5000 / 10 = 500
    // events in a file, 10 of them series; the small run puts 50 and 1. Both divisions drop
    // remainders, so counts that are not multiples of ten would write fewer events than main
    // reports.
    for (int f = 0; f < calendarFiles; ++f) {
        const QString source = f % 2 ? QStringLiteral("Work") : QStringLiteral("Personal");
        QDir().mkpath(g_folder + "/" + source);
        QByteArray text = "BEGIN:VCALENDAR\nVERSION:2.0\nX-WR-CALNAME:Calendar " + QByteArray::number(f) + "\n";
        text += berlinZone;
        const long perFile = g_events / calendarFiles;
        const long seriesPerFile = g_series / calendarFiles;
        for (long i = 0; i < perFile; ++i) {
            // Numbered across all files, so no UID occurs twice in the folder: event 3 of file 2
            // is 2 * 500 + 3 = 1003.
            const long n = f * perFile + i;
            text += "BEGIN:VEVENT\nUID:event-" + QByteArray::number(qint64(n)) + "@bench\nSUMMARY:Event "
                + QByteArray::number(qint64(n)) + "\nATTENDEE;CN=Someone:mailto:someone@example.test\n";
            if (i < seriesPerFile) {
                // The first events of each file are the series, starting on one of the seven days
                // from Monday 6 January 2025. With no COUNT or UNTIL they never end, so each has
                // one occurrence in any later week: event 0 recurs on Monday 1 June 2026 at 10:00
                // in Berlin, 08:00 UTC.
                const QDate day = QDate(2025, 1, 6).addDays(n % 7);
                text += "DTSTART;TZID=Europe/Berlin:" + day.toString("yyyyMMdd").toLatin1()
                    + "T100000\nDURATION:PT30M\nRRULE:FREQ=WEEKLY\n";
            } else {
                // Scatters the single events over the year out of file order. 7919 shares no
                // factor with 5000, so different n get different slots, each 31536000 / 5000 =
                // 6307 seconds wide. Event 11 gives 87109 % 5000 = 2109, then 13301463 seconds
                // after 1 January 08:00, which is 4 June 06:51:03, inside the measured week.
                const qint64 spread = (qint64(n) * 7919 % g_events) * (365 * 86400 / g_events);
                const QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC).addSecs(spread);
                text += "DTSTART:" + start.toString("yyyyMMdd'T'HHmmss'Z'").toLatin1() + "\nDURATION:PT1H\n";
            }
            text += "END:VEVENT\n";
        }
        text += "END:VCALENDAR\n";
        // The QFile is destroyed at the end of each turn, which flushes and closes it, so the
        // files are complete before a benchmark opens them.
        QFile file(g_folder + "/" + source + "/calendar-" + QString::number(f) + ".ics");
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
}

QStringList calendarPaths()
{
    QStringList paths;
    for (const QString &source : { QStringLiteral("Personal"), QStringLiteral("Work") }) {
        for (const QString &name : QDir(g_folder + "/" + source).entryList({ "*.ics" }, QDir::Files))
            paths.append(g_folder + "/" + source + "/" + name);
    }
    return paths;
}

ICalendarFolderBackend makeBackend()
{
    return ICalendarFolderBackend(g_folder, [] { return QStringList { QStringLiteral("me@example.test") }; });
}

// Overwritten by each iteration of BM_BackendFirstWeek and printed by main; it stays 0 if that
// benchmark is filtered out on the command line.
std::size_t g_found = 0;

void BM_BackendFirstWeek(benchmark::State &state)
{
    for (auto _ : state) {
        // Built inside the loop so that no parsed file survives from the previous iteration;
        // building and destroying the backend are timed too.
        ICalendarFolderBackend backend = makeBackend();
        g_found = backend.events(weekStart, weekStart.addDays(7), std::nullopt).size();
        benchmark::DoNotOptimize(g_found);
    }
}

void BM_BackendNextWeek(benchmark::State &state)
{
    ICalendarFolderBackend backend = makeBackend();
    // Untimed first call that makes the backend parse the files. The loop then asks this same
    // backend for the following week each time.
    backend.events(weekStart, weekStart.addDays(7), std::nullopt);
    for (auto _ : state) {
        const std::size_t found = backend.events(weekStart.addDays(7), weekStart.addDays(14), std::nullopt).size();
        benchmark::DoNotOptimize(found);
    }
}

// Callback for icalcomponent_foreach_recurrence; data must point to a std::size_t, here the found
// counter of the current iteration.
void countInstance(icalcomponent *, struct icaltime_span *, void *data)
{
    ++*static_cast<std::size_t *>(data);
}

// libical alone: each file read and parsed, its events' instances in the week
// found by its own recurrence walk.
void BM_BareParseAndFilter(benchmark::State &state)
{
    const QStringList paths = calendarPaths();
    const icaltimetype from
        = icaltime_from_timet_with_zone(time_t(weekStart.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());
    const icaltimetype to = icaltime_from_timet_with_zone(
        time_t(weekStart.addDays(7).toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());
    for (auto _ : state) {
        std::size_t found = 0;
        for (const QString &path : paths) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
            // QByteArray ends its data with a null byte, as the parser's string argument requires.
            // The events walked below belong to root, so freeing root releases them all.
            icalcomponent *root = icalparser_parse_string(bytes.constData());
            for (icalcomponent *event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); event;
                 event = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT))
                icalcomponent_foreach_recurrence(event, from, to, countInstance, &found);
            icalcomponent_free(root);
        }
        benchmark::DoNotOptimize(found);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first so that it outlives the benchmark runs, whose folder lies under its path.
    const bench::TemporaryDataHome home;
    g_folder = home.path() + "/Calendars";
    g_events = bench::benchSize(5000, 500);
    g_series = bench::benchSize(100, 10);
    writeFolder();

    using Function = void (*)(benchmark::State &);
    const std::pair<const char *, Function> benchmarks[] = { { "backend_first_week", BM_BackendFirstWeek },
        { "bare_parse_filter", BM_BareParseAndFilter }, { "backend_next_week", BM_BackendNextWeek } };
    // The small run only shows that the program works: a few iterations each.
    const bool small = bench::benchSize(0, 1) == 1;
    for (const auto &[name, function] : benchmarks) {
        benchmark::internal::Benchmark *registered
            = bench::medianOf(benchmark::RegisterBenchmark(name, function), benchmark::kMillisecond, small ? 1 : 5);
        if (small)
            registered->Iterations(3);
    }

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Looks figures up by name, so the strings used here must match the registered names exactly.
    const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
    using bench::Goal;
    const std::string folder = std::to_string(g_events) + " events (" + std::to_string(g_series) + " weekly series)";
    std::printf("the week holds %zu events and instances\n", g_found);
    bench::reportFigure("first week of a folder of " + folder, { time("backend_first_week"), "ms" },
        { time("bare_parse_filter"), "ms (libical's bare parse and range filter)" }, Goal::atMost, 1.5);
    // Set against the same bare parse as the first week, although that loop filters the first
    // week's range, not the next one's.
    bench::reportFigure("next week of the same folder, parsed files kept", { time("backend_next_week"), "ms" },
        { time("bare_parse_filter"), "ms (libical's bare parse and range filter)" }, Goal::atMost, 0.1);
    return 0;
}
