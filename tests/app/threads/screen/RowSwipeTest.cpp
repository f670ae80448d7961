// Swiping thread rows: real rows in a thread table with its adaptor,
// offscreen, wheel events as the window system sends them, the real mail
// dispatcher and commit queue delivering to the service double, the library
// on virtual time, and a signed-in user whose preferences set the four swipe
// actions.
#include "rows/SwipeDecisions.h"
#include "rows/ThreadTableCellView.h"
#include "threads/ThreadsDataSourceDelegate.h"
#include "threads/ThreadsTableView.h"

#include "Base/Commits/CommitStore.h"
#include "Base/Commits/CommitSync.h"
#include "Base/Network/SessionToken.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Observables/Scheduler.h"
#include "ThreadList/ThreadsDataSource.h"
#include "User/Preferences.h"
#include "controls/DesignableView.h"
#include "controls/ThreadActionPresentation.h"
#include "rows/RowTextField.h"
#include "state/StateStore.h"

#include "support/DispatchedCommits.h"
#include "support/ServiceDouble.h"
#include "support/Settle.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>
#include <limits>
#include <mutex>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// An unset slot in the four-action arrays below. The arrays run long right, short right, short
// left, long left, so the index names the zone: 0 and 1 belong to a swipe right, 2 and 3 to a
// swipe left.
constexpr ThreadAction swipeNone = ThreadAction::none;

// Tests fill this with designated initialisers, which C++ accepts only in declaration order, so
// moving a field means touching the calls that name more than one. A field left out keeps a
// default that gives a read, unstarred inbox thread of acc1 with one message.
struct SwipeThreadSpec {
    QString id;
    QString account = QStringLiteral("acc1");
    bool read = true;
    bool starred = false;
    int messages = 1;
    // Seconds after the internal date; set, it makes a thread back from read
    // later in the inbox.
    std::optional<int> laterAfter = std::nullopt;
    // Seconds from now of a follow-up.
    std::optional<int> followUpIn = std::nullopt;
};

// Builds the thread through its JSON constructor, then sets the two dates on the object itself.
// Read and starred live on the messages, not on the thread record, so a spec with no messages
// carries neither flag.
Thread swipeThread(const SwipeThreadSpec &spec)
{
    QJsonArray messages;
    for (int i = 0; i < spec.messages; ++i)
        messages.append(QJsonObject { { "id", QStringLiteral("%1-m%2").arg(spec.id).arg(i) }, { "read", spec.read },
            { "starred", spec.starred }, { "internal", "2026-11-30T10:00:00.000Z" } });
    QJsonObject record { { "id", spec.id }, { "account", spec.account }, { "box", "inbox" }, { "status", "resolved" },
        { "subject", "Subject " + spec.id }, { "internal", "2026-11-30T10:00:00.000Z" },
        { "sort", "2026-11-30T10:00:00.000Z" }, { "messages", messages } };
    Thread thread(record);
    // The date is relative to the thread's own internal date: with 3600 the thread's time is 11:00
    // against an internal date of 10:00.
    if (spec.laterAfter)
        thread.when = thread.internalDate.addSecs(*spec.laterAfter);
    // Measured from TimeSource and not from the fixed dates above, so -3600 is an hour overdue
    // whatever the current time is.
    if (spec.followUpIn)
        thread.waiting = ThreadWaiting(TimeSource::instance().currentDateTime().addSecs(*spec.followUpIn));
    return thread;
}

