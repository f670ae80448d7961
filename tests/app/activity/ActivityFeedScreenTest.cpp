// The activity feed screen offscreen in a window over a real activity list
// on the store file (a real activity store whose engine's actions the test
// sends), the real thread store, the service double, the real buses, the
// virtual clock and the animation driver; typing and clicks as a user makes
// them. The panel switch runs inside the real contact sidebar.
#include "activity/ActivityFeedDataSourceDelegate.h"
#include "activity/ActivityFeedViewController.h"
#include "activity/ActivityFilter.h"
#include "activity/NoActivityTableCellView.h"
#include "contacts/RSBHeaderViewController.h"
#include "mainwindow/RightSideBarViewController.h"

#include "Activity/Activity.h"
#include "Activity/ActivityDataSource.h"
#include "Activity/ActivitySync.h"
#include "Base/Store/Cache.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/Scheduler.h"
#include "User/Session/UserStore.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/MenuViewController.h"
#include "controls/NotificationTableCellView.h"
#include "controls/Spinner.h"
#include "controls/TableView.h"
#include "controls/ViewFades.h"
#include "kit/SegmentedControl.h"
#include "state/StateStore.h"
#include "state/UserDefaults.h"

#include "support/IdleActivityStore.h"
#include "support/RecordingDataSourceDelegate.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include <thread>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;
using Item = ActivityDataSourceItem;
using Mode = ActivityDataSourceMode;

// Before the fixture's clock starts.
const QDateTime screenNoon(QDate(2023, 12, 31), QTime(12, 0), Qt::UTC);

// Each of its own thread unless told, so no two agree and fold into one.
Activity screenActivity(
    const QString &id, int minutesAgo, ActivityType type = ActivityType::read, const QString &threadId = {})
{
    Activity activity;
    activity.id = id;
    activity.type = type;
    activity.recipient = QStringLiteral("kira@tailspin.invalid");
    activity.subject = QStringLiteral("Plans for ") + id;
    // Falls back to a thread named after the activity: "a" gets "thread-a", which no test stores
    // as a thread, so opening it has to ask the service.
    activity.threadId = threadId.isEmpty() ? QStringLiteral("thread-") + id : threadId;
    activity.date = screenNoon.addSecs(-60 * minutesAgo);
    activity.updatedDate = activity.date;
    return activity;
}

// One message, all dates at the same noon the activities count back from. The tests compare only
// the thread's id, so the rest is just what a sent thread needs.
QJsonObject screenThreadJson(const QString &id)
{
    const QString date = screenNoon.toString(Qt::ISODate);
    const QJsonObject message { { "id", id + "-m" }, { "internal", date }, { "from", "Me <me@example.com>" },
        { "to", QJsonArray { "Kira <kira@tailspin.invalid>" } }, { "subject", "About " + id } };
    return QJsonObject { { "id", id }, { "account", "acc1" }, { "box", "sent" }, { "status", "resolved" },
        { "subject", "About " + id }, { "internal", date }, { "sort", date }, { "lastSent", date },
        { "messages", QJsonArray { message } } };
}

// A mode as a line: "search 'abc' [link]", "feed []".
QString described(const Mode &mode)
{
    // Uses the raw values of the filters, which differ from their names in one case: the Read
    // choice gives Filter::open, and that prints as "read".
    QStringList filters;
    for (ActivityDataSourceFilter filter : mode.filters())
        filters << rawValue(filter);
    // The query is dereferenced only in the search branch, the one kind that is sure to have one.
    const QString kind = mode.kind() == Mode::Kind::search ? QStringLiteral("search '") + *mode.query() + '\''
        : mode.kind() == Mode::Kind::feed                  ? QStringLiteral("feed")
                                                           : QStringLiteral("none");
    return kind + QStringLiteral(" [") + filters.join(',') + ']';
}

