// The contacts list following a burst of invalidations: a list of every
// contact (the contacts page's "All Contacts") where a burst of changed
// contacts is invalidated on the bus, recomputed by the list and applied on
// the main thread (a third renamed so they move, the rest updated in place),
// beside the same computed() calls in a bare loop after the same records were
// dropped.
#include "BenchSize.h"
#include "BenchSupport.h"

#include "Base/Store/Cache.h"
#include "Contacts/ContactDispatcher.h"
#include "Contacts/ContactStore.h"
#include "Contacts/ContactsDataSource.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>

using namespace orvanta;

namespace {

long g_rows = 0;
long g_burst = 0;

// Adds the three kinds of report into one counter, because BM_ListBurst waits for a burst to show
// up as a report of any kind.
class CountingDelegate : public DataSourceDelegate {
public:
    void dataSourceWithInserted(const std::vector<qint64> &) override { ++reports; }
    void dataSourceWithUpdated(const std::vector<qint64> &) override { ++reports; }
    void dataSourceWithRemoved(const std::vector<qint64> &) override { ++reports; }
    long reports = 0;
};

// Round 0 is the state fill() stores; later rounds change the same people under the same id and
// address. The group changes with the round, so a contact that is not renamed still differs from
// its stored record.
Contact person(long i, int round)
{
    static const char *givens[] = { "Ada", "Ben", "Cem", "Dora", "Elena", "Farid", "Grace", "Hugo", "Ines", "Jonas" };
    Contact contact;
    contact.type = ContactType::personal;
    contact.patchLevel = ContactPatchLevel::personal;
    contact.givenName = QString::fromLatin1(givens[i % 10]);
    contact.familyName = QStringLiteral("Family%1").arg(i);
    // A third of the burst is renamed each round, so those rows move.
    const bool renamed = i < g_burst && i % 3 == 0 && round % 2 == 1;
    // The prefix is present in odd rounds and gone in even ones, so the rows move in both. Contact
    // 3 is "Zz Dora Family3" in round 1 and "Dora Family3" again in round 2.
    contact.fullName
        = (renamed ? QStringLiteral("Zz ") : QString()) + contact.givenName + QLatin1Char(' ') + *contact.familyName;
    contact.email = QStringLiteral("person%1@example.invalid").arg(i);
    contact.id = contact.email + QStringLiteral("-personal");
    contact.groups = { QStringLiteral("g%1").arg(round) };
    return contact;
}

ContactStore &store()
{
    // Kept on the heap to the end of the process. The list in BM_ListBurst is handed a plain
    // pointer to this store, so the store has to outlive it.
    static auto *const made = new std::shared_ptr<ContactStore>(
        ContactStore::create(ModelStoreDependencies::standard(), ContactDispatcher::instance()));
    return **made;
}

// Brings the store back to round 0, whatever bursts an earlier benchmark saved.
void fill()
{
    Cache &cache = Cache::sharedInstance();
    cache.delete_(Query { .entity = Contact::entityName() });
    std::vector<Contact> records;
    for (long i = 0; i < g_rows; ++i)
        records.push_back(person(i, 0));
    cache.saveBatch(records, false);
    // Asks for each contact once, so that the computed records exist before the measurement and an
    // iteration pays for its burst, not for building the whole list.
    for (long i = 0; i < g_rows; ++i)
        store().computed(records[std::size_t(i)].email);
}

// Covers the first g_burst contacts in each round. g_burst must not exceed g_rows: a higher index
// would add people to the list, and the row count checked at the end of BM_ListBurst would no
// longer hold.
std::vector<Contact> burst(int round)
{
    std::vector<Contact> changed;
    for (long i = 0; i < g_burst; ++i)
        changed.push_back(person(i, round));
    return changed;
}

void BM_ListBurst(benchmark::State &state)
{
    fill();
    auto delegate = std::make_shared<CountingDelegate>();
    const auto list = ContactsDataSource::create(
        ContactsDataSourceMode::search(QString()), delegate, ContactsDataSource::Dependencies { .contacts = &store() });
    // The list fills through the event loop, so the loop has to run until the rows are there.
    // Otherwise the first iteration would also measure the initial load.
    while (list->count() < g_rows)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<Contact> changed = burst(++round);
        // Saved before the invalidation, because the list recomputes the contacts from what is
        // stored at that time.
        Cache::sharedInstance().saveBatch(changed, false);
        QList<Contact> stale(changed.begin(), changed.end());
        // Read before the invalidation, so that a report delivered during the call is noticed too
        // and the wait below ends.
        const long before = delegate->reports;
        state.ResumeTiming();
        ContactDispatcher::instance().invalidate(stale);
        while (delegate->reports == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        // Handles what is still queued after the first report, inside the timed part, so that it
        // does not spill into the next iteration.
        QCoreApplication::processEvents();
    }
    // Renamed rows change their place but not their number.
    if (list->count() != g_rows)
        state.SkipWithError("the list lost or gained rows");
}

void BM_BareComputed(benchmark::State &state)
{
    fill();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<Contact> changed = burst(++round);
        Cache &cache = Cache::sharedInstance();
        cache.saveBatch(changed, false);
        std::vector<Contact> computed = changed;
        // With the type changed, the copies name the computed records of the burst. Dropping those
        // makes each computed() call below build its contact again, as the list has to after an
        // invalidation. The delete is not timed.
        for (Contact &contact : computed)
            contact.type = ContactType::computed;
        cache.deleteBatch(computed);
        state.ResumeTiming();
        for (const Contact &contact : changed)
            benchmark::DoNotOptimize(store().computed(contact.email));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Has to exist before the benchmarks run, since they process events through it.
    QCoreApplication app(argc, argv);
    const bench::TemporaryDataHome home;
    g_rows = bench::benchSize(10000, 500);
    g_burst = bench::benchSize(1000, 50);
    bench::medianOf(benchmark::RegisterBenchmark("list_burst", BM_ListBurst), benchmark::kMillisecond, 5);
    bench::medianOf(benchmark::RegisterBenchmark("bare_computed", BM_BareComputed), benchmark::kMillisecond, 5);

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
    bench::reportFigure("a burst of " + std::to_string(g_burst) + " invalidations applied to a contacts list of "
            + std::to_string(g_rows) + " rows",
        { time("list_burst"), "ms" }, { time("bare_computed"), "ms (the same computed() calls in a bare loop)" },
        bench::Goal::atMost, 1.5);
    return 0;
}