// The tests place or scroll a row, end the swipe, then call run() to let the slide play out on
// virtual time. What happened is read from two records: log, filled at once by the state store and
// the dispatcher, and batchParts, filled later when the commit queue reaches the service double.
// Content offsets are negative for a swipe right and positive for a swipe left, with 0 at rest.
class RowSwipeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.exportEnvironment();
        ASSERT_TRUE(SessionToken::save("session-secret"));
        stores.make();
        signIn(R"({"id": "u", "accounts": [
            {"id": "acc1", "type": "google", "email": "me@example.invalid"},
            {"id": "acc2", "type": "google", "email": "work@example.invalid"}],
            "preferences": {"swipeLongRight": "star", "swipeShortRight": "unread", "swipeShortLeft": "archive",
                            "swipeLongLeft": "trash"}})");
        // The last route given is tried first.
        service.allow("POST", "/service/*").reply(200, "{}");
        // Because it is registered last, this route wins over the wildcard above, which would
        // answer a batch with an empty object and leave nothing recorded. It returns one code 200
        // for each part, in the order received, and keeps the parts for sentFor().
        service.allow("POST", "/service/v2/batch").handle([this](const HttpRequest &request) {
            const QJsonArray parts = request.json.toObject().value("requests").toArray();
            QJsonArray answer;
            // Guards batchParts, which the handler fills and the test reads through
            // batchPartsSent().
            std::lock_guard lock(batchMutex);
            for (const QJsonValue &part : parts) {
                batchParts.push_back(part.toObject());
                answer.append(QJsonObject { { "code", 200 } });
            }
            return HttpReply::json(200, answer);
        });
        // The commit queue takes the dispatcher's commits from the first one.
        CommitStore::instance();
        table.setAllowsMultipleSelection(true);
        table.resize(400, 600);
        ThreadsDataSourceDelegate::registerCells(*stores, &table);
        // The row callbacks read items and mode through this at the time of the call, so a test
        // changes the list by replacing items and reloading the table. The data source callback
        // hands back a null pointer, leaving items as the source of rows and of their count.
        adaptor = std::make_shared<ThreadsDataSourceDelegate>(
            *stores, &table, ThreadsDataSourceDelegateType::Default,
            [this](qint64 row) { return items.at(size_t(row)); }, [this] { return mode; },
            [] { return std::shared_ptr<ThreadsDataSource>(); }, [this] { return qint64(items.size()); });
        showActive(&table);
        // One log of what the user would see happen, in order.
        events.add(
            StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([this](const StateStoreAction &a) {
                if (const auto *selected = a.payload<StateStoreAction::ThreadSelected>())
                    log << QStringLiteral("selected ") + selected->thread.id;
            }));
        // The position is read at the moment of the commit, which is how a test can tell a commit
        // made after the slide from one made before it. It is taken from row 0 whichever thread
        // the commit is for, and is -1 if that row has no thread cell.
        dispatched = MailDispatcher::sharedInstance().subscribe([this](const MailAction &action) {
            const ThreadTableCellView *cell = cellAt(0);
            log << QStringLiteral("commit %1 %2 at %3")
                       .arg(action.commit.identifier, action.commit.resourceId)
                       .arg(cell ? cell->scrollView()->contentX() : -1);
        });
    }
    void TearDown() override
    {
        // Both subscriptions go first, since their callbacks use log and the table while the steps
        // below can still make things happen. log is also declared after them, so it would be
        // destroyed before they are.
        dispatched.dispose();
        events.dispose();
        EXPECT_TRUE(waitFor([] { return !RealTime::sharedInstance().isConnecting(); }));
        RealTime::sharedInstance().disconnect();
        // Lets a pass of the commit queue that is still running finish while the user, the token
        // and the service double are in place; only then are the adaptor, the session and the
        // token taken away.
        EXPECT_TRUE(settle(clock, [] { return !CommitSync::instance().isRunning(); },
            durationFromSeconds(CommitSync::passDelay), { Queue::Commit }));
        adaptor.reset();
        signIn(nullptr);
        SessionToken::remove();
    }

    // The rows shown, each thread stored as the commit queue finds it.
    void show(const std::vector<Thread> &threads)
    {
        items.clear();
        for (const Thread &thread : threads) {
            // A fatal assertion in a helper leaves only the helper: after a failed write the test
            // itself goes on, with fewer rows than it asked for.
            ASSERT_NE(Cache::sharedInstance().write(thread), Cache::SaveResult::failed);
            items.push_back(ThreadsDataSourceItem::thread(thread, ThreadsDataSourceItemSort::Internal));
        }
        // The table asks the adaptor for rows only now that items is complete; the event pass
        // after it lets the cells be made before cellAt(0) looks for one.
        table.reloadData();
        QCoreApplication::processEvents();
        ASSERT_TRUE(cellAt(0));
        // Drops whatever loading the rows logged, so a test starts from an empty log.
        log.clear();
    }
    void showOne(const SwipeThreadSpec &spec) { show({ swipeThread(spec) }); }
    // Null when the row has no view or the view is of another type. Fetch the cell again after
    // show(), since a reload may put a different one in the row.
    ThreadTableCellView *cellAt(int row) const { return dynamic_cast<ThreadTableCellView *>(table.viewAt(0, row)); }
    // Advances in whole steps of 16 ms and so rounds up: 100 ms takes 7 steps and moves the clock
    // 112 ms. Events are handled before each step, so that timers started by the previous one are
    // in place, and once more at the end for what the last step set off.
    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }
    // Changes the signed-in user's settings directly, without going through the service. The
    // parameters follow the order of the action arrays, from long right to long left.
    static void setSwipes(
        ThreadAction longRight, ThreadAction shortRight, ThreadAction shortLeft, ThreadAction longLeft)
    {
        Preferences::sharedPreferences()->update([&](Preferences::Settings &s) {
            s.swipeLongRight = longRight;
            s.swipeShortRight = shortRight;
            s.swipeShortLeft = shortLeft;
            s.swipeLongLeft = longLeft;
        });
    }
    // Puts the content at an offset without any wheel event, so no gesture is begun and the test
    // must call swipeEnded() itself. QScrollBar clamps the value to its range and reports a change
    // only when the value differs from the current one.
    static void moveTo(ThreadTableCellView *cell, int contentX)
    {
        cell->scrollView()->horizontalScrollBar()->setValue(contentX);
    }
    // A wheel event over the row as the window system sends it.
    static void wheel(ThreadTableCellView *cell, Qt::ScrollPhase phase, QPoint pixels, qint64 atMs)
    {
        QWidget *target = cell->scrollView()->viewport();
        const QPoint at(target->width() / 2, target->height() / 2);
        QWheelEvent event(at, target->mapToGlobal(at), pixels, pixels, Qt::NoButton, Qt::NoModifier, phase, false);
        // The timestamp is the test's own and independent of the virtual clock: a gesture can last
        // 500 ms by its events while no virtual time passes. The duration of a phased gesture, and
        // so whether it is slow or quick, comes from these numbers.
        event.setTimestamp(ulong(atMs));
        // sendEvent delivers before it returns, so the row's offset can be checked on the next
        // line without running the event loop.
        QCoreApplication::sendEvent(target, &event);
    }
    QStringList commitsLogged() const { return log.filter(QStringLiteral("commit ")); }
    std::vector<QJsonObject> batchPartsSent()
    {
        // Returns a copy made under the lock, so that callers can walk the parts while further
        // batches arrive.
        std::lock_guard lock(batchMutex);
        return batchParts;
    }
    // Runs virtual time until the commit queue has sent a part for the thread.
    std::optional<QJsonObject> sentFor(const QString &threadId)
    {
        std::optional<QJsonObject> found;
        settle(clock,
            [&] {
                for (const QJsonObject &part : batchPartsSent()) {
                    // Matching the end of the URL keeps a1 from also matching a thread such as
                    // a10. If several parts fit, the last one is kept; if none comes, the result
                    // stays empty and the caller has to check it.
                    if (part.value("url").toString().endsWith("/v2/threads/" + threadId))
                        found = part;
                }
                return found.has_value();
            },
            durationFromSeconds(CommitSync::passDelay), { Queue::Commit });
        return found;
    }

    // Members are initialised in this order: the virtual clock is installed and the core
    // configured before the service, the stores and the table exist. The table also precedes the
    // adaptor that holds its address, and so outlives it.
    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    std::mutex batchMutex;
    std::vector<QJsonObject> batchParts;
    ScreenStores stores;
    ThreadsTableView table;
    std::shared_ptr<ThreadsDataSourceDelegate> adaptor;
    std::vector<ThreadsDataSourceItem> items;
    ThreadsDataSourceMode mode = ThreadsDataSourceMode::mail(MailBox(MailBox::Kind::inbox));
    CompositeDisposable events;
    Disposable dispatched;
    QStringList log;
};