// Runs the screen over a store whose engine the test holds, so a test can send an engine action
// and see whether the list hears it. Tests build the screen with open, change it through the
// field, the menu or the table, and read the outcome from the list's mode and rows.
class ActivityFeedScreenTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        stores.make();
        signIn(R"({"id": "u1", "accounts": []})");
        // No tip: the screen's own behaviour is under test.
        UserStore::setOnboarding(std::nullopt);
        // Static state shared between tests, so it is set here whatever an earlier test left.
        StateStore::sharedInstance().setInOnboarding(false);
        service.allow("POST", "/service/*").reply(200, "{}");
        // The rows' pictures and the engine's passes.
        serveSignedInUser();
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Thread> { Thread(screenThreadJson("t1")) }));
    }
    void TearDown() override
    {
        if (screen) {
            // Fetched before the cleanup, after which the screen no longer gives its list out; the
            // test still has to wait for that list's load to end.
            std::shared_ptr<ActivityDataSource> list = screen->currentDataSource();
            screen->cleanup();
            if (list) {
                EXPECT_TRUE(waitFor([&] { return !list->isLoading(); }));
            }
        }
        // The view is a child of the window, and deleting the window deletes its children, so the
        // screen goes first.
        screen.reset();
        window.reset();
        UserStore::setOnboarding(std::nullopt);
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }

    void stored(const std::vector<Activity> &activities) { ASSERT_TRUE(Cache::sharedInstance().saveBatch(activities)); }
    // The screen in a window, its first page in and the cover gone.
    void open()
    {
        window = std::make_unique<QWidget>();
        window->resize(320, 700);
        screen = std::make_unique<ActivityFeedViewController>(
            *activities, stores->threadStore(), stores->userStore(), stores->contactStore(), stores->stateStore());
        QWidget *panel = screen->view();
        panel->setParent(window.get());
        panel->setGeometry(window->rect());
        showActive(window.get());
        ASSERT_TRUE(settled());
        // Takes the clock past 350 ms, where the loading cover starts to fade, so that tests begin
        // with the rows uncovered.
        run(700ms);
        ASSERT_TRUE(settled());
    }
    // Null once the screen has been cleaned up, so tests that go on after that keep their own
    // pointer.
    std::shared_ptr<ActivityDataSource> list() const { return screen->currentDataSource(); }
    // Delivers events until the list is idle and the table shows as many rows as it has. The
    // condition does not move the virtual clock, so a pending search pause keeps its place while a
    // test waits here.
    bool settled()
    {
        return waitFor([&] {
            QCoreApplication::processEvents();
            return list() && !list()->isLoading() && screen->tableView()->numberOfRows() == list()->count();
        });
    }
    // Delivers events after each step. A test that looks for a moment passes a 10 ms step; the
    // default of 50 ms is enough where only the end state counts.
    void run(std::chrono::milliseconds span, std::chrono::milliseconds step = 50ms)
    {
        for (auto passed = 0ms; passed < span; passed += step) {
            clock.advance(step);
            QCoreApplication::processEvents();
        }
    }
    // Keys into the search field, 40 ms apart.
    void typeSlowly(const QString &text)
    {
        for (const QChar c : text) {
            QTest::keyClicks(screen->searchField(), QString(c));
            run(40ms, 40ms);
        }
    }
    // The modes the list takes while the clock moves on by 10 ms steps, each
    // with the time it was first seen.
    QStringList modesOver(std::chrono::milliseconds span)
    {
        QStringList seen;
        QString last = described(list()->mode());
        for (auto passed = 0ms; passed < span; passed += 10ms) {
            clock.advance(10ms);
            QCoreApplication::processEvents();
            const QString now = described(list()->mode());
            if (now != last)
                seen << QStringLiteral("%1 at %2").arg(now).arg((passed + 10ms).count());
            last = now;
        }
        return seen;
    }
    // The activity engine's action, from a thread of its own as its queue
    // sends it.
    void fromEngine(const APISyncAction<Activity> &action)
    {
        // Joined at once, so the action passed by reference outlives the thread. Whatever the
        // emission queues for the main thread still needs a run afterwards.
        std::thread([&] { engine->emit(action); }).join();
    }

    ScreenStores stores;
    std::shared_ptr<ActivitySync> engine = idleActivityEngine();
    // Built over the engine above, so what the test emits there is what this store's lists would
    // hear.
    std::shared_ptr<ActivityStore> activities = activityStoreOver(engine);
    std::unique_ptr<QWidget> window;
    // Declared after the stores it was given by reference, so it is destroyed before them.
    std::unique_ptr<ActivityFeedViewController> screen;
};

