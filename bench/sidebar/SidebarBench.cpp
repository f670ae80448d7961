// The left sidebar offscreen with 1,000 list rows: 200 update reports of 5
// rows (new counts; half the reports on screen only, half with a row out of
// view, which reloads the table) and the reload a mode change makes, beside
// a bare kit table with a label cell doing the same with the same rows.
#include "BenchConfiguration.h"
#include "BenchSize.h"
#include "BenchSupport.h"

#include "mainwindow/LeftSideBarViewController.h"
#include "shell/ShellStores.h"

#include "Base/Network/Session.h"
#include "Configuration/CoreConfiguration.h"
#include "Configuration/CoreManager.h"
#include "Tabs/TabsDataSource.h"
#include "User/User.h"
#include "controls/TableView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTimer>

#include <functional>

#include <cstdio>

namespace {

using namespace orvanta;

const int listCount = int(bench::benchSize(1000, 100));
constexpr int updateReports = 200;
constexpr int rowsPerUpdate = 5;
constexpr QSize viewportSize(220, 760);

void signInUser()
{
    QJsonArray accounts;
    for (int i = 0; i < 2; ++i)
        accounts.append(QJsonObject { { "id", QStringLiteral("acc%1").arg(i) }, { "type", "google" },
            { "email", QStringLiteral("me%1@example.com").arg(i) } });
    QJsonArray lists;
    // Names are padded to four digits, as in "List 0007", so that sorting them as text agrees with
    // their numbers.
    for (int i = 0; i < listCount; ++i)
        lists.append(QJsonObject {
            { "id", QStringLiteral("l%1").arg(i) }, { "name", QStringLiteral("List %1").arg(i, 4, 10, QChar(u'0')) } });
    Session::instance().setCurrentUser(std::make_shared<User>(QJsonObject { { "id", "u" }, { "accounts", accounts },
        { "lists", lists }, { "preferences", QJsonObject { { "leftSidebarCount", "unread" } } } }));
}

// Half the reports touch rows on screen only, half also one far below.
std::vector<std::vector<qint64>> updateBatches(int rows)
{
    std::vector<std::vector<qint64>> batches;
    for (int report = 0; report < updateReports; ++report) {
        std::vector<qint64> batch;
        for (int i = 0; i < rowsPerUpdate; ++i)
            batch.push_back(report % 2 == 1 && i == 0 ? rows - 1 - (report * 37) % (rows / 2) : (report + i * 3) % 16);
        batches.push_back(std::move(batch));
    }
    return batches;
}

std::vector<qint64> allPositions(int rows)
{
    std::vector<qint64> positions;
    for (int i = 0; i < rows; ++i)
        positions.push_back(i);
    return positions;
}

// The bare reference: a label per row, replaying the same reports directly.
class BareRows final : public TableDataSource, public TableDelegate {
public:
    std::vector<QString> texts;
    // One row more than there are texts: the last is blank and taller, so viewFor and heightOfRow
    // both check the row against texts.size() before treating it as a list row.
    int numberOfRows(KitTableView *) override { return int(texts.size()) + 1; }
    QWidget *viewFor(KitTableView *table, int, int row) override
    {
        // Asks the table for a label to reuse and makes one when it gets null. The identifier set
        // on a new label is what lets it be found again, and the cast holds as long as nothing but
        // a QLabel carries that identifier.
        auto *label = static_cast<QLabel *>(table->makeView(QStringLiteral("label")));
        if (!label) {
            label = new QLabel;
            KitTableView::setIdentifier(label, QStringLiteral("label"));
        }
        label->setText(row < int(texts.size()) ? texts[size_t(row)] : QString());
        return label;
    }
    std::optional<double> heightOfRow(KitTableView *, int row) override { return row < int(texts.size()) ? 30 : 120; }
};

// Both benchmarks go through here, so they get the same sequence: the batches in order, then one
// reload.
void replay(const std::function<void(const std::vector<qint64> &)> &updated, const std::function<void()> &reload,
    const std::vector<std::vector<qint64>> &batches)
{
    for (const std::vector<qint64> &batch : batches)
        updated(batch);
    reload();
}

// Does not own the sidebar. main sets it once the rows have arrived and before the benchmarks run;
// both of them dereference it without a check.
LeftSideBarViewController *g_sidebar = nullptr;

void BM_Sidebar(benchmark::State &state)
{
    LeftSideBarViewController &left = *g_sidebar;
    // The row count and the positions are taken once, before timing, so the iterations rely on the
    // count staying as it is.
    const int rows = int(left.dataSource()->count());
    const std::vector<std::vector<qint64>> batches = updateBatches(rows);
    const std::vector<qint64> all = allPositions(rows);
    for (auto _ : state) {
        replay([&](const std::vector<qint64> &batch) { left.dataSourceWithUpdated(batch); },
            [&] {
                // A mode change clears the rows and puts them back.
                left.dataSourceWithRemoved(all);
                left.dataSourceWithInserted(all);
            },
            batches);
    }
    // The items are the update reports; the closing reload adds to the time but not to the count.
    state.SetItemsProcessed(state.iterations() * updateReports);
}

void BM_BareTable(benchmark::State &state)
{
    // Declared before the table, which is given its address twice, so that it is destroyed after
    // the table.
    BareRows bare;
    const int rows = int(g_sidebar->dataSource()->count());
    // Copies the sidebar's own tab names, so position n means the same row in both benchmarks.
    for (const TabsDataSourceItem &item : *g_sidebar->dataSource())
        bare.texts.push_back(item.tab.displayName());
    TableView table;
    table.setDataSource(&bare);
    table.setDelegate(&bare);
    table.resize(viewportSize);
    table.show();
    table.reloadData();
    const std::vector<std::vector<qint64>> batches = updateBatches(rows);
    for (auto _ : state) {
        replay(
            [&](const std::vector<qint64> &batch) {
                bool reload = false;
                for (qint64 row : batch) {
                    // A null view means that the row has no live cell. Such rows merely set the
                    // flag, so a batch costs at most one reload however many of its rows are out
                    // of view. At 30 pixels a row, rows 0 to 15 take 480 of the 760 pixels and
                    // keep their labels; row 975 forces the reload.
                    if (auto *label = static_cast<QLabel *>(table.viewAt(0, int(row))))
                        label->setText(bare.texts[size_t(row)]);
                    else
                        reload = true;
                }
                if (reload)
                    table.reloadData();
            },
            [&] {
                // Two reloads stand against the sidebar's removal and reinsertion of all its rows.
                table.reloadData();
                table.reloadData();
            },
            batches);
    }
    state.SetItemsProcessed(state.iterations() * updateReports);
}

} // namespace