// Here x is the resting offset plus the row width, so 400 is rest, 0 is a full swipe right and 800
// a full swipe left. The breakpoints lie 70 and 160 from rest: 400 - 160 = 240, 400 - 70 = 330,
// 400 + 70 = 470 and 400 + 160 = 560.
TEST(SwipeDecisionsTest, ZonesOfARow400Wide)
{
    const std::array<ThreadAction, 4> all
        = { ThreadAction::star, ThreadAction::markAsUnread, ThreadAction::archive, ThreadAction::delete_ };
    // With both long actions unset, the long zones fall back to the short action of their side:
    // -400 gives 1 instead of 0, and 800 gives 2 instead of 3.
    const std::array<ThreadAction, 4> longsNone
        = { swipeNone, ThreadAction::markAsUnread, ThreadAction::archive, swipeNone };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The values sit on each breakpoint and half a point below it, which pins the side a boundary
    // belongs to: 240 is already short right, 330 already dead, 470 already short left and 560
    // already long left. NaN and the infinities, even the negative one, select no zone.
    const struct {
        double x;
        std::optional<int> withAll;
        std::optional<int> withLongsNone;
        std::optional<int> withoutThread;
    } cases[] = {
        { -400, 0, 1, 0 },
        { 239.5, 0, 1, 0 },
        { 240, 1, 1, 1 },
        { 329.5, 1, 1, 1 },
        { 330, std::nullopt, std::nullopt, std::nullopt },
        { 400, std::nullopt, std::nullopt, std::nullopt },
        { 469.5, std::nullopt, std::nullopt, std::nullopt },
        { 470, 2, 2, std::nullopt },
        { 559.5, 2, 2, std::nullopt },
        { 560, 3, 2, 3 },
        { 800, 3, 2, 3 },
        { nan, std::nullopt, std::nullopt, std::nullopt },
        { inf, std::nullopt, std::nullopt, std::nullopt },
        { -inf, std::nullopt, std::nullopt, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(swipeActionIndex(c.x, 400, all), c.withAll);
        EXPECT_EQ(swipeActionIndex(c.x, 400, longsNone), c.withLongsNone);
        // With no actions given, the zones are told apart by position alone, except that short
        // left reports none: 500 gives no index where 600 gives 3.
        EXPECT_EQ(swipeActionIndex(c.x, 400, {}), c.withoutThread);
    }
    EXPECT_EQ(swipeBreakpoints(400), (std::array<double, 4> { 240, 330, 470, 560 }));
}

// x is on the scale where 400 is rest, but target is an offset from rest: -400 is out to the
// right, 0 is back and 400 is out to the left. Both dead-zone releases go to 0; slideBack is set
// only for the quick one, and completed for neither.
TEST(SwipeDecisionsTest, ReleasesSlowAndQuickInEveryZone)
{
    const std::array<ThreadAction, 4> all
        = { ThreadAction::star, ThreadAction::markAsUnread, ThreadAction::archive, ThreadAction::delete_ };
    const struct {
        double x;
        bool slow;
        bool slideBack;
        bool completed;
        std::optional<ThreadAction> action;
        double target;
    } cases[] = {
        // Slow: the zone's own action, out the way the content went.
        { 200, true, false, true, ThreadAction::star, -400 },
        { 300, true, false, true, ThreadAction::markAsUnread, -400 },
        { 350, true, false, false, std::nullopt, 0 },
        { 450, true, false, false, std::nullopt, 0 },
        { 500, true, false, true, ThreadAction::archive, 400 },
        { 600, true, false, true, ThreadAction::delete_, 400 },
        // Quick: the short action of the side, however far it went.
        { 200, false, false, true, ThreadAction::markAsUnread, -400 },
        { 300, false, false, true, ThreadAction::markAsUnread, -400 },
        { 350, false, true, false, std::nullopt, 0 },
        { 500, false, false, true, ThreadAction::archive, 400 },
        { 700, false, false, true, ThreadAction::archive, 400 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << (c.slow ? " slow" : " quick"));
        const SwipeRelease release = swipeRelease(c.x, 400, c.slow, all);
        EXPECT_EQ(release.slideBack, c.slideBack);
        EXPECT_EQ(release.completed, c.completed);
        EXPECT_EQ(release.action, c.action);
        EXPECT_EQ(release.target, c.target);
    }
}

// A direction is allowed as soon as one of its two slots holds an action, long or short; list
// counts like any other. Without actions to judge by, both directions are allowed.
TEST(SwipeDecisionsTest, PermissionAndListCommandTargets)
{
    using A = ThreadAction;
    const struct {
        std::array<ThreadAction, 4> actions;
        bool right;
        bool left;
    } cases[] = {
        { { A::star, A::markAsUnread, A::archive, A::delete_ }, true, true },
        { { swipeNone, swipeNone, A::archive, swipeNone }, false, true },
        { { swipeNone, A::archive, swipeNone, swipeNone }, true, false },
        { { A::list, swipeNone, swipeNone, A::delete_ }, true, true },
        { { swipeNone, swipeNone, swipeNone, swipeNone }, false, false },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(swipeAllowed(true, c.actions), c.right);
        EXPECT_EQ(swipeAllowed(false, c.actions), c.left);
    }
    // The empty argument stands for a row without a thread, which differs from four slots that are
    // all none: those forbid both directions, as the last case above shows.
    EXPECT_TRUE(swipeAllowed(true, {}));
    EXPECT_TRUE(swipeAllowed(false, {}));

    const std::array<ThreadAction, 4> four = { A::star, A::archive, A::archive, A::delete_ };
    // A command has no direction of its own, so the slot holding its action supplies it. The
    // search starts on the right, which matters for archive, present in slots 1 and 2; an action
    // in no slot goes out to the left.
    EXPECT_EQ(swipePerformTarget(A::star, 400, four), -400);
    EXPECT_EQ(swipePerformTarget(A::archive, 400, four), -400); // first found on the right
    EXPECT_EQ(swipePerformTarget(A::delete_, 400, four), 400);
    EXPECT_EQ(swipePerformTarget(A::readLater, 400, four), 400); // among none of them
}

TEST_F(RowSwipeTest, TheStripsShowTheActionOfTheZoneAndKeepItWhileFinishing)
{
    showOne({ .id = "t1" });
    ThreadTableCellView *cell = cellAt(0);
    const int width = cell->width();
    // The cases move by 200 either way, so the row must be wider than that for the offsets to be
    // reached without clamping.
    ASSERT_GT(width, 200);
    const struct {
        int contentX;
        ThreadAction action; // none: white, no icon
    } cases[] = {
        { -200, ThreadAction::star },
        { -100, ThreadAction::markAsUnread },
        { -50, ThreadAction::none },
        { 50, ThreadAction::none },
        { 100, ThreadAction::archive },
        { 200, ThreadAction::delete_ },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.contentX);
        moveTo(cell, c.contentX);
        // Both strips take the colour and icon of the current zone, whichever way the content
        // moved, so the one still covered is checked too.
        for (DesignableView *strip : { cell->leftSwipeBackgroundView(), cell->rightSwipeBackgroundView() }) {
            EXPECT_TRUE(strip->isVisible());
            EXPECT_EQ(strip->backgroundColor(),
                c.action == ThreadAction::none ? QColor(Qt::white) : ThreadActionPresentation::color(c.action));
        }
        for (QLabel *icon : { cell->leftThreadActionIcon(), cell->rightThreadActionIcon() }) {
            if (c.action == ThreadAction::none)
                EXPECT_TRUE(icon->pixmap().isNull());
            else
                EXPECT_EQ(icon->pixmap().cacheKey(), ThreadActionPresentation::whiteIcon(c.action).cacheKey());
        }
    }
    // The preferences are read at each move.
    setSwipes(ThreadAction::star, ThreadAction::markAsUnread, ThreadAction::inbox, ThreadAction::delete_);
    // 101 rather than 100, so that the later move to 100 is a real change: the scroll bar reports
    // nothing for an unchanged value, and the strips would keep the inbox colour.
    moveTo(cell, 101);
    EXPECT_EQ(
        cell->rightSwipeBackgroundView()->backgroundColor(), ThreadActionPresentation::color(ThreadAction::inbox));

    // Released slowly on the archive: while the content slides out through
    // the long zone, the strips stay in the archive's colour.
    setSwipes(ThreadAction::star, ThreadAction::markAsUnread, ThreadAction::archive, ThreadAction::delete_);
    moveTo(cell, 100);
    cell->swipeEnded(true);
    EXPECT_TRUE(cell->swipeCompleted());
    run(100ms);
    // Past 160 the offset lies in the long left zone. Strips coloured by position would now show
    // the trash colour, so the archive colour below proves that the action was fixed at the
    // release.
    EXPECT_GT(cell->scrollView()->contentX(), 160);
    EXPECT_EQ(
        cell->leftSwipeBackgroundView()->backgroundColor(), ThreadActionPresentation::color(ThreadAction::archive));
    EXPECT_EQ(cell->leftThreadActionIcon()->pixmap().cacheKey(),
        ThreadActionPresentation::icon(ThreadAction::archive, false).cacheKey());
    run(200ms);
    EXPECT_EQ(cell->scrollView()->contentX(), width);
    EXPECT_EQ(
        cell->rightSwipeBackgroundView()->backgroundColor(), ThreadActionPresentation::color(ThreadAction::archive));
}

