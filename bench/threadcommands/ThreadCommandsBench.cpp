// The archive command on a selection of 500 rows of the thread list screen,
// half of them with cells on screen (they slide out first), from the command
// up to its last commit with the animation driver stepped past the slides;
// beside 500 bare handleMove calls on the same threads and a bare kit table
// of the same 250 thread rows on screen, each row's content slid out over the
// same frames on the same driver and the rows then taken out in one batch, in
// the same run. The former reference (the bare moves and 250 bare
// QVariantAnimation runs that move nothing) is printed too.
#include "BenchConfiguration.h"
#include "BenchSize.h"
#include "BenchSupport.h"
#include "SteppedTime.h"

#include "Base/Network/Session.h"
#include "Base/Store/Cache.h"
#include "Configuration/CoreManager.h"
#include "Mail/Records/APIQuery.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Disposable.h"
#include "ThreadList/ThreadsDataSourceItem.h"
#include "User/User.h"
#include "kit/AnimationDriver.h"
#include "kit/KitTableView.h"
#include "rows/SwipeScrollView.h"
#include "rows/ThreadTableCellView.h"
#include "shell/ShellStores.h"
#include "threads/ThreadsTableView.h"
#include "threads/ThreadsViewController.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace orvanta;
using namespace std::chrono_literals;

const int selectedCount = int(bench::benchSize(500, 40));
const int onScreenCount = selectedCount / 2;
// Twice the selection: rows stay below the acted-on ones.
const int listCount = selectedCount * 2;
constexpr auto frame = 16ms;

bench::SteppedTime *g_time = nullptr;
ThreadsViewController *g_screen = nullptr;
std::vector<Thread> g_threads;
int g_generation = 0;
int g_committed = 0;
// Whether the last run moved threads that have still to leave the list.
bool g_moved = false;

// A list of threads of their own for each run: a run's commits stay queued
// (the service is out of reach) and would meet the next run's moves.
std::vector<Thread> makeThreads(int generation)
{
    std::vector<Thread> threads;
    for (int i = 0; i < listCount; ++i) {
        const QString id = QStringLiteral("g%1-t%2").arg(generation).arg(i, 5, 10, QLatin1Char('0'));
        // Newest first in row order.
        const QString internal
            = QDateTime::fromSecsSinceEpoch(1700000000 - qint64(i) * 60, Qt::UTC).toString(Qt::ISODateWithMs);
        threads.emplace_back(QJsonObject { { "id", id }, { "account", "acc1" }, { "box", "inbox" },
            { "status", "resolved" }, { "apiId", "api-" + id }, { "subject", "Thread subject " + id },
            { "internal", internal }, { "sort", internal },
            { "messages",
                QJsonArray { QJsonObject { { "id", id + "-m" }, { "internal", internal },
                    { "from", "Ann Lee <ann@example.invalid>" }, { "to", QJsonArray { "me@example.invalid" } },
                    { "snippet", "Thanks for the update on the quarterly numbers" } } } } });
    }
    return threads;
}

// Events handled and the driver stepped a frame at a time until done, for
// at most a minute of the wall clock. Waiting (outside the measured part)
// also lets the wall clock pass between frames, for the commit queue's own
// thread.
template<class Done> bool stepUntil(Done done, bool waiting = true)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        if (done())
            return true;
        g_time->step(frame);
        QCoreApplication::processEvents();
        if (done())
            return true;
        if (waiting)
            std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Frames stepped with nothing awaited.
void stepFrames(int frames)
{
    for (int i = 0; i < frames; ++i) {
        QCoreApplication::processEvents();
        g_time->step(frame);
    }
    QCoreApplication::processEvents();
}

int rowsWithCells()
{
    ThreadsTableView *table = g_screen->tableView();
    int cells = 0;
    for (int row = 0; row < table->numberOfRows(); ++row)
        cells += dynamic_cast<ThreadTableCellView *>(table->viewAt(0, row)) != nullptr;
    return cells;
}

// A fresh inbox listed, scrolled to the top, its first rows selected and
// its fades ended; what the last run moved has left the list first.
const char *resetList()
{
    if (g_moved && !stepUntil([] { return g_screen->count() <= listCount - selectedCount; }))
        return "the moved threads did not leave the list";
    g_moved = false;
    // The last run's threads go; new ones come.
    Cache::sharedInstance().deleteBatch(g_threads);
    g_threads = makeThreads(++g_generation);
    Cache::sharedInstance().saveBatch(g_threads, true);
    g_screen->showTab(Tab::allInboxes(0));
    ThreadsTableView *table = g_screen->tableView();
    if (!stepUntil([table] { return g_screen->count() == listCount && table->numberOfRows() == listCount; }))
        return "the list did not come back";
    table->verticalScrollBar()->setValue(0);
    std::set<int> rows;
    for (int row = 0; row < selectedCount; ++row)
        rows.insert(row);
    table->selectRowIndexes(rows, false);
    // The reload's fades (rows faded in, marks shown) end before the run.
    const bool still = stepUntil([] {
        const QList<QWidget *> widgets = g_screen->view()->findChildren<QWidget *>();
        return std::none_of(widgets.begin(), widgets.end(), [](QWidget *w) { return w->graphicsEffect(); });
    });
    if (!still)
        return "the list's fades did not end";
    g_committed = 0;
    return nullptr;
}

