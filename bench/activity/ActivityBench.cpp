// The activity store's feed queries over 20,000 stored activities: the
// newest page, a text page ("acme", in recipients and subjects, case and
// accents folded) and a kinds page (links and downloads), each beside the
// same SQL as a bare prepared statement with the same folding function,
// decoding the same columns into the same values and dropping the same
// duplicates, on the same file in the same run.
#include "BenchSize.h"
#include "BenchSupport.h"

#include "Activity/ActivityStore.h"
#include "Activity/ActivitySync.h"
#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/TextFolding.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/PublishSubject.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <string>

using namespace orvanta;

namespace {

long g_size = 0;
std::shared_ptr<ActivityStore> g_store;

const QString acme = QStringLiteral("acme");

std::vector<Activity> generate(long n)
{
    const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const ActivityType kinds[] = { ActivityType::read, ActivityType::read, ActivityType::link, ActivityType::attachment,
        ActivityType::unknown };
    std::vector<Activity> activities;
    activities.reserve(std::size_t(n));
    for (long i = 0; i < n; ++i) {
        Activity activity;
        const QString number = QString::number(i);
        activity.id = QStringLiteral("activity-") + number;
        activity.type = kinds[i % 5];
        activity.threadId = QStringLiteral("thread-") + QString::number(i % 997);
        activity.messageId = QStringLiteral("message-") + QString::number(i % 997);
        activity.accountId = QStringLiteral("account-1");
        // One in forty recipients is at Acme, one in forty subjects names ÁCME.
        activity.recipient = i % 40 == 7 ? QStringLiteral("Buyer %1 <buyer%1@acme.invalid>").arg(i)
                                         : QStringLiteral("Person %1 <person%1@example.invalid>").arg(i);
        activity.subject = i % 40 == 23 ? QStringLiteral("Offer from ÁCME, round %1").arg(i)
                                        : QStringLiteral("Plans for the week, part %1").arg(i);
        if (activity.type == ActivityType::link)
            activity.url = QStringLiteral("https://www.example.invalid/pages/") + number;
        if (activity.type == ActivityType::attachment)
            activity.filename = QStringLiteral("plan-%1.pdf").arg(i);
        activity.date = base.addSecs(60 * i);
        activity.updatedDate = activity.date;
        activities.push_back(std::move(activity));
    }
    return activities;
}

std::shared_ptr<ActivityStore> makeStore()
{
    // An engine that never runs: nobody counts as signed in for it.
    auto engine = APISync<Activity>::create<ActivitySync>(APISyncDependencies {
        .api = API::create(),
        .keyValues = &KeyValueStore::sharedInstance(),
        .realtime = PublishSubject<RealTimeEvent>().asObservable(),
        .userHistory = {},
        .teamHistory = {},
        .hasSignedInUser = [] { return false; },
        .userTeam = [] { return std::optional<QString>(); },
        .loadedUserTeams = PublishSubject<std::optional<QString>>().asObservable(),
    });
    return ActivityStore::create<ActivityStore>(
        engine, ModelStoreDependencies { .api = nullptr, .cache = &Cache::sharedInstance(), .currentTeam = {} });
}

enum class Page { feed, text, kinds };

std::vector<Activity> storePage(Page page)
{
    switch (page) {
    case Page::feed:
        return g_store->fetch(std::nullopt, std::nullopt, {});
    case Page::text:
        return g_store->fetch(std::nullopt, acme, {});
    case Page::kinds:
        return g_store->fetch(
            std::nullopt, std::nullopt, { ActivityDataSourceFilter::link, ActivityDataSourceFilter::attachment });
    }
    return {};
}

// Every page of the generated activities is full: no two neighbours agree.
constexpr std::size_t fullPage = std::size_t(ActivityStore::paginationLimit);

void BM_StorePage(benchmark::State &state, Page page)
{
    for (auto _ : state) {
        const std::vector<Activity> found = storePage(page);
        if (found.size() != fullPage)
            state.SkipWithError("the store's page is not full");
        benchmark::DoNotOptimize(found.data());
    }
}

std::optional<QString> text(sqlite3_stmt *statement, int column)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
        sqlite3_column_bytes(statement, column));
}