TEST(ActivityFilterTest, ChoicesReadTheirTitlesExactlyAndGiveTheirKinds)
{
    using Filter = ActivityDataSourceFilter;
    const struct {
        ActivityFilter choice;
        const char *title;
        std::vector<Filter> filters;
    } cases[] = {
        { ActivityFilter::allActivity, "All Activity", {} },
        { ActivityFilter::read, "Read", { Filter::open } },
        { ActivityFilter::clicked, "Clicked", { Filter::link } },
        { ActivityFilter::downloaded, "Downloaded", { Filter::attachment } },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rawValue(c.choice), c.title);
        // Checked in both directions, so a title changed in only one of the two functions fails
        // here.
        EXPECT_EQ(activityFilterFromRawValue(QString::fromLatin1(c.title)), c.choice) << c.title;
        EXPECT_EQ(dataSourceFilters(c.choice), c.filters) << c.title;
    }
    // Near misses in case and blanks are refused, and so are the words for the list's own kinds,
    // such as "link": only the exact menu title counts.
    for (const char *text : { "read", "All activity", " Read", "Clicked ", "", "open", "link" })
        EXPECT_FALSE(activityFilterFromRawValue(QString::fromLatin1(text))) << text;
}

TEST_F(ActivityFeedScreenTest, TheScreenListsTheFeedUnderItsHeaderWithTheChoiceGray)
{
    stored({ screenActivity("a", 1), screenActivity("b", 2) });
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(described(list()->mode()), "feed []");
    // Two activities and the load-more row.
    EXPECT_EQ(screen->count(), 3);
    EXPECT_EQ(screen->item(0).identifier(), "activity-a");
    EXPECT_EQ(screen->item(2).kind(), Item::Case::loadMore);
    // Index 3 is one past the end; the screen answers with an empty item instead of reading beyond
    // the list.
    EXPECT_EQ(screen->item(3).kind(), Item::Case::empty);
    EXPECT_TRUE(dynamic_cast<NotificationTableCellView *>(screen->tableView()->viewAt(0, 0)));
    EXPECT_EQ(screen->searchField()->placeholderText(), "Search");
    EXPECT_TRUE(screen->searchField()->isClearButtonEnabled());
    EXPECT_EQ(screen->filterButton()->text(), "All Activity");
    EXPECT_EQ(screen->filterButton()->palette().color(QPalette::ButtonText), ColorPalette::gray());
    // The first row starts 50 px below the panel's top.
    const QPoint firstRow = screen->tableView()->viewport()->mapTo(screen->view(), QPoint(0, 0));
    EXPECT_EQ(firstRow.y(), ActivityFeedViewController::headerHeight);
    EXPECT_EQ(screen->headerView()->height(), ActivityFeedViewController::headerHeight);
    saveScreenshot(window.get(), QStringLiteral("activity-feed-screen"));
}

TEST_F(ActivityFeedScreenTest, AnEmptyFeedShowsTheEmptyRowAndItsButton)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(screen->count(), 1);
    EXPECT_EQ(screen->item(0).kind(), Item::Case::empty);
    auto *empty = dynamic_cast<NoActivityTableCellView *>(screen->tableView()->viewAt(0, 0));
    ASSERT_TRUE(empty);
    ASSERT_TRUE(empty->sendMessageButton());
    EXPECT_TRUE(empty->sendMessageButton()->isVisible());
    EXPECT_TRUE(empty->titleLabel()->isVisible());
    saveScreenshot(window.get(), QStringLiteral("activity-feed-empty"));
}

// The pause starts again at each key. For "abc" the keys fall at 0, 40 and 80 ms and the list is
// set once, 200 ms after the last one. The cases build on each other: the three erasures remove
// the "abc" of the first, and the blanks go into the field that leaves empty.
TEST_F(ActivityFeedScreenTest, ABurstOfTypingSetsTheListOnceAfterThePause)
{
    stored({ screenActivity("a", 1) });
    ASSERT_NO_FATAL_FAILURE(open());
    struct Case {
        const char *name;
        QString typed; // "\b" erases one character
        QString mode;
    };
    const Case cases[] = {
        { "abc within 0.1 s", "abc", "search 'abc' [] at 200" },
        { "erased to nothing", "\b\b\b", "feed [] at 200" },
        { "blanks are searched", "   ", "search '   ' [] at 200" },
    };
    for (const Case &c : cases) {
        for (qsizetype i = 0; i < c.typed.size(); ++i) {
            if (c.typed[i] == '\b')
                QTest::keyClick(screen->searchField(), Qt::Key_Backspace);
            else
                QTest::keyClicks(screen->searchField(), QString(c.typed[i]));
            // No wait after the last key, so the times modesOver reports count from that key.
            if (i + 1 < c.typed.size())
                run(40ms, 40ms);
        }
        // A list of exactly one entry proves both the moment and that no half-typed text was
        // applied on the way.
        EXPECT_EQ(modesOver(600ms), QStringList { c.mode }) << c.name;
        ASSERT_TRUE(settled()) << c.name;
    }
}