int main(int argc, char **argv)
{
    const bench::TemporaryDataHome home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    CoreManager::configure(std::make_shared<orvanta::bench::BenchConfiguration>());
    // The lists of this user become rows of the sidebar, so it signs in before the sidebar is
    // created.
    signInUser();

    auto sidebar = std::make_unique<LeftSideBarViewController>(shellStores());
    sidebar->view()->resize(viewportSize.width(), viewportSize.height() + 200);
    sidebar->view()->show();
    // The tab list counts on its queue and posts its rows.
    const qint64 expected = 13 + listCount;
    QElapsedTimer waited;
    waited.start();
    QTimer wake;
    // WaitForMoreEvents blocks until an event comes. This timer supplies one every 50 ms, so the
    // 60-second limit is still checked when nothing else arrives.
    wake.start(50);
    while (sidebar->dataSource()->count() < expected && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Stops with status 1 before anything is measured, since a partly filled sidebar would give
    // figures for fewer rows than the report states.
    if (sidebar->dataSource()->count() < expected) {
        std::fprintf(stderr, "%lld rows, %lld expected\n", sidebar->dataSource()->count(), expected);
        return 1;
    }
    g_sidebar = sidebar.get();

    bench::medianOf(benchmark::RegisterBenchmark("sidebar_updates", BM_Sidebar), benchmark::kMillisecond, 3);
    bench::medianOf(benchmark::RegisterBenchmark("bare_table_updates", BM_BareTable), benchmark::kMillisecond, 3);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bench::reportFigure(
        "sidebar of " + std::to_string(expected) + " rows, 200 update reports and a mode change's reload",
        { reporter.figures["sidebar_updates"].realTime, "ms" },
        { reporter.figures["bare_table_updates"].realTime, "ms (a bare kit table with a label cell)" },
        bench::Goal::atMost, 2.00);
    // Destroys the widgets while the application still exists. g_sidebar dangles from here on, so
    // no benchmark may run after this.
    sidebar.reset();
    return 0;
}