TEST_F(RowSwipeTest, TheMovedContentCoversTheStripAndUncoversItOnTheSideItLeaves)
{
    showOne({ .id = "t1" });
    ThreadTableCellView *cell = cellAt(0);
    // The content now ends 100 short of the right edge. The pixel at width - 80 falls 20 inside
    // the uncovered strip, while those at half the width and at 4 still lie under the content.
    moveTo(cell, 100); // 100 to the left: the archive's strip on the right
    const QImage shot = cell->grab().toImage();
    const QColor mint = ThreadActionPresentation::color(ThreadAction::archive);
    const int middle = shot.height() / 2;
    EXPECT_EQ(shot.pixelColor(cell->width() - 80, 4).rgb(), mint.rgb());
    // Over the content, clear of its texts: the row's look, not the strip.
    EXPECT_NE(shot.pixelColor(cell->width() / 2, shot.height() - 3).rgb(), mint.rgb());
    EXPECT_NE(shot.pixelColor(4, middle).rgb(), mint.rgb());
    // The icon sits 30 points in from the row's outer edge.
    const QRect icon
        = cell->rightThreadActionIcon()->geometry().translated(cell->rightSwipeBackgroundView()->geometry().topLeft());
    // QRect::right() is the last column inside the rectangle, hence the extra 1: in a row 400 wide
    // the icon's last column is 369, and 400 - 369 - 1 = 30.
    EXPECT_EQ(cell->width() - icon.right() - 1, 30);
    EXPECT_EQ(cell->leftThreadActionIcon()->geometry().left(), 30);
}