TEST_F(ActivityFeedScreenTest, AMenuChoiceSetsTheFieldsTextWithItsKindsAtOnce)
{
    stored({ screenActivity("a", 1), screenActivity("l", 2, ActivityType::link) });
    ASSERT_NO_FATAL_FAILURE(open());
    // Through the button: the four titles under it, none marked.
    click(screen->filterButton());
    run(50ms);
    MenuViewController *menu = MenuViewController::current();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->items(), QStringList({ "All Activity", "Read", "Clicked", "Downloaded" }));
    // Nothing is marked although All Activity is in force; the button's title alone tells the
    // current choice.
    EXPECT_TRUE(menu->tableView()->selectedRowIndexes().empty());
    // Row 2 is "Clicked", which leaves the link activity "l" as the only match and so moves it to
    // row 0.
    click(menu->tableView()->viewport(), menu->tableView()->rectOfRow(2).center());
    run(300ms);
    EXPECT_EQ(screen->filterButton()->text(), "Clicked");
    EXPECT_EQ(described(list()->mode()), "feed [link]");
    ASSERT_TRUE(settled());
    EXPECT_EQ(screen->item(0).identifier(), "activity-l");

    struct Case {
        const char *name;
        QString field; // set as typed and applied first
        int choice;
        QString mode;
    };
    const Case cases[] = {
        { "Clicked with abc", "abc", 2, "search 'abc' [link]" },
        { "Clicked, empty field", "", 2, "feed [link]" },
        { "All Activity then", "", 0, "feed []" },
        { "Downloaded with blanks", "  ", 3, "search '  ' [attachment]" },
        { "Read", "", 1, "feed [read]" },
    };
    for (const Case &c : cases) {
        // Typing is skipped when the field already has the text, so that a case tests the choice
        // alone.
        if (screen->searchField()->text() != c.field) {
            screen->searchField()->selectAll();
            // Typing an empty string would send no key and leave the selected text in place, so
            // the field is cleared with Backspace.
            if (c.field.isEmpty())
                QTest::keyClick(screen->searchField(), Qt::Key_Backspace);
            else
                QTest::keyClicks(screen->searchField(), c.field);
            // Longer than the 200 ms pause, so the typed text has been applied and is not still
            // pending when the choice is made.
            run(250ms);
            ASSERT_TRUE(settled());
        }
        screen->filterSelected(c.choice);
        // Read with no clock step or events after the choice, which shows that a choice does not
        // wait out the pause.
        EXPECT_EQ(described(list()->mode()), c.mode) << c.name;
        EXPECT_EQ(screen->filterButton()->text(), rawValue(screen->activityFilters()[std::size_t(c.choice)]));
        EXPECT_EQ(screen->filterButton()->palette().color(QPalette::ButtonText), ColorPalette::gray());
        ASSERT_TRUE(settled());
    }

    // The same choice again reloads.
    ASSERT_FALSE(list()->isLoading());
    // Read is already chosen and the field is empty, so the mode stays the same and only the
    // loading state shows that the list was asked again.
    screen->filterSelected(1);
    EXPECT_TRUE(list()->isLoading());
    EXPECT_EQ(described(list()->mode()), "feed [read]");
    ASSERT_TRUE(settled());
}

// The text is typed at 0 ms. The choice at 50 ms applies "xy" with read, the one at 100 ms applies
// it with attachment, and neither cancels the pause. Nine steps of 10 ms reach 190 ms with the
// list idle, and the tenth, at 200 ms, reloads it.
TEST_F(ActivityFeedScreenTest, AChoiceDuringThePauseAppliesTheTextNowAndThePendingOneWithLaterKinds)
{
    stored({ screenActivity("a", 1) });
    ASSERT_NO_FATAL_FAILURE(open());
    QTest::keyClicks(screen->searchField(), QStringLiteral("xy"));
    run(50ms, 50ms);
    screen->filterSelected(1);
    EXPECT_EQ(described(list()->mode()), "search 'xy' [read]");
    run(50ms, 50ms);
    screen->filterSelected(3);
    EXPECT_EQ(described(list()->mode()), "search 'xy' [attachment]");
    // Settling leaves the clock where it is, so 100 ms of the pause are still to come.
    ASSERT_TRUE(settled());
    // 0.2 s after the edit the pending text comes, with the kinds now chosen:
    // a reload of the same mode.
    // The reload starts as the clock reaches it; its answer may land in the
    // events that follow, so the state is read before they run.
    for (int step = 0; step < 9; ++step) {
        clock.advance(10ms);
        EXPECT_FALSE(list()->isLoading()) << "not before 0.2 s";
        QCoreApplication::processEvents();
    }
    clock.advance(10ms);
    EXPECT_TRUE(list()->isLoading());
    QCoreApplication::processEvents();
    EXPECT_EQ(described(list()->mode()), "search 'xy' [attachment]");
    ASSERT_TRUE(settled());
}

