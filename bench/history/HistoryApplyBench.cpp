// History pages applied to the local store through the installed applier:
// 20,000 records in pages of 100, each carrying one thread (half of them
// stored already, a fifth with a pending commit) and every fourth a contact,
// in records per second, beside raw prepared inserts of the same thread rows,
// one transaction per page, on the same schema in the same run. Then the
// team's stream: 20,000 contact records in pages of 100 (a fifth repeating an
// address of their page) through TeamHistoryPage, beside raw prepared
// deletes and inserts of the contact rows it writes, one transaction a page.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "RawContacts.h"
#include "RawThreads.h"

#include "Base/Commits/Commit.h"
#include "Base/Commits/CommitStore.h"
#include "Base/Commits/ResourceType.h"
#include "Base/Store/Cache.h"
#include "Contacts/ContactDispatcher.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactNoteStore.h"
#include "History/History.h"
#include "History/HistoryPageHandOff.h"
#include "History/HistorySync.h"
#include "History/TeamHistoryPage.h"
#include "Integrations/IntegrationStore.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/ThreadStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>

#include <cstdio>
#include <map>

using namespace orvanta;

namespace {

// Applies generated history pages to the local store, first thread pages through the installed
// applier and then the team's contact pages, each beside raw SQL writes of matching rows. data()
// and teamData() build the pages once for each record count and keep them, so no generation is
// timed. Before each timed round the benchmarks empty the tables they fill, and the two that go
// through the stores check the stored rows afterwards. main() has to create the thread store
// before the run, because that installs the applier.
constexpr int pageSize = 100;

// Seconds are counted from the start of 2024 in UTC: isoDate(86400) is midnight on 2 January 2024.
QString isoDate(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(1704067200 + seconds, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Makes three messages ten minutes apart. `read` matters only for the third, as the first two are
// always read, so the two versions of a thread differ in that one flag.
QJsonObject threadJson(long n, qint64 start, bool read)
{
    QJsonArray messages;
    for (int m = 0; m < 3; ++m) {
        messages.append(QJsonObject { { "id", QStringLiteral("m%1-%2").arg(n).arg(m) }, { "read", read || m < 2 },
            { "internal", isoDate(start + m * 600) }, { "sent", m == 2 },
            { "snippet", "Thanks for the numbers, the report is attached and the meeting stays on Monday" },
            { "from", "Ann Lee <ann@example.com>" }, { "to", QJsonArray { "Bob Stone <bob@example.com>" } },
            { "subject", "Re: Quarterly report" }, { "status", "resolved" } });
    }
    // 1200 seconds is the time of the third message (2 * 600), which is also the one marked as
    // sent, so sort and lastSent agree with it.
    return QJsonObject { { "id", QStringLiteral("t%1").arg(n) }, { "account", "acc1" }, { "box", "inbox" },
        { "status", "resolved" }, { "internal", isoDate(start) }, { "sort", isoDate(start + 1200) },
        { "lastSent", isoDate(start + 1200) }, { "subject", "Quarterly report" }, { "messages", messages } };
}

// One generated set. pages and rawPages run in parallel: the same threads in the same order, cut
// at the same places.
struct Data {
    std::vector<QList<History>> pages;
    // Threads put into the store before each round, in their older version with the last message
    // unread.
    std::vector<Thread> stored;
    std::vector<Commit> commits;
    // Stored threads with a pending move: these end up archived.
    qint64 archived = 0;
    // Rows encoded beforehand, so that the raw benchmark times the inserts and not the encoding.
    std::vector<std::vector<bench::RawThreads::Row>> rawPages;
};

// The reference points into a static map, whose entries stay where they are when others are added,
// so it remains valid for the whole run.
const Data &data(long records)
{
    static std::map<long, Data> made;
    Data &entry = made[records];
    if (!entry.pages.empty())
        return entry;
    QList<History> page;
    std::vector<bench::RawThreads::Row> rawPage;
    for (long n = 0; n < records; ++n) {
        // Threads start a minute apart, the first on 2 January 2024.
        const qint64 start = 86400 + n * 60;
        const QJsonObject newer = threadJson(n, start, true);
        // Record ids count down: of 20,000 records, the first has id 20000 and the last id 1.
        QJsonObject record { { "id", QString::number(records - n) }, { "object", "thread" },
            { "threads", QJsonArray { newer } } };
        // Contact ids are all different, but the addresses come round again: n is a multiple of 4,
        // so n % 500 takes 125 values. Within a page of 100 the 25 addresses differ; the first
        // repeat comes at record 500.
        if (n % 4 == 0)
            record.insert("contacts",
                QJsonArray { QJsonObject { { "id", QStringLiteral("c%1").arg(n) },
                    { "email", QStringLiteral("person%1@example.com").arg(n % 500) } } });
        page.append(History(record));
        rawPage.push_back(bench::RawThreads::encode(Thread(newer)));
        if (n % 2 == 0)
            entry.stored.emplace_back(threadJson(n, start, false));
        // Threads 0, 5, 10 and so on get a pending move to the archive, whether they are stored or
        // not.
        if (n % 5 == 0) {
            Commit commit;
            commit.method = HTTPMethod::patch;
            commit.resourceType = ResourceType::Thread;
            commit.resourceId = QStringLiteral("t%1").arg(n);
            commit.url = QStringLiteral("v2/threads/t%1").arg(n);
            commit.params = QJsonObject { { "box", "archive" } };
            entry.commits.push_back(commit);
            // Only a thread that is both stored and pending counts, which means every tenth:
            // 20,000 records give 4,000 commits and 2,000 archived threads. BM_ApplyPages checks
            // this number.
            entry.archived += n % 2 == 0 ? 1 : 0;
        }
        if (page.size() == pageSize) {
            entry.pages.push_back(page);
            entry.rawPages.push_back(rawPage);
            page.clear();
            rawPage.clear();
        }
    }
    // Keeps a last page that is not full: 250 records give pages of 100, 100 and 50.
    if (!page.isEmpty()) {
        entry.pages.push_back(page);
        entry.rawPages.push_back(rawPage);
    }
    return entry;
}

// The temporary home's path, set by main() before the benchmarks run; the raw ones create their
// database files there.
QString g_folder;

// The team's stream: one contact a record; every fifth record repeats the
// address of the one before it, which its page then keeps the first of.
struct TeamData {
    std::vector<QList<History>> pages;
    // The contacts each page saves, as the page saves them (typed team).
    std::vector<std::vector<Contact>> written;
};

// Built once for each record count and kept, in the same way as data().
const TeamData &teamData(long records)
{
    static std::map<long, TeamData> made;
    TeamData &entry = made[records];
    if (!entry.pages.empty())
        return entry;
    QList<History> page;
    std::vector<Contact> written;
    for (long n = 0; n < records; ++n) {
        // Record 4 takes the address of record 3, record 9 that of record 8. Since pageSize is a
        // multiple of 5, such a pair always falls in one page; with another size a pair could be
        // split, and `written` would no longer tell what each page keeps.
        const long address = n % 5 == 4 ? n - 1 : n;
        const QJsonObject contact { { "id", QStringLiteral("tc%1").arg(n) },
            { "email", QStringLiteral("member%1@porthaven.example").arg(address) }, { "team", "team-bench" },
            { "givenName", QStringLiteral("Member %1").arg(address) }, { "familyName", "Lindqvist" },
            { "organization", "Porthaven Studio" }, { "updated", isoDate(n) } };
        page.append(History(QJsonObject { { "id", QString::number(records - n) }, { "object", "contact" },
            { "updated", QJsonArray { contact.value("id") } }, { "contacts", QJsonArray { contact } } }));
        // True for the first record of an address, so a full page of 100 records leaves 80
        // contacts here.
        if (address == n) {
            Contact saved(contact);
            // The JSON names a team but no type, so the type is set by hand to match what the page
            // stores.
            saved.type = ContactType::team;
            written.push_back(saved);
        }
        // Both lists are cut by the number of records, not of contacts, so that written[i] belongs
        // to pages[i].
        if (page.size() == pageSize) {
            entry.pages.push_back(page);
            entry.written.push_back(written);
            page.clear();
            written.clear();
        }
    }
    if (!page.isEmpty()) {
        entry.pages.push_back(page);
        entry.written.push_back(written);
    }
    return entry;
}

// The number of contacts a round should leave in the store: 16,000 for 20,000 records.
size_t writtenRows(const TeamData &data)
{
    size_t rows = 0;
    for (const std::vector<Contact> &page : data.written)
        rows += page.size();
    return rows;
}

void BM_TeamPages(benchmark::State &state)
{
    const TeamData &pages = teamData(state.range(0));
    Cache &cache = Cache::sharedInstance();
    const TeamHistoryPage::Dependencies dependencies {
        .cache = &cache,
        .keyValues = &KeyValueStore::sharedInstance(),
        .contacts = &ContactDispatcher::instance(),
        .groups = &ContactGroupStore::instance(),
        .notes = &ContactNoteStore::instance(),
        .integrations = &IntegrationStore::instance(),
        // The pages wipe nothing.
        .existingThreads = {},
        .requestSync = {},
    };
    long published = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each round starts without contacts, outside the timing; otherwise the second round would
        // meet those of the first.
        cache.delete_(Query { .entity = Contact::entityName() });
        state.ResumeTiming();
        // A new TeamHistoryPage is made for every page, and its construction is part of the time.
        // The callback only counts the actions it is given.
        for (const QList<History> &page : pages.pages)
            TeamHistoryPage(dependencies, [&](const HistorySyncAction &) { ++published; }, {}).apply(page);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    benchmark::DoNotOptimize(published);
    // Looks at the store as the last round left it. More rows than expected would mean that a
    // repeated address was stored twice.
    if (cache.count(Query { .entity = Contact::entityName(),
            .parameters = QueryParameters { { "type", rawValue(ContactType::team) } } })
        != qint64(writtenRows(pages)))
        state.SkipWithError("the pages did not store the first contact of each address");
}

void BM_RawTeamContacts(benchmark::State &state)
{
    const TeamData &pages = teamData(state.range(0));
    // A database file of its own, so these writes never touch the cache's store.
    bench::RawContacts raw(g_folder + "/raw-team-contacts.sqlite");
    for (auto _ : state) {
        state.PauseTiming();
        raw.exec("DELETE FROM \"Contact\"");
        state.ResumeTiming();
        for (const std::vector<Contact> &rows : pages.written)
            raw.replaceAll(rows);
    }
    // Counts records and not rows, 20,000 for 16,000 contacts, so that the rate can be compared
    // with that of BM_TeamPages.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ApplyPages(benchmark::State &state)
{
    const Data &pages = data(state.range(0));
    Cache &cache = Cache::sharedInstance();
    // Relies on main() having created the thread store, which installs this applier.
    const std::shared_ptr<HistoryPageHandOff> applier = HistoryPageHandOff::installed();
    HistorySync &engine = HistorySync::sharedInstance();
    for (auto _ : state) {
        state.PauseTiming();
        // Commits are cleared along with the rows, so each round begins with exactly the pending
        // ones saved again below.
        for (const char *entity : { "Thread", "Contact", "Commit" })
            cache.delete_(Query { .entity = QLatin1String(entity) });
        cache.saveBatch(pages.stored);
        cache.saveBatch(pages.commits);
        state.ResumeTiming();
        for (const QList<History> &page : pages.pages)
            applier->applyPage(engine, page);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Half the threads were there before and all of them come in the pages, so a count equal to
    // the records shows that the stored ones were replaced and not doubled.
    if (cache.count(Query { .entity = Thread::entityName() }) != state.range(0))
        state.SkipWithError("the pages did not store every thread");
    if (cache.count(Query { .entity = Thread::entityName(), .parameters = QueryParameters { { "box", "archive" } } })
        != pages.archived)
        state.SkipWithError("the pending commits were not laid over their threads");
}

void BM_RawPageInserts(benchmark::State &state)
{
    const Data &pages = data(state.range(0));
    bench::RawThreads raw(g_folder + "/raw-threads.sqlite");
    for (auto _ : state) {
        state.PauseTiming();
        raw.exec("DELETE FROM \"Thread\"");
        state.ResumeTiming();
        for (const auto &rows : pages.rawPages) {
            // One transaction for each page; without it SQLite would commit after every single
            // insert.
            raw.exec("BEGIN IMMEDIATE");
            raw.insertEach(rows);
            raw.exec("COMMIT");
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

int main(int argc, char **argv)
{
    // Made before any store is opened, so that the databases land in the temporary folder.
    const bench::TemporaryDataHome home;
    g_folder = home.path();
    QCoreApplication app(argc, argv);

    // Nobody is signed in, so the thread and message stores start no pass;
    // making the thread store installs the applier. Every thread lies in the
    // inbox's loaded range.
    ThreadStore::instance();
    CommitStore::instance();
    // The id and the parameters must name the same box. The date lies a year before the earliest
    // generated thread.
    APIQueryStore::instance().save(APIQuery(APIQuery::idFor(Thread::entityName(), { { "box", "inbox" } }),
        { { "box", "inbox" } }, QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC)));

    const long records = bench::benchSize(20000, 1000);
    bench::medianOf(
        benchmark::RegisterBenchmark("history_apply", BM_ApplyPages)->Arg(records), benchmark::kMillisecond);
    bench::medianOf(
        benchmark::RegisterBenchmark("raw_page_inserts", BM_RawPageInserts)->Arg(records), benchmark::kMillisecond);
    bench::medianOf(
        benchmark::RegisterBenchmark("team_history_pages", BM_TeamPages)->Arg(records), benchmark::kMillisecond);
    bench::medianOf(
        benchmark::RegisterBenchmark("raw_team_contacts", BM_RawTeamContacts)->Arg(records), benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // A benchmark registered with an argument is reported as name/argument, for example
    // history_apply/20000.
    const std::string suffix = "/" + std::to_string(records);
    const double applied = reporter.figures["history_apply" + suffix].itemsPerSecond;
    const double raw = reporter.figures["raw_page_inserts" + suffix].itemsPerSecond;
    // The rates are compared as a ratio: if the raw inserts reach 100,000 rows a second, applying
    // must reach 30,000 records.
    bench::reportFigure(
        "history apply of " + std::to_string(records) + " records, pages of " + std::to_string(pageSize),
        { applied, "records/s" }, { raw, "rows/s (raw prepared inserts)" }, bench::Goal::atLeast, 0.30);
    const double team = reporter.figures["team_history_pages" + suffix].itemsPerSecond;
    const double rawTeam = reporter.figures["raw_team_contacts" + suffix].itemsPerSecond;
    // Here at least half the raw rate is asked for, with both sides counted in records.
    bench::reportFigure(
        "team history of " + std::to_string(records) + " contact records, pages of " + std::to_string(pageSize),
        { team, "records/s" }, { rawTeam, "records/s (raw prepared deletes and inserts)" }, bench::Goal::atLeast, 0.50);
    return 0;
}