// Star and mark unread keep the thread in the list, so they slide back and commit at 0. Archive
// and trash slide out and commit at the row's width. The quick cases go 300 out, well into the
// long zones, and still get the short action.
TEST_F(RowSwipeTest, ReleasesSlideBackOrOutAndCommitOnce)
{
    const struct {
        const char *name;
        int contentX;
        bool slow;
        QString commit; // empty: none
        int endsAt; // in row widths
    } cases[] = {
        { "slow long right: star, back first", -200, true, "thread-star", 0 },
        { "slow short right: mark unread, back first", -100, true, "thread-unread", 0 },
        { "slow dead zone", -50, true, "", 0 },
        { "slow short left: archive", 100, true, "move-inbox-acc1-to-archive-acc1", 1 },
        { "slow long left: trash", 200, true, "move-inbox-acc1-to-trash-acc1", 1 },
        { "quick far left: the short left action", 300, false, "move-inbox-acc1-to-archive-acc1", 1 },
        { "quick far right: the short right action", -300, false, "thread-unread", 0 },
        { "quick dead zone", 60, false, "", 0 },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh id for each case keeps the stored state of one swiped thread from affecting the
        // next, and ties each logged commit to its own case.
        const QString id = QStringLiteral("r%1").arg(n++);
        showOne({ .id = id });
        ThreadTableCellView *cell = cellAt(0);
        const int width = cell->width();
        moveTo(cell, c.contentX);
        cell->swipeEnded(c.slow);
        // A burst of ends while it finishes changes nothing.
        cell->swipeEnded(true);
        cell->swipeEnded(false);
        run(400ms);
        EXPECT_EQ(cell->scrollView()->contentX(), c.endsAt * width);
        EXPECT_FALSE(cell->isSliding());
        if (c.commit.isEmpty()) {
            EXPECT_TRUE(commitsLogged().isEmpty()) << commitsLogged().join(", ").toStdString();
            EXPECT_FALSE(cell->swipeCompleted());
            EXPECT_EQ(cell->leftSwipeBackgroundView()->backgroundColor(), QColor(Qt::white));
            EXPECT_TRUE(cell->leftThreadActionIcon()->pixmap().isNull());
        } else {
            // Back-first actions commit with the content at rest, the others
            // once it is out.
            EXPECT_EQ(commitsLogged(),
                QStringList { QStringLiteral("commit %1 %2 at %3").arg(c.commit, id).arg(c.endsAt * width) });
            EXPECT_EQ(cell->swipeCompleted(), c.endsAt != 0);
        }
    }
}

// The first thread belongs to acc2 while the list shows the inbox without naming an account, so
// acc2 in the commit can only have come from the thread. A second row is needed for the selection
// to have somewhere to go.
TEST_F(RowSwipeTest, AFinishedMoveTellsTheListFirstAndGoesToTheBoxOfTheThreadsAccount)
{
    show({ swipeThread({ .id = "a1", .account = "acc2" }), swipeThread({ .id = "a2" }) });
    table.selectRowIndexes({ 0 }, false);
    ThreadTableCellView *cell = cellAt(0);
    moveTo(cell, 200);
    cell->swipeEnded(true);
    run(400ms);
    // The list moved its selection on before the thread left.
    EXPECT_EQ(log,
        (QStringList {
            "selected a2", QStringLiteral("commit move-inbox-acc2-to-trash-acc2 a1 at %1").arg(cell->width()) }));
    // A move into that account's trash, never a deletion.
    const std::optional<QJsonObject> sent = sentFor(QStringLiteral("a1"));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->value("method").toString(), QStringLiteral("PATCH"));
    // Each part of a batch carries its body as base64 text, which has to be decoded before the
    // JSON can be read.
    const QJsonObject body
        = QJsonDocument::fromJson(QByteArray::fromBase64(sent->value("body").toString().toLatin1())).object();
    EXPECT_EQ(body.value("box").toString(), MailBox(MailBox::Kind::trash, QStringLiteral("acc2")).apiLabel());
    // The local copy is checked apart from the request: the move must also have reached the cache,
    // with the thread's account unchanged.
    const std::optional<Thread> stored
        = Cache::sharedInstance().fetchSingle<Thread>(Query { .entity = Thread::entityName(),
            .parameters = QueryParameters { { QStringLiteral("id"), QStringLiteral("a1") } } });
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->box, Box::trash);
    EXPECT_EQ(stored->accountId, QStringLiteral("acc2"));
}