TEST_F(ActivityFeedScreenTest, EscapeEmptiesTheFieldFocusesTheTableAndListsTheFeed)
{
    stored({ screenActivity("a", 1) });
    ASSERT_NO_FATAL_FAILURE(open());
    screen->filterSelected(2);
    ASSERT_TRUE(settled());
    screen->searchField()->setFocus();
    QTest::keyClicks(screen->searchField(), QStringLiteral("kira"));
    run(300ms);
    ASSERT_TRUE(settled());
    ASSERT_EQ(described(list()->mode()), "search 'kira' [link]");

    // Other keys go on to the field.
    pressKey(screen->searchField(), Key::left);
    pressKey(screen->searchField(), Key::s);
    EXPECT_EQ(screen->searchField()->text(), "kirsa");
    EXPECT_TRUE(screen->searchField()->hasFocus());

    // Escape while "kirsa" waits out its pause: the pending text is dropped.
    pressKey(screen->searchField(), Key::escape);
    EXPECT_EQ(screen->searchField()->text(), "");
    EXPECT_TRUE(screen->tableView()->hasFocus());
    // Escape drops the text but keeps the chosen kinds, so the list goes back to the feed still
    // narrowed to links.
    EXPECT_EQ(described(list()->mode()), "feed [link]");
    EXPECT_TRUE(list()->isLoading());
    ASSERT_TRUE(settled());
    // Well past the 200 ms pause, so "kirsa" would have turned up here had it not been dropped.
    EXPECT_EQ(modesOver(500ms), QStringList());
    EXPECT_EQ(described(list()->mode()), "feed [link]");

    // Setting the text in code sends nothing.
    screen->searchField()->setText(QStringLiteral("quiet"));
    EXPECT_EQ(modesOver(500ms), QStringList());
    EXPECT_FALSE(list()->isLoading());
}

TEST_F(ActivityFeedScreenTest, AThreadOpenedFromTheFeedKeepsItsRowAndOneOpenedElsewhereClearsIt)
{
    // Activity b belongs to t1, which is stored, so the click opens the thread without waiting for
    // the service.
    stored({ screenActivity("a", 1), screenActivity("b", 2, ActivityType::read, "t1") });
    ASSERT_NO_FATAL_FAILURE(open());
    std::vector<const QObject *> senders;
    CompositeDisposable events;
    events.add(StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([&](const StateStoreAction &a) {
        if (const auto *selected = a.payload<StateStoreAction::ThreadSelected>())
            senders.push_back(selected->sender);
    }));
    TableView *table = screen->tableView();
    click(table->viewport(), table->rectOfRow(1).center());
    run(100ms);
    ASSERT_EQ(senders.size(), 1u);
    // The sender is how the screen tells its own opening from another list's: its own keeps the
    // row selected, a foreign one clears it.
    EXPECT_EQ(senders.front(), screen->dataSourceDelegate().get());
    EXPECT_EQ(table->selectedRow(), 1);

    const Thread thread(screenThreadJson("t1"));
    // Any object other than the adaptor will do as a foreign sender; only its identity matters.
    QObject otherList;
    StateStore::sharedInstance().emit(StateStoreAction::ThreadSelected { thread, &otherList });
    run(50ms);
    EXPECT_EQ(table->selectedRow(), -1);
    EXPECT_TRUE(table->selectedRowIndexes().empty());
    // Nothing selected: another list's thread changes nothing.
    StateStore::sharedInstance().emit(StateStoreAction::ThreadSelected { thread, &otherList });
    run(50ms);
    EXPECT_EQ(table->selectedRow(), -1);
    // The subscriber writes to a local vector, so it is ended before the test returns.
    events.dispose();
}