void BM_ArchiveSelection(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const char *failed = resetList();
        state.ResumeTiming();
        if (failed) {
            state.SkipWithError(failed);
            break;
        }
        g_moved = true;
        g_screen->performActionOnSelectedThreads(ThreadAction::archive);
        if (!stepUntil([] { return g_committed >= selectedCount; }, false))
            state.SkipWithError("the command did not commit every thread");
    }
    state.SetItemsProcessed(state.iterations() * selectedCount);
}

// The same threads moved bare, the list on screen taking the same changes.
void BM_BareMoves(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const char *failed = resetList();
        std::vector<Thread> moved;
        for (int row = 0; !failed && row < selectedCount; ++row)
            moved.push_back(*g_screen->item(row).threadValue());
        state.ResumeTiming();
        if (failed) {
            state.SkipWithError(failed);
            break;
        }
        g_moved = true;
        MailDispatcher &dispatcher = MailDispatcher::sharedInstance();
        for (const Thread &thread : moved)
            dispatcher.handleMove(thread, MailBox(MailBox::Kind::archive, thread.accountId));
        QCoreApplication::processEvents();
        if (g_committed != selectedCount)
            state.SkipWithError("a bare move did not commit");
    }
    state.SetItemsProcessed(state.iterations() * selectedCount);
}

// As many slides as the visible rows make, bare, on the same driver.
void BM_BareAnimations(benchmark::State &state)
{
    QObject owner;
    for (auto _ : state) {
        int finished = 0;
        for (int i = 0; i < onScreenCount; ++i) {
            auto *animation = new QVariantAnimation(&owner);
            animation->setDuration(int(ThreadTableCellView::SwipeAnimationDuration * 1000));
            animation->setEasingCurve(QEasingCurve::InOutQuad);
            animation->setStartValue(0);
            animation->setEndValue(-400);
            QObject::connect(animation, &QAbstractAnimation::finished, &owner, [&finished, animation] {
                ++finished;
                animation->deleteLater();
            });
            animation->start();
        }
        if (!stepUntil([&] { return finished == onScreenCount; }, false))
            state.SkipWithError("the animations did not finish");
    }
    state.SetItemsProcessed(state.iterations() * onScreenCount);
}

// The least a list sliding its rows out does: a kit table of the same
// thread rows, each configured directly; each row's content moved by its own
// animation on the same driver, the viewport painted at each frame, and the
// rows then taken out in one batch.
class BareSlides final : public TableDataSource, public TableDelegate {
public:
    BareSlides()
    {
        table.setDataSource(this);
        table.setDelegate(this);
    }
    int numberOfRows(KitTableView *) override { return int(items.size()); }
    QWidget *viewFor(KitTableView *view, int, int row) override
    {
        const QString identifier = ThreadTableCellView::normalIdentifier();
        auto *cell = static_cast<ThreadTableCellView *>(view->makeView(identifier));
        if (!cell)
            cell = ThreadTableCellView::make(shellStores(), identifier);
        cell->configure(items[size_t(row)], true, inbox);
        return cell;
    }
    std::optional<double> heightOfRow(KitTableView *, int) override { return ThreadTableCellView::normalHeight; }

    KitTableView table;
    std::vector<ThreadsDataSourceItem> items;

private:
    const ThreadsDataSourceMode inbox = ThreadsDataSourceMode::mail(MailBox(MailBox::Kind::inbox));
};

BareSlides *g_bare = nullptr;

void BM_BareSlides(benchmark::State &state)
{
    QObject owner;
    for (auto _ : state) {
        state.PauseTiming();
        // The same rows as the screen's, painted at rest.
        g_bare->items.clear();
        for (int row = 0; row < onScreenCount; ++row)
            g_bare->items.push_back(g_screen->item(row));
        g_bare->table.reloadData();
        stepFrames(2);
        std::vector<QWidget *> contents;
        for (int row = 0; row < onScreenCount; ++row) {
            if (auto *cell = dynamic_cast<ThreadTableCellView *>(g_bare->table.viewAt(0, row)))
                contents.push_back(cell->scrollView()->widget());
        }
        state.ResumeTiming();
        if (int(contents.size()) != onScreenCount) {
            state.SkipWithError("the bare table did not make its rows");
            break;
        }
        int finished = 0;
        for (QWidget *content : contents) {
            // Opaque while it moves, as a row hiding what is under its
            // content must be: the window's store can scroll it.
            content->setAutoFillBackground(true);
            auto *animation = new QVariantAnimation(&owner);
            animation->setDuration(int(ThreadTableCellView::SwipeAnimationDuration * 1000));
            animation->setEasingCurve(QEasingCurve::InOutQuad);
            animation->setStartValue(0);
            animation->setEndValue(-content->width());
            QObject::connect(animation, &QVariantAnimation::valueChanged, content,
                [content](const QVariant &value) { content->move(value.toInt(), 0); });
            QObject::connect(animation, &QAbstractAnimation::finished, &owner, [&finished, animation] {
                ++finished;
                animation->deleteLater();
            });
            animation->start();
        }
        if (!stepUntil([&] { return finished == onScreenCount; }, false))
            state.SkipWithError("the slides did not finish");
        g_bare->items.clear();
        std::set<int> rows;
        for (int row = 0; row < onScreenCount; ++row)
            rows.insert(row);
        g_bare->table.beginUpdates();
        g_bare->table.removeRows(rows, TableAnimation::none);
        g_bare->table.endUpdates();
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * onScreenCount);
}

} // namespace