// Each action is put in the short left slot and released at 100. Long left stays set throughout,
// so the left direction is still allowed in the case where the short slot is none.
TEST_F(RowSwipeTest, ActionsThatStayOnTheListOnlySlideBack)
{
    const struct {
        ThreadAction shortLeft;
        QString commit;
    } cases[] = {
        // List and read later open their pop-overs (RowActionsTest).
        { ThreadAction::none, "" },
        { ThreadAction::star, "thread-star" },
        { ThreadAction::markAsSpam, "" },
        { ThreadAction::compose, "" },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(rawValue(c.shortLeft).toStdString());
        setSwipes(ThreadAction::star, ThreadAction::markAsUnread, c.shortLeft, ThreadAction::delete_);
        const QString id = QStringLiteral("s%1").arg(n++);
        show({ swipeThread({ .id = id }), swipeThread({ .id = id + "-next" }) });
        ThreadTableCellView *cell = cellAt(0);
        table.selectRowIndexes({ 0 }, false);
        // Clears anything the selection just made may have logged, so that an entry for the next
        // row can only come from the swipe.
        log.clear();
        moveTo(cell, 100);
        cell->swipeEnded(true);
        run(800ms);
        EXPECT_FALSE(cell->isSliding());
        EXPECT_EQ(cell->scrollView()->contentX(), 0);
        EXPECT_FALSE(cell->swipeCompleted());
        EXPECT_EQ(cell->rightSwipeBackgroundView()->backgroundColor(), QColor(Qt::white));
        // The thread stays on the list; spam and compose still tell the list
        // of the swipe, which moves the selection on.
        const bool told = c.shortLeft == ThreadAction::markAsSpam || c.shortLeft == ThreadAction::compose;
        EXPECT_EQ(log.contains(QStringLiteral("selected %1-next").arg(id)), told);
        EXPECT_EQ(commitsLogged(),
            c.commit.isEmpty() ? QStringList() : QStringList { QStringLiteral("commit %1 %2 at 0").arg(c.commit, id) });
    }
}

// Archive sits on the right and trash on the left here, which tells direction from action: archive
// now leaves at minus the width. A quick swipe uses the short slot of its side and moves the
// selection on; a command finds its side through the slots and leaves the selection alone.
TEST_F(RowSwipeTest, QuickSwipesAndListCommandsSlideTowardsTheirSide)
{
    setSwipes(ThreadAction::star, ThreadAction::archive, ThreadAction::delete_, ThreadAction::list);
    const struct {
        const char *name;
        std::function<void(ThreadTableCellView *)> act;
        QString commit;
        int endsAt;
        bool delegateTold;
    } cases[] = {
        { "quick swipe right", [](ThreadTableCellView *cell) { cell->quickSwipe(true); },
            "move-inbox-acc1-to-archive-acc1", -1, true },
        { "quick swipe left", [](ThreadTableCellView *cell) { cell->quickSwipe(false); },
            "move-inbox-acc1-to-trash-acc1", 1, true },
        { "command with a right action",
            [](ThreadTableCellView *cell) { cell->performWithSwipe(ThreadAction::archive); },
            "move-inbox-acc1-to-archive-acc1", -1, false },
        { "command with an action no swipe names",
            [](ThreadTableCellView *cell) {
                // Read later is in none of the four slots, so the row goes out to the left. The
                // date passed along is the time the thread is to return.
                cell->performWithSwipe(ThreadAction::readLater, TimeSource::instance().currentDateTime().addDays(1));
            },
            "move-inbox-acc1-to-later", 1, false },
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("q%1").arg(n++);
        show({ swipeThread({ .id = id }), swipeThread({ .id = id + "-next" }) });
        table.selectRowIndexes({ 0 }, false);
        log.clear();
        ThreadTableCellView *cell = cellAt(0);
        c.act(cell);
        // Completion is set as soon as the slide starts, well before the commit: after 160 ms of
        // virtual time nothing is committed yet, and after 208 ms more the row is out and the
        // commit is logged once.
        EXPECT_TRUE(cell->swipeCompleted());
        run(150ms);
        EXPECT_TRUE(commitsLogged().isEmpty());
        run(200ms);
        EXPECT_EQ(cell->scrollView()->contentX(), c.endsAt * cell->width());
        EXPECT_EQ(commitsLogged(),
            QStringList { QStringLiteral("commit %1 %2 at %3").arg(c.commit, id).arg(c.endsAt * cell->width()) });
        EXPECT_EQ(log.contains(QStringLiteral("selected %1-next").arg(id)), c.delegateTold);
    }
}