// Builds the screen by hand, because open would run past the fade. Steps of 10 ms place its start:
// at 340 ms the spinner still turns, at 350 ms it has stopped and the cover is fading, though
// still visible. By 750 ms the cover is gone.
TEST_F(ActivityFeedScreenTest, TheCoverStartsToFadeAtAThirdOfASecondAndTheSpinnerStopsThen)
{
    window = std::make_unique<QWidget>();
    window->resize(320, 700);
    screen = std::make_unique<ActivityFeedViewController>(
        *activities, stores->threadStore(), stores->userStore(), stores->contactStore(), stores->stateStore());
    screen->view()->setParent(window.get());
    screen->view()->setGeometry(window->rect());
    showActive(window.get());
    EXPECT_TRUE(screen->progressIndicator()->isAnimating());
    EXPECT_TRUE(screen->loadingView()->isVisible());
    run(340ms, 10ms);
    EXPECT_TRUE(screen->progressIndicator()->isAnimating());
    EXPECT_FALSE(isFadingOut(screen->loadingView()));
    run(10ms, 10ms);
    EXPECT_FALSE(screen->progressIndicator()->isAnimating());
    EXPECT_TRUE(isFadingOut(screen->loadingView()));
    EXPECT_TRUE(screen->loadingView()->isVisible());
    run(400ms, 10ms);
    EXPECT_FALSE(screen->loadingView()->isVisible());
    ASSERT_TRUE(settled());
}

TEST_F(ActivityFeedScreenTest, AfterCleanupTextsAndChoicesChangeOnlyTheTitleAndTheListHearsNothing)
{
    stored({ screenActivity("a", 10) });
    ASSERT_NO_FATAL_FAILURE(open());
    // The screen lets go of its list in the cleanup, so the test keeps one to see whether anything
    // still reaches it.
    const std::shared_ptr<ActivityDataSource> ended = list();
    // Left pending on purpose: its pause has not run out when the cleanup comes.
    QTest::keyClicks(screen->searchField(), QStringLiteral("pending"));
    screen->cleanup();
    EXPECT_FALSE(screen->currentDataSource());
    EXPECT_FALSE(screen->dataSourceDelegate());
    EXPECT_EQ(screen->count(), 0);
    EXPECT_EQ(screen->item(0).kind(), Item::Case::empty);
    // The recorder is put in only when the list is idle, so the end of an earlier load cannot
    // count as a report.
    ASSERT_TRUE(waitFor([&] { return !ended->isLoading(); }));
    auto recorder = std::make_shared<RecordingDataSourceDelegate<ActivityDataSource>>();
    recorder->watch(ended);
    ended->setDelegate(recorder);
    const qint64 rows = ended->count();

    // The pending text's pause ends, more is typed, the menu is chosen from
    // twice, Escape is pressed, the engine brings a newer activity.
    run(300ms);
    QTest::keyClicks(screen->searchField(), QStringLiteral("more"));
    // The button follows the last choice, index 2, even without a list, which is why it reads
    // "Clicked" below.
    screen->filterSelected(3);
    screen->filterSelected(2);
    pressKey(screen->searchField(), Key::escape);
    // Newer than the stored activity, which is 10 minutes old, so a list that was still listening
    // would gain a row.
    fromEngine(APISyncAction<Activity>::new_(screenActivity("newer", 1)));
    run(500ms);
    EXPECT_EQ(screen->filterButton()->text(), "Clicked");
    EXPECT_EQ(screen->selectedFilters(), std::vector<ActivityDataSourceFilter> { ActivityDataSourceFilter::link });
    // Still the mode from before the cleanup: neither the pending text nor the two choices got
    // through.
    EXPECT_EQ(described(ended->mode()), "feed []");
    EXPECT_FALSE(ended->isLoading());
    EXPECT_EQ(ended->count(), rows);
    EXPECT_TRUE(recorder->reports().empty());
    screen.reset();
}