void BM_RawPage(benchmark::State &state, Page page)
{
    bench::RawDatabase raw(CoreDataStackManager::sharedManager().storeURL().toLocalFile(), "");
    TextFolding::registerSqlFunction(raw.handle());
    const int flags = TextFolding::CaseInsensitive | TextFolding::DiacriticInsensitive;
    const std::string fold = std::string(TextFolding::sqlFunctionName()) + "(%1, " + std::to_string(flags) + ")";
    const auto folded = [&](const char *column) { return QString::fromStdString(fold).arg(column).toStdString(); };
    std::string where;
    switch (page) {
    case Page::feed:
        break;
    case Page::text:
        where = " WHERE (instr(" + folded("\"recipient\"") + ", ?) > 0 OR instr(" + folded("\"subject\"") + ", ?) > 0)";
        break;
    case Page::kinds:
        where = " WHERE (\"type\" = ? OR \"type\" = ?)";
        break;
    }
    sqlite3_stmt *select = raw.prepare(
        "SELECT \"id\", \"date\", \"updatedDate\", \"recipient\", \"type\", \"thread\", \"message\", \"draft\", "
        "\"account\", \"filename\", \"url\", \"subject\" FROM \"Activity\""
        + where + " ORDER BY \"date\" DESC LIMIT " + std::to_string(ActivityStore::paginationLimit));
    if (!select) {
        state.SkipWithError(sqlite3_errmsg(raw.handle()));
        return;
    }
    for (auto _ : state) {
        QByteArray needle;
        if (page == Page::text) {
            needle = TextFolding::fold(acme, flags).toUtf8();
            sqlite3_bind_text(select, 1, needle.constData(), int(needle.size()), SQLITE_STATIC);
            sqlite3_bind_text(select, 2, needle.constData(), int(needle.size()), SQLITE_STATIC);
        } else if (page == Page::kinds) {
            sqlite3_bind_text(select, 1, "link", 4, SQLITE_STATIC);
            sqlite3_bind_text(select, 2, "attachment", 10, SQLITE_STATIC);
        }
        std::vector<Activity> rows;
        while (sqlite3_step(select) == SQLITE_ROW) {
            Activity activity;
            activity.id = text(select, 0).value_or(QString());
            activity.date = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(select, 1), Qt::UTC);
            activity.updatedDate = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(select, 2), Qt::UTC);
            activity.recipient = text(select, 3);
            activity.type
                = activityTypeFromRawValue(text(select, 4).value_or(QString())).value_or(ActivityType::unknown);
            activity.threadId = text(select, 5);
            activity.messageId = text(select, 6);
            activity.draftId = text(select, 7);
            activity.accountId = text(select, 8);
            activity.filename = text(select, 9);
            activity.url = text(select, 10);
            activity.subject = text(select, 11);
            rows.push_back(std::move(activity));
        }
        sqlite3_reset(select);
        const std::vector<Activity> found = ActivityStore::filterDuplicates(rows);
        if (found.size() != fullPage)
            state.SkipWithError("the bare page is not full");
        benchmark::DoNotOptimize(found.data());
    }
}

} // namespace

int main(int argc, char **argv)
{
    const bench::TemporaryDataHome home;
    g_size = bench::benchSize(20000, 2000);
    Cache::sharedInstance().saveBatch(generate(g_size));
    g_store = makeStore();

    const std::pair<const char *, Page> pages[]
        = { { "feed", Page::feed }, { "text", Page::text }, { "kinds", Page::kinds } };
    const int repetitions = int(bench::benchSize(5, 2));
    for (const auto &[name, page] : pages) {
        bench::medianOf(benchmark::RegisterBenchmark((std::string("store_") + name).c_str(), BM_StorePage, page),
            benchmark::kMicrosecond, repetitions);
        bench::medianOf(benchmark::RegisterBenchmark((std::string("raw_") + name).c_str(), BM_RawPage, page),
            benchmark::kMicrosecond, repetitions);
    }
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&](const std::string &name) { return reporter.figures[name].realTime; };
    const std::string stored = std::to_string(g_size) + " stored activities";
    const std::pair<const char *, const char *> shown[] = { { "feed", "the newest page" },
        { "text", "a page of \"acme\" in recipients and subjects" }, { "kinds", "a page of links and downloads" } };
    for (const auto &[name, what] : shown) {
        bench::reportFigure(std::string("activity feed, ") + what + " of " + stored,
            { time(std::string("store_") + name), "us" },
            { time(std::string("raw_") + name), "us (the same SQL as a bare prepared statement)" }, bench::Goal::atMost,
            2.0);
    }
    g_store.reset();
    return 0;
}