int main(int argc, char **argv)
{
    const bench::TemporaryDataHome home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing leaves the machine: every service request is refused at once.
    for (const char *base : { "ORVANTA_SERVICE_URL", "ORVANTA_STAGING_SERVICE_URL" })
        qputenv(base, "http://127.0.0.1:9/service/");
    for (const char *base : { "ORVANTA_REALTIME_URL", "ORVANTA_STAGING_REALTIME_URL" })
        qputenv(base, "ws://127.0.0.1:9/realtime");
    g_time = new bench::SteppedTime; // the process's time source from here on
    if (!TimeSource::install(g_time))
        return 1;
    QApplication application(argc, argv);
    AnimationDriver::installOnMainThread();
    CoreManager::configure(std::make_shared<bench::BenchConfiguration>());
    Session::instance().setCurrentUser(std::make_shared<User>(QJsonObject { { "id", "u" },
        { "accounts",
            QJsonArray { QJsonObject { { "id", "acc1" }, { "type", "google" }, { "email", "me@example.invalid" } } } },
        { "preferences", QJsonObject { { "swipeShortLeft", "archive" }, { "swipeLongLeft", "trash" } } } }));

    g_threads = makeThreads(g_generation);
    Cache::sharedInstance().saveBatch(g_threads, true);
    // Paged to the end: the list reads the store and asks the service for
    // nothing more.
    const QDateTime oldest = QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC);
    for (const MailBox &box : { MailBox(MailBox::Kind::inbox), MailBox(MailBox::Kind::inbox, QStringLiteral("acc1")) })
        APIQueryStore::instance().save(APIQuery(ThreadStore::queryId(box), {}, oldest, true));
    const Disposable commits = MailDispatcher::sharedInstance().subscribe([](const MailAction &action) {
        if (action.kind == MailAction::Kind::newCommit)
            ++g_committed;
    });

    // A screen tall enough for the first half of the selection.
    g_screen = new ThreadsViewController(shellStores());
    QWidget *view = g_screen->view();
    view->resize(460, 400);
    view->show();
    ThreadsTableView *table = g_screen->tableView();
    stepUntil([] { return g_screen->count() == listCount; });
    const int chrome = view->height() - table->viewport()->height();
    view->resize(460, chrome + onScreenCount * ThreadTableCellView::normalHeight);
    stepUntil([table] { return table->numberOfRows() == listCount; });
    stepFrames(10);
    // The bare table's viewport as large as the screen's, beside it.
    BareSlides bare;
    g_bare = &bare;
    bare.table.resize(table->size());
    bare.table.show();
    std::printf("%d rows listed, %d of them with cells on screen, %d selected\n", int(g_screen->count()),
        rowsWithCells(), selectedCount);

    const int repetitions = int(bench::benchSize(5, 1));
    for (const auto &[name, function] :
        { std::pair { "archive_selection", &BM_ArchiveSelection }, std::pair { "bare_moves", &BM_BareMoves },
            std::pair { "bare_slides", &BM_BareSlides }, std::pair { "bare_animations", &BM_BareAnimations } }) {
        bench::medianOf(
            benchmark::RegisterBenchmark(name, function)->Iterations(1), benchmark::kMillisecond, repetitions);
    }
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
    bench::reportFigure("archive of " + std::to_string(selectedCount) + " selected rows ("
            + std::to_string(onScreenCount) + " with cells on screen, sliding out) up to the last commit",
        { time("archive_selection"), "ms" },
        { time("bare_moves") + time("bare_slides"),
            "ms (as many bare handleMove calls, and a bare kit table of the same rows on screen, each row's content "
            "slid out on the same driver and the rows taken out in one batch)" },
        bench::Goal::atMost, 2.00);
    // The former reference, which moves nothing on screen: for information.
    const double former = time("bare_moves") + time("bare_animations");
    std::printf("former reference (bare moves and bare animations moving nothing): %.1f ms, ratio %.2f\n", former,
        former > 0 ? time("archive_selection") / former : 0.0);
    commits.dispose();
    return 0;
}