TEST_F(ActivityFeedScreenTest, HostileSearchTextsReachTheListAsPastedAndThePanelShowsThemPlain)
{
    stored({ screenActivity("a", 1) });
    ASSERT_NO_FATAL_FAILURE(open());
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        { "10,000 characters", QString(10000, QLatin1Char('x')) },
        { "right to left", QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u0627\u0644\u0633\u0644\u0627\u0645") },
        { "combining marks", QStringLiteral("e\u0301\u0301\u0301a\u0308") },
        { "markup", QStringLiteral("<b>bold</b><script>x()</script>") },
        { "a NUL inside", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd") },
    };
    QLineEdit *field = screen->searchField();
    field->setFocus();
    for (const auto &c : cases) {
        // Pasted instead of typed, since a NUL or 10,000 characters would not come from single
        // keys. Selecting all first makes each paste replace the text before it.
        QApplication::clipboard()->setText(c.text);
        field->selectAll();
        pressKey(field, Key::v, { KeyModifier::command });
        const QString shown = field->text();
        EXPECT_FALSE(shown.isEmpty()) << c.name;
        run(250ms);
        ASSERT_TRUE(settled()) << c.name;
        EXPECT_EQ(list()->mode().kind(), Mode::Kind::search) << c.name;
        // Compared with what the field shows, not with the pasted text, because the field may
        // change characters such as a NUL on the way in.
        EXPECT_EQ(list()->mode().query(), shown) << c.name;
        // Text that begins with "<" must still do so in the field, which shows that markup is
        // displayed and not interpreted.
        EXPECT_EQ(c.text.startsWith(QLatin1Char('<')), shown.startsWith(QLatin1Char('<'))) << "plain: " << c.name;
    }
    saveScreenshot(window.get(), QStringLiteral("activity-feed-hostile-search"));
}

TEST_F(ActivityFeedScreenTest, ThePanelGoesWhileAPageAndAThreadFetchAreOutAndNothingArrivesAfter)
{
    stored({ screenActivity("a", 1), screenActivity("b", 2) });
    service.allow("GET", "/service/v2/threads/thread-a").reply(200, screenThreadJson("thread-a"));
    ASSERT_NO_FATAL_FAILURE(open());
    std::vector<QString> opened;
    CompositeDisposable events;
    events.add(StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([&](const StateStoreAction &a) {
        if (const auto *selected = a.payload<StateStoreAction::ThreadSelected>())
            opened.push_back(selected->thread.id);
    }));
    // A thread not stored is asked of the service, a page is on its way, a
    // burst of other lists' threads comes, and the panel goes at once.
    TableView *table = screen->tableView();
    // Row 0 is "a", whose thread is not stored, so this click leaves a fetch under way.
    click(table->viewport(), table->rectOfRow(0).center());
    screen->filterSelected(1);
    const std::shared_ptr<ActivityDataSource> ended = list();
    ASSERT_TRUE(ended->isLoading());
    QObject otherList;
    // No events run between this burst and the cleanup, so deliveries queued for the main thread
    // can reach a screen that has already ended.
    for (int i = 0; i < 500; ++i)
        StateStore::sharedInstance().emit(
            StateStoreAction::ThreadSelected { Thread(screenThreadJson("t1")), &otherList });
    screen->cleanup();
    // Pressing and choosing after the cleanup must be harmless; the choice of index 0 does not
    // reach the list, whose mode below is still the read one.
    screen->filterButtonPressed();
    screen->filterSelected(0);
    screen.reset();
    window.reset();
    ASSERT_TRUE(waitFor([&] { return !ended->isLoading(); }));
    run(1000ms);
    // Only thread-a is counted, because this subscriber also hears the t1 threads the burst sent.
    EXPECT_EQ(std::count(opened.begin(), opened.end(), QStringLiteral("thread-a")), 0);
    EXPECT_EQ(described(ended->mode()), "feed [read]");
    events.dispose();
}

// Shows the panel inside the sidebar that creates and removes it. The base fixture's own screen
// stays null here, so its TearDown skips the screen and only resets the shared state.
class ActivityFeedSidebarTest : public ActivityFeedScreenTest {
protected:
    void openSidebar()
    {
        sidebar = std::make_unique<RightSideBarViewController>(*stores);
        sidebar->view()->resize(280, 700);
        showActive(sidebar->view());
        run(100ms);
    }
    // Sends the section through the state store instead of clicking the header, then delivers
    // events so that the sidebar has acted on it before the test goes on.
    void choose(RSBSection section)
    {
        StateStore::sharedInstance().emit(StateStoreAction::RightSideBarSectionSelected { section });
        QCoreApplication::processEvents();
    }
    // An invalid value means the key was never written, which the tests tell apart from a stored
    // false.
    static QVariant activityHidden()
    {
        return app::userDefaults()->value(RightSideBarViewController::activityHiddenKey());
    }
    void TearDown() override
    {
        if (sidebar && sidebar->activityFeedViewController()) {
            // Taken before the sidebar is destroyed along with the panel, since the list's load
            // may still be running and has to end first.
            std::shared_ptr<ActivityDataSource> feed = sidebar->activityFeedViewController()->currentDataSource();
            sidebar.reset();
            if (feed) {
                EXPECT_TRUE(waitFor([&] { return !feed->isLoading(); }));
            }
        }
        sidebar.reset();
        ActivityFeedScreenTest::TearDown();
    }

    std::unique_ptr<RightSideBarViewController> sidebar;
};

TEST_F(ActivityFeedSidebarTest, TheSwitchToTheProfileRemovesTheFeedAfterItsFadeAndCleansItUp)
{
    ASSERT_FALSE(activityHidden().isValid());
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    QPointer<ActivityFeedViewController> feed = sidebar->activityFeedViewController();
    ASSERT_TRUE(feed);
    EXPECT_EQ(activityHidden(), false);
    EXPECT_EQ(sidebar->rsbHeaderViewController()->selectedSection(), RSBSection::activityFeed);
    // Over the profile, at full width from its top down.
    QWidget *panel = feed->view();
    EXPECT_EQ(panel->parentWidget(), sidebar->view());
    EXPECT_TRUE(panel->isVisible());
    // The panel reaches from the top of the sidebar's header to its bottom edge at 700, so it
    // covers the profile completely.
    EXPECT_EQ(panel->geometry(), QRect(0, sidebar->headerView()->y(), 280, 700 - sidebar->headerView()->y()));
    std::shared_ptr<ActivityDataSource> list = feed->currentDataSource();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return !list->isLoading(); }));

    // The same section again keeps the panel.
    choose(RSBSection::activityFeed);
    // The same pointer as before, so choosing the current section again neither rebuilds nor
    // reloads the panel.
    EXPECT_EQ(sidebar->activityFeedViewController(), feed.data());

    // The profile segment clicked: the fade, then the removal and the cleanup.
    RSBHeaderViewController *header = sidebar->rsbHeaderViewController();
    click(header->collectionView()->item(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(header->selectedSection(), RSBSection::contactProfile);
    // The removal falls between 200 and 260 ms after the click. Until then the panel and the
    // stored setting are unchanged, and both change together.
    run(200ms, 10ms);
    EXPECT_EQ(sidebar->activityFeedViewController(), feed.data());
    EXPECT_EQ(activityHidden(), false);
    run(60ms, 10ms);
    EXPECT_FALSE(sidebar->activityFeedViewController());
    EXPECT_EQ(activityHidden(), true);
    // The pointer may already be null; if the panel is still waiting for its deletion, it must at
    // least have given up its list.
    EXPECT_FALSE(feed && feed->currentDataSource()) << "cleaned up";
    // Objects given to deleteLater go when this event is delivered, and processEvents does not do
    // that here, so it is sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(feed);
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "No contact selected");
    auto recorder = std::make_shared<RecordingDataSourceDelegate<ActivityDataSource>>();
    recorder->watch(list);
    list->setDelegate(recorder);
    // Sent through the shared engine, because the sidebar is never handed the fixture's own.
    ActivitySync::sharedInstance()->emit(APISyncAction<Activity>::new_(screenActivity("late", 1)));
    run(100ms);
    EXPECT_TRUE(recorder->reports().empty());

    // Back to the feed: a new panel at once; chosen again mid-fade it stays.
    choose(RSBSection::activityFeed);
    EXPECT_EQ(activityHidden(), false);
    ASSERT_TRUE(sidebar->activityFeedViewController());
    EXPECT_EQ(header->selectedSection(), RSBSection::activityFeed);
    QPointer<ActivityFeedViewController> second = sidebar->activityFeedViewController();
    // Going back after 100 ms catches the fade half way. The 500 ms that follow run past the point
    // where the removal would have come, so the surviving panel shows that it was called off.
    choose(RSBSection::contactProfile);
    run(100ms, 10ms);
    choose(RSBSection::activityFeed);
    run(500ms, 10ms);
    EXPECT_EQ(sidebar->activityFeedViewController(), second.data());
    EXPECT_TRUE(second->view()->isVisible());
    EXPECT_TRUE(second->currentDataSource());
    EXPECT_EQ(activityHidden(), false);
}

TEST_F(ActivityFeedSidebarTest, TheSidebarOpensOnTheProfileWhenTheFeedWasLeft)
{
    // Set before the sidebar is made, since this test is about the section it opens on.
    app::userDefaults()->setValue(RightSideBarViewController::activityHiddenKey(), true);
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    EXPECT_FALSE(sidebar->activityFeedViewController());
    EXPECT_EQ(sidebar->rsbHeaderViewController()->selectedSection(), RSBSection::contactProfile);
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "No contact selected");
    // Item 0 is the feed's segment and item 1 the profile's. The click brings the panel in and
    // also turns the stored setting back to false.
    click(sidebar->rsbHeaderViewController()->collectionView()->item(0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(sidebar->activityFeedViewController());
    EXPECT_EQ(activityHidden(), false);
}

} // namespace
} // namespace orvanta::test