// The same swipe to -100 toggles: a read thread sends thread-unread and an unread one thread-read.
// The later-dated and overdue pairs check that the thread's own read state still decides when the
// row has another reason to stand out.
TEST_F(RowSwipeTest, MarkingUnreadFollowsTheDotButFlipsTheThreadWhereTheDotCannotShow)
{
    const struct {
        const char *name;
        SwipeThreadSpec spec;
        bool sentRead;
    } cases[] = {
        { "read", { .id = "m0", .read = true }, false },
        { "unread", { .id = "m1", .read = false }, true },
        { "back from read later, read", { .id = "m2", .read = true, .laterAfter = 3600 }, false },
        { "back from read later, unread", { .id = "m3", .read = false, .laterAfter = 3600 }, true },
        { "overdue follow-up, read", { .id = "m4", .read = true, .followUpIn = -3600 }, false },
        { "overdue follow-up, unread", { .id = "m5", .read = false, .followUpIn = -3600 }, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        showOne(c.spec);
        run(300ms); // the dot's fades over
        ThreadTableCellView *cell = cellAt(0);
        moveTo(cell, -100);
        cell->swipeEnded(true);
        run(400ms);
        const QString expected = c.sentRead ? "thread-read" : "thread-unread";
        EXPECT_EQ(commitsLogged(), QStringList { QStringLiteral("commit %1 %2 at 0").arg(expected, c.spec.id) });
        // The fonts show what was sent.
        EXPECT_EQ(cell->subjectLabel()->font().weight(), c.sentRead ? QFont::Normal : QFont::DemiBold);
    }
}

// The three rows share one table that is not reloaded between gestures. Row 0 therefore stays slid
// out after its archive, and since the log takes its position from row 0, the later commits carry
// that row's offset.
TEST_F(RowSwipeTest, TwoFingerGesturesWithAndWithoutPhases)
{
    const QString ids[] = { "g0", "g1", "g2" };
    show({ swipeThread({ .id = ids[0] }), swipeThread({ .id = ids[1] }), swipeThread({ .id = ids[2] }) });
    // Up and down over a row: the row stays as it is.
    ThreadTableCellView *first = cellAt(0);
    // Purely vertical movement must not start a swipe, even though the gesture lasts 400 ms and
    // would count as a slow release.
    wheel(first, Qt::ScrollBegin, {}, 500);
    wheel(first, Qt::ScrollUpdate, QPoint(0, -30), 510);
    wheel(first, Qt::ScrollEnd, {}, 900);
    EXPECT_EQ(first->scrollView()->contentX(), 0);
    EXPECT_FALSE(first->isSliding());

    // Phased: begun without moving, then moves to the left, held 0.5 s.
    wheel(first, Qt::ScrollBegin, {}, 1000);
    for (int step = 0; step < 6; ++step)
        wheel(first, Qt::ScrollUpdate, QPoint(-30, 0), 1010 + step * 10);
    const int moved = first->scrollView()->contentX();
    // The six updates add up to 180 points, yet the offset must stay below 160: the row does not
    // follow the deltas one to one. The range of 70 to 160 is the short left zone, so the release
    // gives archive.
    EXPECT_GE(moved, 70);
    EXPECT_LT(moved, 160);
    EXPECT_EQ(
        first->rightSwipeBackgroundView()->backgroundColor(), ThreadActionPresentation::color(ThreadAction::archive));
    wheel(first, Qt::ScrollEnd, {}, 1500);
    run(400ms);
    EXPECT_EQ(commitsLogged(),
        QStringList { QStringLiteral("commit move-inbox-acc1-to-archive-acc1 g0 at %1").arg(first->width()) });

    // Exactly 0.2 s is quick: far to the right, the short right action.
    log.clear();
    ThreadTableCellView *second = cellAt(1);
    wheel(second, Qt::ScrollBegin, {}, 3000);
    for (int step = 0; step < 12; ++step)
        wheel(second, Qt::ScrollUpdate, QPoint(40, 0), 3010 + step * 10);
    // Beyond -160 a slow release would star the thread. Getting mark unread instead shows that
    // 3200 - 3000 = 200 ms still counts as quick.
    EXPECT_LT(second->scrollView()->contentX(), -160);
    wheel(second, Qt::ScrollEnd, {}, 3200);
    run(400ms);
    EXPECT_EQ(log.filter("commit ").size(), 1);
    // Only the start is compared, as the position at the end of the entry is row 0's and says
    // nothing about this row.
    EXPECT_TRUE(log.filter("commit ").value(0).startsWith("commit thread-unread g1")) << log.join(", ").toStdString();

    // Without phases (X11): pixel scrolls that end once they stop coming,
    // one of them thousands of points long.
    log.clear();
    ThreadTableCellView *third = cellAt(2);
    wheel(third, Qt::NoScrollPhase, QPoint(-20, 0), 5000);
    // A single huge delta must not push the content past the row's width, which the upper bound
    // below checks; the lower bound keeps the row in the long left zone.
    wheel(third, Qt::NoScrollPhase, QPoint(-5000, 0), 5100);
    for (int step = 0; step < 10; ++step)
        wheel(third, Qt::NoScrollPhase, QPoint(-40, 0), 5200 + step * 10);
    EXPECT_LE(third->scrollView()->contentX(), third->width());
    EXPECT_GE(third->scrollView()->contentX(), 160);
    // Longer than the other runs, because the pause that ends a gesture without phases has to pass
    // before the slide begins. The events span 290 ms, and the result is trash, the long action,
    // so the release counts as slow.
    run(600ms);
    EXPECT_EQ(commitsLogged(),
        QStringList { QStringLiteral("commit move-inbox-acc1-to-trash-acc1 g2 at %1").arg(third->width()) });
}

TEST_F(RowSwipeTest, ARowWithNoActionsNarrowRowsAndRowsWithoutThreadsDoNothing)
{
    // Raw values the preferences do not know (case matters) are none.
    signIn(R"({"id": "u", "accounts": [{"id": "acc1", "type": "google", "email": "me@example.invalid"}],
        "preferences": {"swipeLongRight": "Archive", "swipeShortRight": "", "swipeShortLeft": "archive ",
                        "swipeLongLeft": 3}})");
    showOne({ .id = "n0" });
    ThreadTableCellView *cell = cellAt(0);
    // Both directions are tried. With four unset slots neither is allowed, so the wheel leaves the
    // offset at 0 and the end of the gesture starts no slide.
    for (const int dx : { -30, 30 }) {
        wheel(cell, Qt::ScrollBegin, {}, 1000);
        wheel(cell, Qt::ScrollUpdate, QPoint(dx, 0), 1010);
        EXPECT_EQ(cell->scrollView()->contentX(), 0);
        wheel(cell, Qt::ScrollEnd, {}, 1500);
        // At rest: nothing to slide back.
        EXPECT_FALSE(cell->isSliding());
    }
    run(400ms);
    EXPECT_TRUE(commitsLogged().isEmpty());

    // Too narrow to leave the dead zone, or with nothing to measure.
    setSwipes(ThreadAction::star, ThreadAction::markAsUnread, ThreadAction::archive, ThreadAction::delete_);
    // A row 50 wide can move at most 50, short of the 70 where the first zone begins, so even a
    // full swipe is a release in the dead zone. At width 0 there is no distance at all, and the
    // row must still come to rest without a commit.
    for (const int width : { 50, 0 }) {
        SCOPED_TRACE(width);
        table.resize(width, 600);
        run(50ms);
        showOne({ .id = QStringLiteral("w%1").arg(width) });
        cell = cellAt(0);
        moveTo(cell, width);
        cell->swipeEnded(true);
        run(400ms);
        EXPECT_EQ(cell->scrollView()->contentX(), 0);
        EXPECT_TRUE(commitsLogged().isEmpty());
    }
    table.resize(400, 600);

    // A row without a thread: only back to rest, ready for its next item.
    auto *bare = ThreadTableCellView::make(*stores, ThreadTableCellView::normalIdentifier());
    bare->resize(400, 110);
    bare->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(bare->shouldSwipeLeft());
    EXPECT_TRUE(bare->shouldSwipeRight());
    EXPECT_EQ(bare->swipeActionIndex(), std::nullopt);
    // At -300 the row's x is 400 - 300 = 100, below 240, so the index is 0 by position alone.
    // There is no action behind it, and the strips stay white.
    bare->scrollView()->horizontalScrollBar()->setValue(-300);
    EXPECT_EQ(bare->swipeActionIndex(), 0);
    EXPECT_EQ(bare->leftSwipeBackgroundView()->backgroundColor(), QColor(Qt::white));
    bare->swipeEnded(true);
    bare->performWithSwipe(ThreadAction::archive);
    run(400ms);
    EXPECT_EQ(bare->scrollView()->contentX(), 0);
    EXPECT_FALSE(bare->swipeCompleted());
    // A quick swipe marks even this row completed, unlike the release and the command above, but
    // without a thread there is nothing to commit.
    bare->quickSwipe(true);
    EXPECT_TRUE(bare->swipeCompleted());
    run(400ms);
    EXPECT_TRUE(commitsLogged().isEmpty());
    delete bare;
}

// The swipe belongs to the thread it was made on, not to the cell. When the cell is handed another
// thread in mid-slide, the old thread's commit must still go out once, and the new thread must
// start from a clean row.
TEST_F(RowSwipeTest, ARowReusedOrGivenAnotherThreadWhileSlidingStillFinishesTheSwipeOnce)
{
    const struct {
        const char *name;
        bool reuse; // else configured in place with another thread
    } cases[] = { { "reused", true }, { "another thread", false } };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("u%1").arg(n++);
        // A thread without account or messages still moves.
        Thread bare = swipeThread({ .id = id, .messages = 0 });
        bare.accountId.clear();
        show({ bare });
        ThreadTableCellView *cell = cellAt(0);
        moveTo(cell, 100);
        cell->swipeEnded(true);
        // Four steps of 16 ms, enough for the slide to be under way and too few for it to finish;
        // the assertion guards that, as the rest of the case depends on it.
        run(64ms);
        ASSERT_TRUE(cell->isSliding());
        const Thread other = swipeThread({ .id = id + "-other" });
        if (c.reuse)
            cell->prepareForReuse();
        cell->configure(ThreadsDataSourceItem::thread(other, ThreadsDataSourceItemSort::Internal), true, mode);
        // Stopped and at rest, nothing of the swipe drawn on the new thread.
        EXPECT_FALSE(cell->isSliding());
        EXPECT_EQ(cell->scrollView()->contentX(), 0);
        EXPECT_FALSE(cell->swipeCompleted());
        EXPECT_EQ(cell->leftSwipeBackgroundView()->backgroundColor(), QColor(Qt::white));
        EXPECT_TRUE(cell->leftThreadActionIcon()->pixmap().isNull());
        run(400ms);
        ASSERT_EQ(commitsLogged().size(), 1);
        const QString commit = commitsLogged().front();
        // The space before the id shows that the target box has no account suffix, unlike
        // archive-acc1 elsewhere, since the thread has no account. The space after it keeps u0
        // from matching u0-other.
        EXPECT_TRUE(commit.contains(QStringLiteral("-to-archive ") + id + " ")) << commit.toStdString();
        EXPECT_EQ(cell->thread()->id, other.id);
        log.clear();
    }

    // A slide started while another runs replaces it: the first one's end is
    // still carried out, once.
    showOne({ .id = "x0", .read = true });
    ThreadTableCellView *cell = cellAt(0);
    moveTo(cell, -100);
    cell->swipeEnded(true); // mark unread, sliding back
    run(32ms);
    // The mark-unread slide is only 32 ms old and its commit waits for the content to be back at
    // rest. Replacing the slide must neither lose that commit nor send it twice.
    cell->performWithSwipe(ThreadAction::archive);
    run(400ms);
    EXPECT_EQ(commitsLogged().size(), 2);
    // Each commit is counted by itself because the order of the two is left open; together with
    // the total of 2 this rules out a repeat of either.
    EXPECT_TRUE(commitsLogged().filter("thread-unread x0").size() == 1) << commitsLogged().join(", ").toStdString();
    EXPECT_TRUE(commitsLogged().filter("move-inbox-acc1-to-archive-acc1 x0").size() == 1);
}

} // namespace
} // namespace orvanta::test
