// The thread list's commands on its selected rows, its keyboard commands and
// its read state: the screen offscreen in a window with its adaptor, rows
// and list model, the real buses, dispatcher and commit queue, the service
// double serving the local service's demo state, the modal helper answering
// alerts, on virtual time.
#include "shell/ShellStores.h"
#include "threads/ThreadsViewController.h"

#include "Base/Commits/CommitStore.h"
#include "Base/Commits/CommitSync.h"
#include "Base/RealTime/RealTime.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Drafts/DraftSync.h"
#include "History/HistorySync.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Records/Message.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "Reporting/Analytics.h"
#include "ThreadList/ThreadsDataSource.h"
#include "User/Preferences.h"
#include "User/Session/UserStore.h"
#include "controls/Spinner.h"
#include "kit/BaseWindowController.h"
#include "localservice/LocalServiceState.h"
#include "rows/ThreadTableCellView.h"
#include "state/HotkeyStore.h"
#include "state/MainWindowContent.h"
#include "state/StateStore.h"
#include "threads/ThreadsTableView.h"

#include "support/DemoService.h"
#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/Settle.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <memory>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The window's content as the thread list asks it.
class ThreadsCommandsHost final : public ViewController, public MainWindowContent {
public:
    explicit ThreadsCommandsHost(ThreadsViewController *screen)
        : m_screen(screen)
    {
        // The host becomes the screen's parent here, in the constructor, so the link stands before
        // loadView() asks the screen for its view and before the window is shown.
        m_screen->setParent(this);
    }
    // A constant answer: every test in this fixture runs with the list told that it shows no
    // sidebar tab of its own.
    bool showSidebarTabInThreadList() override { return false; }

protected:
    // Zero margins let the list fill the window to its edges, so the size that open() gives the
    // window alone decides how many rows are on screen. Tests that need rows in and out of view
    // depend on that.
    QWidget *loadView() override
    {
        auto *root = new QWidget;
        auto *layout = new QVBoxLayout(root);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_screen->view());
        return root;
    }

private:
    ThreadsViewController *m_screen;
};

// Commands go in through the screen, the hotkey store or real key events, and the tests read the
// effects from two logs: commits, filled from the mail dispatcher, and opened, filled from the
// state store's ThreadSelected actions. Both keep arrival order and duplicates, so a test clears
// them right before the step it measures. Time moves only where a test calls run() or settle(), or
// polls with run() inside waitFor().
class ThreadsCommandsTest : public ::testing::Test {
protected:
    // The demo state is served before the core is configured and the user signs in, so the first
    // requests already meet a service with data. An ASSERT that fails here ends the set-up, and
    // the test's body is then not run.
    void SetUp() override
    {
        state = serveDemoState(service);
        ASSERT_TRUE(state);
        configuration = TestCoreConfiguration::configure();
        // The thread list's own controllers alone: this fixture makes no
        // later chooser.
        registerThreadsControllers(shellStores);
        ASSERT_TRUE(signInDemoUser());
        StateStore::sharedInstance().setSelectedTab(Tab::allInboxes(0));
        events = StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            if (const auto *selected = action.payload<StateStoreAction::ThreadSelected>())
                opened << selected->thread.id;
        });
        // Each entry is the commit's identifier, a space and the resource's id, for example
        // "move-inbox…-to-trash… <thread id>". committed() matches on the start and takes
        // everything after the first space as the id, so identifiers must hold no space.
        dispatched = MailDispatcher::sharedInstance().subscribe(
            [this](const MailAction &action) { commits << action.commit.identifier + " " + action.commit.resourceId; });
    }
    // The order matters: first the handlers go, then the connection, then the running sync,
    // history and commit work is waited out, and only then do the window and the user go. Work
    // still queued at the end would otherwise run on into the next test, which shares the same
    // store singletons.
    void TearDown() override
    {
        // Both handlers capture this and write to its lists, while the stores they listen to are
        // shared beyond the test. They are dropped first, so the waits below add nothing to the
        // logs.
        dispatched.dispose();
        events.dispose();
        // A connection still being made is waited for before disconnect(), so the disconnect meets
        // a settled state.
        EXPECT_TRUE(waitFor([] { return !RealTime::sharedInstance().isConnecting(); }));
        RealTime::sharedInstance().disconnect();
        run(1500ms);
        EXPECT_TRUE(settle(clock,
            [] {
                // existing() may give null, which counts as idle. The check therefore also holds
                // when the set-up stopped before a thread store was there.
                const std::shared_ptr<ThreadStore> threads = ThreadStore::existing();
                return (!threads || !threads->isRunning()) && !HistorySync::sharedInstance().isSyncing();
            },
            durationFromSeconds(0.1), { Queue::Sync, Queue::History, Queue::MailSearch }));
        // Commits are waited for apart from the syncs, on their own queue and with the commit
        // engine's own pass delay as the span instead of 0.1 s.
        EXPECT_TRUE(settle(clock, [] { return !CommitSync::instance().isRunning(); },
            durationFromSeconds(CommitSync::passDelay), { Queue::Commit }));
        // The window is let go while the user is still signed in, so clearing the user does not
        // reach a list still on show.
        window.reset();
        UserStore::sharedInstance().clear();
        // The selected tab lives in a shared store, so it is put back to the value SetUp() starts
        // from.
        StateStore::sharedInstance().setSelectedTab(Tab::allInboxes(0));
        EXPECT_TRUE(waitForAnalyticsIdle());
    }

    // The screen in its window showing the tab, its rows in.
    void open(const Tab &tab)
    {
        // Must run before anything that uses screen, which is null until now. The screen is handed
        // to the host and the host to the window; the fixture keeps plain pointers to both and
        // owns only the window.
        screen = new ThreadsViewController(shellStores());
        host = new ThreadsCommandsHost(screen);
        window = std::make_unique<BaseWindowController>();
        window->setContentViewController(host);
        // This size decides which rows get a cell. The tests need several rows on screen and, in
        // the longer lists, at least one below the edge, so another height can break their guards
        // on cellAt().
        window->window()->resize(460, 700);
        // The window has to be active: Qt reports a widget as having the focus only in the active
        // window, and several tests check hasFocus().
        showActive(window->window());
        run(400ms);
        showTab(tab);
    }
    // Works only for a tab that gets at least one row, since an empty list never meets the
    // condition below. Tests that go to a drafts tab without syncDrafts() emit TabSelected
    // themselves and run a fixed time instead. The ASSERT leaves only this helper, so callers wrap
    // it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void showTab(const Tab &tab)
    {
        StateStore::sharedInstance().emit(StateStoreAction::TabSelected { tab });
        ASSERT_TRUE(settle(clock,
            [&] {
                // The source's count and the table's row count must agree: the source can already
                // hold the new tab's items while the table still shows the old ones. An idle
                // thread store means no sync is about to change the rows again.
                return screen->count() > 0 && screen->tableView()->numberOfRows() == int(screen->count())
                    && !ThreadStore::instance().isRunning();
            },
            durationFromSeconds(0.1), { Queue::Sync }))
            << "the tab's rows did not come";
        // What the change of tab itself sets off gets 200 ms to finish, and then both logs are
        // emptied, so a test counts only what its own commands cause.
        run(200ms);
        commits.clear();
        opened.clear();
    }
    // The demo's drafts in the store, as the draft engine's first pass brings
    // them; its passes wait for the user's history engine to exist.
    void syncDrafts()
    {
        HistorySync::sharedInstance();
        DraftSync::sharedInstance()->sync(true);
        ASSERT_TRUE(settle(clock,
            [] {
                // Drafts and failed drafts both count. An idle engine alone would not do, as it is
                // also idle before its first pass has begun.
                return !DraftSync::sharedInstance()->isSyncing()
                    && DraftStore::sharedInstance().count({ DraftStatus::Draft, DraftStatus::Failed }) > 0;
            },
            durationFromSeconds(0.1), { Queue::Sync }))
            << "the demo's drafts did not come";
    }
    // The list shows the results of a search for the text.
    void searchFor(const QString &text)
    {
        StateStore::sharedInstance().emit(StateStoreAction::SearchCellSelected { text });
        ASSERT_TRUE(settle(clock,
            [&] {
                // The mode is checked first because the rows of the list shown before would
                // otherwise satisfy the rest at once. More than one result is asked for, as the
                // caller acts on two rows.
                return screen->currentMode().kind == ThreadsDataSourceMode::Kind::search && screen->count() > 1
                    && screen->tableView()->numberOfRows() == int(screen->count())
                    && !ThreadStore::instance().isRunning();
            },
            durationFromSeconds(0.1), { Queue::Sync, Queue::MailSearch }))
            << "no results for " << text.toStdString();
        run(300ms);
        commits.clear();
        opened.clear();
    }
    // Leaves the service the first kept threads of the box, of every user.
    void keepAtService(const QString &box, int kept)
    {
        // Call it before open(), so that the list's first sync already gets the shortened box. The
        // lock is held for the whole walk because the service double reads the same state.
        std::lock_guard lock(state->mutex);
        for (auto &[id, user] : state->users) {
            int seen = 0;
            for (auto thread = user.threads.begin(); thread != user.threads.end();) {
                // The counter moves only for threads in the box, since && stops at the first test
                // for the others. With kept = 1 and three spam threads, seen is 0 for the first,
                // which stays, then 1 and 2, which are erased. erase() returns the next position,
                // so the loop steps forward itself only when a thread stays.
                if (thread->second.value(QStringLiteral("box")).toString() == box && seen++ >= kept)
                    thread = user.threads.erase(thread);
                else
                    ++thread;
            }
        }
    }
    // The draft ids the service was asked to delete, in order.
    QStringList deletedDrafts() const
    {
        // Read from all requests the double has recorded, with nothing reset between steps: the
        // count grows over a whole test, and an id asked for twice is listed twice.
        QStringList ids;
        const QString prefix = QStringLiteral("/v1/drafts/");
        for (const HttpRequest &request : service.requests()) {
            // The prefix is searched for within the path instead of being required at its start.
            // What follows it is percent-decoded, so the ids compare equal to those of the drafts
            // in the list.
            const qsizetype at = request.path.indexOf(prefix);
            if (request.method == "DELETE" && at >= 0)
                ids << QUrl::fromPercentEncoding(request.path.mid(at + prefix.size()).toUtf8());
        }
        return ids;
    }
    // Gives an empty string for a row that holds no draft, where threadAt() does the same for a
    // row without a thread. A list of ids can therefore hold empty entries, which shows up as a
    // mismatch and not as a crash.
    QString draftAt(int row) const
    {
        const ThreadsDataSourceItem item = screen->item(row);
        return item.draftValue() ? item.draftValue()->id : QString();
    }
    // The rows on screen holding threads in the box, top down.
    std::vector<int> visibleRowsIn(MailBox::Kind box) const
    {
        std::vector<int> rows;
        for (int row = 0; row < screen->tableView()->numberOfRows(); ++row) {
            const ThreadsDataSourceItem item = screen->item(row);
            // A row has a cell only while it is on screen, so cellAt() doubles as the visibility
            // test. The thread's own box is compared, which in Sent or in search results can
            // differ from the list shown.
            if (cellAt(row) && item.threadValue() && item.threadValue()->mailbox().kind() == box)
                rows.push_back(row);
        }
        return rows;
    }
    // Time moves in 10 ms steps with Qt's events handled before each step and once after the last:
    // run(20ms) makes two steps and handles events three times. One big jump would give timers
    // that start other timers no chance to follow each other as they do in use. A span that is no
    // multiple of 10 is rounded up, 25 ms to 30.
    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 10ms) {
            QCoreApplication::processEvents();
            clock.advance(10ms);
        }
        QCoreApplication::processEvents();
    }
    // The false makes the rows replace the selection instead of adding to it, so select({}) leaves
    // nothing selected.
    void select(const std::set<int> &rows) { screen->tableView()->selectRowIndexes(rows, false); }
    QString threadAt(int row) const
    {
        const ThreadsDataSourceItem item = screen->item(row);
        return item.threadValue() ? item.threadValue()->id : QString();
    }
    // A std::set is walked in ascending order, so the ids come top down whatever order the rows
    // were written in. Tests that compare this list without sorting also check that the commits
    // were made in row order.
    QStringList threadsAt(const std::set<int> &rows) const
    {
        QStringList ids;
        for (const int row : rows)
            ids << threadAt(row);
        return ids;
    }
    // The commits made so far whose kind starts so, by thread.
    QStringList committed(const QString &prefix) const
    {
        // Matching on the start keeps opposites apart: "thread-read" does not match
        // "thread-unread", nor "thread-star" "thread-unstar". "move-" takes every move,
        // "move-spam" only those out of spam, and an empty prefix takes every commit.
        QStringList ids;
        for (const QString &commit : commits) {
            if (commit.startsWith(prefix))
                ids << commit.section(' ', 1);
        }
        return ids;
    }
    // Null for a row out of view, which the tests use to tell rows on screen from rows that are
    // not. Check it before using the cell, and do not keep the pointer across a scroll or a change
    // of the list.
    ThreadTableCellView *cellAt(int row) const
    {
        return dynamic_cast<ThreadTableCellView *>(screen->tableView()->viewAt(0, row));
    }
    // Emits the command straight to the hotkey store, past the key events and the scheme that maps
    // keys to commands; pressKey() on the table covers that way. The 20 ms let handlers that were
    // posted run.
    void press(HotkeyStoreAction action)
    {
        HotkeyStore::sharedInstance().emit(action);
        run(20ms);
    }
    // The alert's texts, then the button pressed.
    void answerNextAlert(const QString &button, QStringList *texts, std::function<void()> meanwhile = {})
    {
        // To be called before the command that raises the alert. The lambda copies the texts
        // pointer, so the list it points to must outlive the alert. Texts are appended, which is
        // why tests clear the list between alerts, and meanwhile runs while the alert is still up.
        answerNextMessageBox(button, [=](QMessageBox *box) {
            *texts << box->text() << box->informativeText();
            if (meanwhile)
                meanwhile();
        });
    }

    // Declared first so that the virtual clock is installed before the service double and every
    // later member is constructed, and before SetUp() starts anything that sets a timer.
    VirtualClock &clock = VirtualClock::install();
    ServiceDouble service;
    // Shared with the service double, which answers from it; take its mutex before changing it.
    std::shared_ptr<localservice::LocalServiceState> state;
    std::shared_ptr<TestCoreConfiguration> configuration;
    std::unique_ptr<BaseWindowController> window;
    // Set by open() and null before it. Neither this nor host is to be used once the window has
    // been reset.
    ThreadsViewController *screen = nullptr;
    ThreadsCommandsHost *host = nullptr;
    Disposable events;
    Disposable dispatched;
    QStringList commits;
    QStringList opened;
};

TEST_F(ThreadsCommandsTest, AfterAMoveTheRowBelowIsSelectedOrTheNearestAboveAtTheEnd)
{
    // The trash is used because archiving out of it moves every selected thread, and it holds
    // enough rows for four moves in a row.
    ASSERT_NO_FATAL_FAILURE(open(Tab::trash()));
    // The selection and the expected row are functions of the row count, since each case removes
    // rows and the next starts with a shorter list. announcedAtOnce tells whether the newly
    // selected thread is opened with the command or only after the moved rows have left.
    struct Case {
        const char *name;
        std::function<std::set<int>(int rows)> selection;
        std::function<int(int rows)> expected;
        bool announcedAtOnce;
    };
    // With ten rows, the last case selects 1, 8 and 9: no row lies below the lowest selected one,
    // so the nearest unselected row above it is expected, row 7. In the first case the row below
    // exists, so 6 follows 3 to 5. Going up is announced at once, going down only later.
    const Case cases[] = {
        { "rows 3 to 5",
            [](int) {
                return std::set<int> { 3, 4, 5 };
            },
            [](int) { return 6; }, false },
        { "the last row", [](int n) { return std::set<int> { n - 1 }; }, [](int n) { return n - 2; }, true },
        { "the last two rows",
            [](int n) {
                return std::set<int> { n - 2, n - 1 };
            },
            [](int n) { return n - 3; }, true },
        { "rows 1 and the last",
            [](int n) {
                return std::set<int> { 1, n - 2, n - 1 };
            },
            [](int n) { return n - 3; }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int rows = screen->tableView()->numberOfRows();
        ASSERT_GE(rows, 6);
        const std::set<int> selection = c.selection(rows);
        const QStringList moved = threadsAt(selection);
        const int next = c.expected(rows);
        // The thread's id is taken now because its row number changes: once rows 3 to 5 have left,
        // the thread of row 6 sits in row 3. The checks at the end therefore compare ids and not
        // rows.
        const QString nextThread = threadAt(next);
        select(selection);
        opened.clear();
        commits.clear();
        EXPECT_TRUE(screen->performActionOnSelectedThreads(ThreadAction::archive));
        // Checked before any time passes, while the moved rows are still in the table, so next is
        // still counted in the old numbering.
        EXPECT_EQ(screen->tableView()->selectedRowIndexes(), std::set<int> { next });
        if (c.announcedAtOnce) {
            EXPECT_EQ(opened, QStringList { nextThread });
        } else {
            EXPECT_TRUE(opened.isEmpty());
            // Even 250 ms on nothing may be opened. Announcing now and again when the rows leave
            // would show the thread twice.
            run(250ms);
            EXPECT_TRUE(opened.isEmpty());
        }
        // The slides end, the rows leave and what was below them is handed on.
        ASSERT_TRUE(waitFor([&] {
            run(20ms);
            return screen->tableView()->numberOfRows() == rows - int(selection.size());
        }));
        run(200ms);
        // value(0) gives an empty string when nothing was opened, so the check fails cleanly
        // instead of reading past the end.
        EXPECT_EQ(opened.value(0), nextThread);
        EXPECT_EQ(threadAt(screen->tableView()->selectedRow()), nextThread);
        // Sorted on both sides: what matters here is that each selected thread moved out of the
        // trash once, not the order in which the slides ended.
        QStringList archived = committed("move-trash");
        archived.sort();
        QStringList expectedMoves = moved;
        expectedMoves.sort();
        EXPECT_EQ(archived, expectedMoves) << commits.join(", ").toStdString();
    }
}

TEST_F(ThreadsCommandsTest, MovesLeaveThreadsAlreadyThereAndToggleSpamPerThread)
{
    ASSERT_NO_FATAL_FAILURE(open(Tab::allInboxes(0)));
    // Visible inbox rows asked into the inbox stay; one scrolled out of view
    // is not looked at and moves.
    int offScreen = -1;
    for (int row = 0; row < screen->tableView()->numberOfRows(); ++row) {
        if (!cellAt(row) && screen->item(row).kind() == ThreadsDataSourceItem::Kind::thread) {
            offScreen = row;
            break;
        }
    }
    // More than 2 keeps the row apart from rows 0 and 1, which are selected with it and must be on
    // screen.
    ASSERT_GT(offScreen, 2);
    select({ 0, 1, offScreen });
    EXPECT_TRUE(screen->performActionOnSelectedThreads(ThreadAction::inbox));
    run(400ms);
    // The one thread that moves goes from the inbox to the inbox, so it stays in the list and its
    // row can still be read after the command.
    EXPECT_EQ(committed("move-"), QStringList { threadAt(offScreen) }) << commits.join(", ").toStdString();

    // In spam, each thread goes back to the inbox; outside it, to spam.
    commits.clear();
    ASSERT_NO_FATAL_FAILURE(showTab(Tab::spam()));
    const QStringList spam = threadsAt({ 0, 1 });
    select({ 0, 1 });
    EXPECT_TRUE(screen->performActionOnSelectedThreads(ThreadAction::markAsSpam));
    // Rows on screen slide before their commits are made, so the two commits are waited for
    // instead of being expected at once.
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return committed("move-spam").size() == 2;
    }));
    for (const QString &commit : commits)
        EXPECT_TRUE(commit.contains("-to-inbox")) << commit.toStdString();
    // Compared unsorted: the moves are made in row order.
    EXPECT_EQ(committed("move-spam"), spam);

    // The tabs that list no threads act on nothing and keep the selection.
    for (const Tab &tab : { Tab::drafts(0), Tab::sendLater(0), Tab::allLists() }) {
        commits.clear();
        StateStore::sharedInstance().emit(StateStoreAction::TabSelected { tab });
        run(300ms);
        // These lists may be empty here, so the selection is read back instead of being assumed to
        // be row 0. The test is that the command returns false and leaves it as it was.
        select({ 0 });
        const std::set<int> before = screen->tableView()->selectedRowIndexes();
        EXPECT_FALSE(screen->performActionOnSelectedThreads(ThreadAction::archive));
        run(400ms);
        EXPECT_EQ(screen->tableView()->selectedRowIndexes(), before);
        EXPECT_TRUE(committed("move-").isEmpty());
    }
}

TEST_F(ThreadsCommandsTest, DeletingForGoodAsksFirstAndDeletesWhatWasSelectedWhenAsked)
{
    ASSERT_NO_FATAL_FAILURE(open(Tab::trash()));
    QStringList texts;
    select({ 2 });
    // The answer is set up before the command, so that it is waiting when the alert comes up.
    // "Cancel" must leave the log empty.
    answerNextAlert(QStringLiteral("Cancel"), &texts);
    screen->deleteSelectedThreads();
    run(300ms);
    EXPECT_EQ(texts,
        (QStringList { QStringLiteral("Permanently delete this thread?"),
            QStringLiteral("Are you sure? This cannot be undone.") }));
    EXPECT_TRUE(commits.isEmpty()) << commits.join(", ").toStdString();

    // The list turns to the inbox while the alert is up: "OK" still deletes
    // the three trash threads and no inbox thread.
    texts.clear();
    // The ids are taken before the alert. While it is up the list turns to the inbox, and from
    // then on rows 0 to 2 hold other threads; a delete that read the rows after "OK" would hit
    // those.
    const QStringList trashed = threadsAt({ 0, 1, 2 });
    select({ 0, 1, 2 });
    answerNextAlert(QStringLiteral("OK"), &texts, [this] {
        screen->showTab(Tab::allInboxes(0));
        QCoreApplication::processEvents();
    });
    screen->deleteSelectedThreads();
    run(300ms);
    EXPECT_EQ(texts.value(0), QStringLiteral("Permanently delete 3 threads?"));
    EXPECT_EQ(commits.size(), 3) << commits.join(", ").toStdString();
    QStringList deleted;
    for (const QString &commit : commits)
        deleted << commit.section(' ', 1);
    // In the order of the rows selected, and only trash threads: the selection was kept by thread
    // when the question was asked.
    EXPECT_EQ(deleted, trashed);

    // Outside the drafts lists nothing is discarded, and nothing asked.
    commits.clear();
    // The list is on the inbox since the last alert. No answer is set up here, as no alert is
    // expected.
    select({ 0 });
    screen->performDiscardOperationOnSelectedDrafts();
    run(100ms);
    EXPECT_TRUE(commits.isEmpty());
}

TEST_F(ThreadsCommandsTest, KeyboardCommandsActOnTheSelectionByTheListShown)
{
    ASSERT_NO_FATAL_FAILURE(open(Tab::allInboxes(0)));
    using K = HotkeyStoreAction::Kind;

    // Ignored commands change nothing.
    select({ 1 });
    // Several commands pass in a row without a wait between them; the 300 ms after the loop give a
    // late effect of one of them time to show.
    for (const K ignored : { K::reply, K::print, K::openTrash, K::hotkeyReference })
        press(ignored);
    run(300ms);
    EXPECT_EQ(screen->tableView()->selectedRowIndexes(), std::set<int> { 1 });
    EXPECT_TRUE(committed("move-").isEmpty());

    // Star follows the first selected thread, for all of them.
    const bool firstStarred = screen->item(1).threadValue()->starred();
    select({ 1, 2, 3 });
    press(K::toggleStar);
    // The first thread's state before the command decides for all: if row 1 is starred, all three
    // are unstarred, and otherwise all three are starred, including any that already is.
    const QString starKind = firstStarred ? QStringLiteral("thread-unstar") : QStringLiteral("thread-star");
    EXPECT_EQ(committed(starKind), threadsAt({ 1, 2, 3 })) << commits.join(", ").toStdString();

    // A quick swipe slides the lowest selected row only.
    select({ 2, 5 });
    press(K::leftQuickSwipe);
    // Both cells are checked for null first, since the next two lines ask them whether they slide.
    ASSERT_TRUE(cellAt(2) && cellAt(5));
    EXPECT_TRUE(cellAt(2)->isSliding());
    EXPECT_FALSE(cellAt(5)->isSliding());
    // The slide ends before the next command, which would otherwise act on a list in motion.
    run(600ms);

    // "/" puts the focus in the search field.
    press(K::search);
    EXPECT_TRUE(screen->searchField()->hasFocus());

    // Delete in the inbox moves into the trash; archive, then undo, brings
    // the last moved thread back.
    commits.clear();
    const QString trashedThread = threadAt(4);
    // Row 4 is read before the key is pressed, because its thread leaves the list with the move.
    select({ 4 });
    press(K::deleteThread);
    run(600ms);
    EXPECT_EQ(committed("move-inbox"), QStringList { trashedThread });
    EXPECT_TRUE(commits.value(0).contains("-to-trash")) << commits.join(", ").toStdString();

    // In the trash the same key asks before deleting for good.
    ASSERT_NO_FATAL_FAILURE(showTab(Tab::trash()));
    QStringList texts;
    select({ 0 });
    answerNextAlert(QStringLiteral("Cancel"), &texts);
    press(K::deleteThread);
    EXPECT_EQ(texts.value(0), QStringLiteral("Permanently delete this thread?"));
    // showTab() emptied the log, so an entry here could only come from the cancelled delete.
    EXPECT_TRUE(commits.isEmpty());

    // The unread filter key flips the list as the button does.
    press(K::toggleUnread);
    EXPECT_TRUE(screen->currentMode().filters.contains(ThreadsDataSourceModeFilter::unread));
}

TEST_F(ThreadsCommandsTest, ASelectedUnreadThreadIsMarkedReadOnceItStaysSelected)
{
    ASSERT_NO_FATAL_FAILURE(open(Tab::allInboxes(0)));
    std::vector<int> unread;
    for (int row = 0; row < screen->tableView()->numberOfRows() && unread.size() < 2; ++row) {
        const ThreadsDataSourceItem item = screen->item(row);
        // A cell is needed as well as an unread thread, because the rows are clicked and not
        // selected by number.
        if (item.threadValue() && !item.threadValue()->read() && cellAt(row))
            unread.push_back(row);
    }
    ASSERT_EQ(unread.size(), 2u);
    // Another row selected within 0.7 s: the first is left unread.
    click(cellAt(unread[0]));
    run(300ms);
    click(cellAt(unread[1]));
    // At this point 800 ms have passed since the first click but only 500 since the second. With a
    // wait of 0.7 s, a mark not dropped by the change of selection would already have been made
    // for the first thread.
    run(500ms);
    EXPECT_TRUE(committed("thread-read").isEmpty()) << commits.join(", ").toStdString();
    // 800 ms since the second click, past the 0.7 s: exactly one mark, for the row that stayed
    // selected.
    run(300ms);
    EXPECT_EQ(committed("thread-read"), QStringList { threadAt(unread[1]) });
}

TEST_F(ThreadsCommandsTest, TheReadToggleFollowsTheFirstSelectedThread)
{
    ASSERT_NO_FATAL_FAILURE(open(Tab::allInboxes(0)));
    // Two rows on screen, each read or not as asked and showing it.
    const auto readPair = [this](bool upperRead, bool lowerRead) {
        // A row counts only when the list's data and the dot on screen agree, the dot being hidden
        // exactly when the thread is read. Right after a toggle the two can differ. The result has
        // two rows, the upper one first, or is empty when no such pair is on screen.
        for (int upper = 0; upper < screen->tableView()->numberOfRows(); ++upper) {
            const ThreadsDataSourceItem top = screen->item(upper);
            if (!top.threadValue() || top.threadValue()->read() != upperRead || !cellAt(upper)
                || cellAt(upper)->unreadIcon()->isHidden() != upperRead)
                continue;
            for (int lower = upper + 1; lower < screen->tableView()->numberOfRows(); ++lower) {
                const ThreadsDataSourceItem below = screen->item(lower);
                if (below.threadValue() && below.threadValue()->read() == lowerRead && cellAt(lower)
                    && cellAt(lower)->unreadIcon()->isHidden() == lowerRead)
                    return std::set<int> { upper, lower };
            }
        }
        return std::set<int> {};
    };
    // reads and unreads are the commits expected from one toggle. They count commits, not threads:
    // a thread that already has the wanted state still gets one, so first unread, then read gives
    // 2 reads.
    struct Case {
        const char *name;
        bool unreadFilter;
        bool upperRead;
        bool lowerRead;
        int reads;
        int unreads;
    };
    const Case cases[] = {
        { "first read, then unread", false, true, false, 0, 2 },
        { "first unread, then read", false, false, true, 2, 0 },
        // Each row marked from its dot, then both from the first thread as
        // it was before: nothing is marked unread again.
        { "unread filter", true, false, false, 4, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // This turns the filter on and nothing turns it off, so the case that uses it comes last
        // among those that need read rows.
        if (c.unreadFilter) {
            screen->filterButtonPressed();
            ASSERT_TRUE(settle(clock, [&] { return screen->tableView()->numberOfRows() == int(screen->count()); },
                durationFromSeconds(0.1), { Queue::Sync }));
            run(300ms);
        }
        // The rows show a change once the list has it and the dot has faded.
        std::set<int> rows;
        // The cases build on each other: after the first one both its rows are unread, so the pair
        // is searched for anew, with time running until a fitting one is shown.
        ASSERT_TRUE(waitFor([&] {
            run(20ms);
            rows = readPair(c.upperRead, c.lowerRead);
            return rows.size() == 2;
        }));
        commits.clear();
        select(rows);
        screen->toggleReadStatusForThreads();
        // Counted with no time passed since the toggle, so all marks have to be made within the
        // call.
        EXPECT_EQ(committed("thread-read").size(), c.reads) << commits.join(", ").toStdString();
        EXPECT_EQ(committed("thread-unread").size(), c.unreads) << commits.join(", ").toStdString();
        run(300ms);
    }

    // Nothing but drafts selected: nothing is marked.
    StateStore::sharedInstance().emit(StateStoreAction::TabSelected { Tab::drafts(0) });
    run(300ms);
    commits.clear();
    // The drafts were not synced in this test, so the tab may be empty. Either way the toggle
    // finds no thread and must commit nothing.
    select({ 0 });
    screen->toggleReadStatusForThreads();
    EXPECT_TRUE(commits.isEmpty());
}

TEST_F(ThreadsCommandsTest, DraftsGiveTheFocusBackAndServiceSearchesShowTheIndicator)
{
    ASSERT_NO_FATAL_FAILURE(open(Tab::allInboxes(0)));
    using DraftEvent = APIStoreAction<Draft, DraftStoreAction>;
    // Only the thread's id is set, as it is what ties a draft to the selected row.
    const auto draftOf = [](const QString &threadId) {
        Draft draft;
        draft.threadId = threadId;
        return draft;
    };
    select({ 2 });
    const QString selectedThread = threadAt(2);
    // event is emitted by the draft store, focused says whether the table takes the focus back
    // from the search field, and selectedRow where the selection stands afterwards.
    struct Case {
        const char *name;
        DraftEvent event;
        bool focused;
        int selectedRow;
    };
    // The last case is about a different thread than the selected one, yet it moves the selection
    // from row 2 to row 3 and takes the focus: a send that archives does so whichever thread it
    // was for. Only the event is emitted and no thread is really moved, so the rows stay and every
    // case can start from row 2.
    const Case cases[] = {
        { "created for the selected thread", DraftEvent::created(draftOf(selectedThread)), true, 2 },
        { "created for another thread", DraftEvent::created(draftOf(threadAt(5))), false, 2 },
        { "deleted for the selected thread", DraftEvent::deleted(draftOf(selectedThread)), true, 2 },
        { "updated", DraftEvent::updated(draftOf(selectedThread)), false, 2 },
        { "sent", DraftEvent::completed(DraftStoreAction::sent(draftOf(selectedThread), Message(), false)), true, 2 },
        { "sent and archived", DraftEvent::completed(DraftStoreAction::sent(draftOf(threadAt(5)), Message(), true)),
            true, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select({ 2 });
        // The focus starts outside the table, and the ASSERT below makes sure of it. Otherwise a
        // table that had kept the focus would pass as one that got it back.
        screen->searchField()->setFocus();
        run(20ms);
        ASSERT_TRUE(screen->searchField()->hasFocus());
        DraftStore::sharedInstance().emit(c.event);
        run(20ms);
        EXPECT_EQ(screen->tableView()->hasFocus(), c.focused);
        EXPECT_EQ(screen->tableView()->selectedRow(), c.selectedRow);
    }

    // A service search shows the indicator; a finished one hides it 3 s on.
    using ThreadEvent = LazyStoreAction<Thread, ThreadStoreAction>;
    // Watched from outside by emitting the store's actions by hand, so no real sync or search has
    // to be timed.
    Spinner *indicator = screen->activityIndicator();
    ThreadStore::instance().emit(ThreadEvent::completed(ThreadStoreAction::syncBegan));
    // Also lets the hides of the first syncs' ends run out.
    run(3500ms);
    // A sync that has only begun does not show the indicator; a search does, as the next step
    // checks.
    EXPECT_FALSE(indicator->isVisible());
    ThreadStore::instance().emit(ThreadEvent::completed(ThreadStoreAction::searchBegan));
    run(20ms);
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_TRUE(indicator->isAnimating());
    ThreadStore::instance().emit(ThreadEvent::completed(ThreadStoreAction::searchFinished));
    // 2.8 s after the end the indicator still stands; 0.6 s later, at 3.4 s, the 3 s and the fade
    // are over and it is gone.
    run(2800ms);
    EXPECT_TRUE(indicator->isVisible());
    run(600ms);
    EXPECT_FALSE(indicator->isVisible());
    EXPECT_FALSE(indicator->isAnimating());
}

TEST_F(ThreadsCommandsTest, WhenNoRowIsLeftBesideTheActedOnOnesNothingIsSelected)
{
    // One spam thread is left so that the first case has a table with a single row. It has to
    // happen before open(), whose sync fetches the box.
    keepAtService(QStringLiteral("spam"), 1);
    ASSERT_NO_FATAL_FAILURE(open(Tab::spam()));
    ASSERT_EQ(screen->tableView()->numberOfRows(), 1);
    struct Case {
        const char *name;
        std::function<void()> show;
    };
    // The first case shows nothing anew, because open() already has the spam tab up. The second
    // goes to the trash and selects the whole list, so neither a row below nor one above is free.
    const Case cases[] = {
        { "the one row of a table", [] {} },
        { "every row of a table", [this] { showTab(Tab::trash()); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.show());
        const int rows = screen->tableView()->numberOfRows();
        std::set<int> all;
        for (int row = 0; row < rows; ++row)
            all.insert(row);
        QStringList moved = threadsAt(all);
        select(all);
        EXPECT_TRUE(screen->performActionOnSelectedThreads(ThreadAction::archive));
        // Empty at once, while the rows are still there, and again after they have left: the
        // selection must not fall on a row that is about to go.
        EXPECT_TRUE(screen->tableView()->selectedRowIndexes().empty());
        ASSERT_TRUE(waitFor([&] {
            run(20ms);
            // Equal and not at least: a thread moved twice would take the count past the number of
            // rows, and the sorted lists below would differ.
            return committed("move-").size() == rows;
        })) << commits.join(", ").toStdString();
        run(400ms);
        EXPECT_TRUE(opened.isEmpty()) << opened.join(", ").toStdString();
        EXPECT_TRUE(screen->tableView()->selectedRowIndexes().empty());
        QStringList archived = committed("move-");
        archived.sort();
        moved.sort();
        EXPECT_EQ(archived, moved);
    }
}

TEST_F(ThreadsCommandsTest, InSentAndInSearchResultsRowsMoveAtOnceWithoutASlide)
{
    ASSERT_NO_FATAL_FAILURE(open(Tab::sent()));
    // Counts the actions that tell of a thread moved without a swipe. The handler adds a
    // comparison's result, 1 for such an action and 0 for any other, and the count is reset for
    // each case.
    int announced = 0;
    const Disposable withoutSwipe = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        announced += action.payload<StateStoreAction::MovedThreadWithoutSwipe>() != nullptr;
    });
    // from is the box the chosen rows' threads lie in, which need not match the list shown; to is
    // the part of the commit's identifier that names the target.
    struct Case {
        const char *name;
        std::function<void()> show;
        MailBox::Kind from;
        ThreadAction action;
        const char *to;
    };
    const Case cases[] = {
        // A sent thread lies in the archive; in Sent it moves all the same.
        { "sent", [] {}, MailBox::Kind::archive, ThreadAction::archive, "-to-archive" },
        { "search results", [this] { searchFor(QStringLiteral("kira")); }, MailBox::Kind::inbox, ThreadAction::delete_,
            "-to-trash" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.show());
        // Search results can mix boxes, so the rows are picked by the thread's own box. Two rows
        // on screen are needed, because only rows with a cell could slide.
        const std::vector<int> visible = visibleRowsIn(c.from);
        ASSERT_GE(visible.size(), 2u);
        const std::set<int> rows { visible[0], visible[1] };
        select(rows);
        commits.clear();
        announced = 0;
        // No run() between this call and the checks below: the commits and the two announcements
        // have to be made inside the call. Adding a wait here would let a slide that ends in a
        // commit pass unnoticed.
        EXPECT_TRUE(screen->performActionOnSelectedThreads(c.action));
        // Committed before any time passes, and announced, each row as it is.
        EXPECT_EQ(committed("move-"), threadsAt(rows)) << commits.join(", ").toStdString();
        for (const QString &commit : commits)
            EXPECT_TRUE(commit.contains(QLatin1String(c.to))) << commit.toStdString();
        EXPECT_EQ(announced, 2);
        for (const int row : rows)
            EXPECT_FALSE(cellAt(row)->isSliding());
        run(400ms);
        // Still two after 400 ms, so no slide ended later and committed the same moves a second
        // time.
        EXPECT_EQ(committed("move-").size(), 2) << commits.join(", ").toStdString();
    }
}

TEST_F(ThreadsCommandsTest, SpamIsDecidedForEachThreadOnScreenOrNot)
{
    ASSERT_NO_FATAL_FAILURE(open(Tab::spam()));
    // Scrolled to the end: the first rows are out of view and walked first.
    QScrollBar *bar = screen->tableView()->verticalScrollBar();
    // At the end of the list row 0 has no cell and the last row has one, which the two ASSERTs
    // confirm. Selecting everything then mixes both kinds, and a decision read from a cell would
    // go wrong for the rows without one.
    bar->setValue(bar->maximum());
    run(100ms);
    const int rows = screen->tableView()->numberOfRows();
    ASSERT_FALSE(cellAt(0));
    ASSERT_TRUE(cellAt(rows - 1));
    std::set<int> all;
    for (int row = 0; row < rows; ++row)
        all.insert(row);
    QStringList spam = threadsAt(all);
    select(all);
    EXPECT_TRUE(screen->performActionOnSelectedThreads(ThreadAction::markAsSpam));
    // The rows on screen commit after their slide, so all commits are waited for. They can come in
    // another order than the rows, which is why both lists are sorted before they are compared.
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return committed("move-").size() == rows;
    })) << commits.join(", ").toStdString();
    for (const QString &commit : commits)
        EXPECT_TRUE(commit.contains("-to-inbox")) << commit.toStdString();
    QStringList moved = committed("move-spam");
    moved.sort();
    spam.sort();
    EXPECT_EQ(moved, spam);

    // Outside spam every thread goes there, on screen or not.
    ASSERT_NO_FATAL_FAILURE(showTab(Tab::allInboxes(0)));
    int offScreen = -1;
    for (int row = 0; row < screen->tableView()->numberOfRows() && offScreen < 0; ++row) {
        if (!cellAt(row) && screen->item(row).threadValue())
            offScreen = row;
    }
    // Greater than 1 also rules out -1, the value when every row fits on screen, and keeps the set
    // at three different rows.
    ASSERT_GT(offScreen, 1);
    const std::set<int> chosen { 0, 1, offScreen };
    QStringList inbox = threadsAt(chosen);
    select(chosen);
    EXPECT_TRUE(screen->performActionOnSelectedThreads(ThreadAction::markAsSpam));
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return committed("move-").size() == 3;
    })) << commits.join(", ").toStdString();
    for (const QString &commit : commits)
        EXPECT_TRUE(commit.contains("-to-spam")) << commit.toStdString();
    // The order is left open here too: a row without a cell has no slide to wait for and may be
    // committed ahead of the others.
    moved = committed("move-");
    moved.sort();
    inbox.sort();
    EXPECT_EQ(moved, inbox);
}

TEST_F(ThreadsCommandsTest, DiscardingDraftsAsksFirstAndDiscardsTheDraftsSelectedWhenAsked)
{
    // The drafts must be in the store first, as showTab() waits for at least one row.
    ASSERT_NO_FATAL_FAILURE(syncDrafts());
    ASSERT_NO_FATAL_FAILURE(open(Tab::drafts(0)));
    const int rows = screen->tableView()->numberOfRows();
    // Rows 1 to 3 are discarded below, which takes four rows. Row 0 stays out of the selection, so
    // a discard off by one would show.
    ASSERT_GE(rows, 4);
    const QString singular
        = QStringLiteral("This will remove the selected draft. This action is not reversible. Is this ok with you?");
    const QString plural
        = QStringLiteral("This will remove all selected drafts. This action is not reversible. Is this ok with you?");

    // One row, "Cancel": nothing goes.
    QStringList texts;
    select({ 1 });
    answerNextAlert(QStringLiteral("Cancel"), &texts);
    screen->performDiscardOperationOnSelectedDrafts();
    run(300ms);
    // Both texts are checked: the title and the question have their own wording for a single
    // draft.
    EXPECT_EQ(texts, (QStringList { QStringLiteral("Delete This Draft"), singular }));
    EXPECT_TRUE(deletedDrafts().isEmpty());
    EXPECT_EQ(screen->tableView()->numberOfRows(), rows);

    // Three rows, a new draft listed above them while the alert is up: "OK"
    // discards the three asked about.
    texts.clear();
    // Say the list holds A, B, C, D, so B, C and D are asked about. The new draft comes in on top,
    // and rows 1 to 3 now hold A, B and C. Discarding by row after "OK" would delete A and leave
    // D.
    QStringList asked { draftAt(1), draftAt(2), draftAt(3) };
    select({ 1, 2, 3 });
    Draft newer;
    newer.id = QStringLiteral("written-meanwhile");
    // Later than the demo's drafts, so the new one is listed first and moves every other row down
    // by one, which the check on draftAt(0) confirms.
    newer.createdDate = newer.updatedDate = QDateTime(QDate(2030, 1, 1), QTime(9, 0), Qt::UTC);
    answerNextAlert(QStringLiteral("OK"), &texts, [&] {
        DraftStore::sharedInstance().emit(APIStoreAction<Draft, DraftStoreAction>::created(newer));
        QCoreApplication::processEvents();
    });
    screen->performDiscardOperationOnSelectedDrafts();
    // Checked right after the call with no time passed: the alert is raised and answered while the
    // command runs.
    EXPECT_EQ(texts, (QStringList { QStringLiteral("Delete 3 Drafts"), plural }));
    EXPECT_EQ(draftAt(0), newer.id);
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        // At least three and not exactly three ends the wait even if too many are deleted. The
        // comparison after 300 ms more then finds any extra one.
        return deletedDrafts().size() >= 3;
    }));
    run(300ms);
    QStringList deleted = deletedDrafts();
    deleted.sort();
    asked.sort();
    EXPECT_EQ(deleted, asked);

    // Deleting threads for good with drafts selected: asked for every row,
    // no draft and no thread touched.
    texts.clear();
    commits.clear();
    select({ 0, 1 });
    answerNextAlert(QStringLiteral("OK"), &texts);
    screen->deleteSelectedThreads();
    run(300ms);
    // The number in the question counts the selected rows, whatever they hold.
    EXPECT_EQ(texts.value(0), QStringLiteral("Permanently delete 2 threads?"));
    EXPECT_TRUE(commits.isEmpty()) << commits.join(", ").toStdString();
    // The three from the step before: the list of delete requests covers the whole test and has
    // not grown.
    EXPECT_EQ(deletedDrafts().size(), 3);
}

TEST_F(ThreadsCommandsTest, FocusComesBackForTheSelectedThreadsDraftsAndAfterASendThatArchives)
{
    ASSERT_NO_FATAL_FAILURE(syncDrafts());
    ASSERT_NO_FATAL_FAILURE(open(Tab::allInboxes(0)));
    using DraftEvent = APIStoreAction<Draft, DraftStoreAction>;
    // A draft without a thread gets the id "d-new" and keeps an empty threadId, which stands for a
    // new conversation.
    const auto draftOf = [](std::optional<QString> threadId) {
        Draft draft;
        draft.id = QStringLiteral("d-") + threadId.value_or(QStringLiteral("new"));
        draft.threadId = threadId;
        return draft;
    };
    // Taken once for all cases. The events below are only emitted and move no thread, so the table
    // keeps its rows.
    const int last = screen->tableView()->numberOfRows() - 1;
    // act is either a direct call of restoreListFocus() or an event from the draft store; both are
    // to give the focus back by the same rule. openedRow is the row whose thread must be announced
    // as opened.
    struct Case {
        const char *name;
        std::set<int> selection;
        std::function<void()> act;
        bool focused;
        std::set<int> selectedAfter;
        int openedRow; // -1: nothing opened
    };
    // Leaving the draft out always gives the focus back, while a draft without a thread does not,
    // so the two must not be treated alike. After a send that archives, row 2 hands over to row 3,
    // which opens; from the last row there is nothing to go to, so the selection stays and nothing
    // opens, yet the focus comes back.
    const Case cases[] = {
        { "no draft", { 2 }, [this] { screen->restoreListFocus(); }, true, { 2 }, -1 },
        { "the selected thread's draft", { 2 }, [&] { screen->restoreListFocus(draftOf(threadAt(2))); }, true, { 2 },
            -1 },
        { "another thread's draft", { 2 }, [&] { screen->restoreListFocus(draftOf(threadAt(3))); }, false, { 2 }, -1 },
        { "a new conversation's draft", { 2 }, [&] { screen->restoreListFocus(draftOf(std::nullopt)); }, false, { 2 },
            -1 },
        { "nothing selected", {}, [&] { screen->restoreListFocus(draftOf(threadAt(2))); }, false, {}, -1 },
        { "sent and archived: the next row opens", { 2 },
            [&] {
                DraftStore::sharedInstance().emit(
                    DraftEvent::completed(DraftStoreAction::sent(draftOf(threadAt(2)), Message(), true)));
            },
            true, { 3 }, 3 },
        { "sent and archived from the last row", { last },
            [&] {
                DraftStore::sharedInstance().emit(
                    DraftEvent::completed(DraftStoreAction::sent(draftOf(threadAt(last)), Message(), true)));
            },
            true, { last }, -1 },
        { "cleared", { 2 }, [] { DraftStore::sharedInstance().emit(DraftEvent::cleared()); }, false, { 2 }, -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select(c.selection);
        screen->searchField()->setFocus();
        run(20ms);
        ASSERT_TRUE(screen->searchField()->hasFocus());
        // Emptied after the selection has been made and 20 ms have passed, so a thread announced
        // by select() itself is not taken for an effect of act().
        opened.clear();
        c.act();
        run(20ms);
        EXPECT_EQ(screen->tableView()->hasFocus(), c.focused);
        EXPECT_EQ(screen->tableView()->selectedRowIndexes(), c.selectedAfter);
        EXPECT_EQ(opened, c.openedRow < 0 ? QStringList() : QStringList { threadAt(c.openedRow) });
    }

    // A draft row selected holds no thread: its draft keeps the focus away.
    ASSERT_NO_FATAL_FAILURE(showTab(Tab::drafts(0)));
    select({ 0 });
    screen->searchField()->setFocus();
    run(20ms);
    Draft selectedDraft = *screen->item(0).draftValue();
    // The draft is given some thread id in any case, its own id if it has none. Without one it
    // would be turned down as a new conversation's draft, and the check would say nothing about
    // the selected row holding no thread.
    selectedDraft.threadId = selectedDraft.threadId.value_or(selectedDraft.id);
    screen->restoreListFocus(selectedDraft);
    run(20ms);
    EXPECT_FALSE(screen->tableView()->hasFocus());
}

TEST_F(ThreadsCommandsTest, TheIndicatorHidesThreeSecondsAfterASyncOrSearchEndsWhateverBeganMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(open(Tab::allInboxes(0)));
    using ThreadEvent = LazyStoreAction<Thread, ThreadStoreAction>;
    Spinner *indicator = screen->activityIndicator();
    // The hides of the first syncs' ends run out first.
    run(3500ms);
    ASSERT_FALSE(indicator->isVisible());
    // shown says whether a search first brings the indicator up, end is the action that starts the
    // 3 s, and searchBegunMeanwhile starts another search one second into them.
    struct Case {
        const char *name;
        bool shown;
        ThreadStoreAction end;
        bool searchBegunMeanwhile;
    };
    // In the second case a new search begins 1 s after the end, and the indicator still goes at 3
    // s: the hide is neither cancelled nor put off. In the third it was never up, and the end of a
    // sync must not bring it up.
    const Case cases[] = {
        { "a sync's end", true, ThreadStoreAction::syncFinished, false },
        { "a search begun within the wait", true, ThreadStoreAction::searchFinished, true },
        { "never shown", false, ThreadStoreAction::syncFinished, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.shown)
            ThreadStore::instance().emit(ThreadEvent::completed(ThreadStoreAction::searchBegan));
        run(20ms);
        EXPECT_EQ(indicator->isVisible(), c.shown);
        ThreadStore::instance().emit(ThreadEvent::completed(c.end));
        run(1000ms);
        if (c.searchBegunMeanwhile)
            ThreadStore::instance().emit(ThreadEvent::completed(ThreadStoreAction::searchBegan));
        // 2.9 s after the end, just before the hide. The next 0.4 s lead to 3.3 s, past the 3.0 s
        // and the fade's 0.2 s.
        run(1900ms);
        EXPECT_EQ(indicator->isVisible(), c.shown);
        // 3.0 s after the end, and the fade's 0.2 s.
        run(400ms);
        EXPECT_FALSE(indicator->isVisible());
        EXPECT_FALSE(indicator->isAnimating());
    }
}

TEST_F(ThreadsCommandsTest, AThreadIsMarkedReadOnlyWhenUnreadAndStillSelectedOnScreen)
{
    ASSERT_NO_FATAL_FAILURE(open(Tab::allInboxes(0)));
    // The first row on screen whose thread has the wanted read state, or -1 when there is none. It
    // is looked up again for each case, because the first case marks its own row read.
    const auto visibleRow = [this](bool read) {
        for (int row = 0; row < screen->tableView()->numberOfRows(); ++row) {
            const ThreadsDataSourceItem item = screen->item(row);
            if (item.threadValue() && item.threadValue()->read() == read && cellAt(row))
                return row;
        }
        return -1;
    };
    struct Case {
        const char *name;
        bool read;
        bool scrolledAway;
        int commitsAt800ms;
    };
    const Case cases[] = {
        { "unread and kept", false, false, 1 },
        { "already read", true, false, 0 },
        { "scrolled out of view", false, true, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QScrollBar *bar = screen->tableView()->verticalScrollBar();
        // The case that scrolls away leaves the list at its end, so each one starts from the top,
        // with time for the cells to be made before a row is looked for.
        bar->setValue(0);
        run(100ms);
        const int row = visibleRow(c.read);
        ASSERT_GE(row, 0);
        const QString thread = threadAt(row);
        commits.clear();
        click(cellAt(row));
        run(100ms);
        if (c.scrolledAway) {
            // The row stays selected but loses its cell. The ASSERT makes sure that it really left
            // the view, since a short list would keep it there.
            bar->setValue(bar->maximum());
            run(20ms);
            ASSERT_FALSE(cellAt(row));
        }
        // About 600 ms since the click, before the 0.7 s are over: no case may have marked
        // anything. The 200 ms that follow lead to about 800 ms, where an unread thread still
        // selected and on screen has been marked once.
        run(500ms);
        EXPECT_TRUE(committed("thread-read").isEmpty()) << commits.join(", ").toStdString();
        run(200ms);
        EXPECT_EQ(committed("thread-read").size(), c.commitsAt800ms) << commits.join(", ").toStdString();
        if (c.commitsAt800ms) {
            EXPECT_EQ(committed("thread-read"), QStringList { thread });
        }
        run(300ms);
    }
}

TEST_F(ThreadsCommandsTest, KeysOnTheFocusedTableGiveTheirCommandsInEitherScheme)
{
    ASSERT_NO_FATAL_FAILURE(open(Tab::allInboxes(0)));
    // What to look for after the key; the switch below has one check for each, with archive and
    // trash sharing theirs.
    enum class Effect { archived, trashed, readToggled, starToggled, undone, searchFocused, swiped };
    // The keys go to the table as real key events, so these cases cover the way from key and
    // scheme to command, which the other tests skip by emitting commands themselves.
    struct Case {
        HotkeyPreference scheme;
        const char *name;
        Key key;
        KeyModifiers modifiers;
        Effect effect;
    };
    const KeyModifiers none;
    const KeyModifiers cmd { KeyModifier::command };
    const KeyModifiers shift { KeyModifier::shift };
    const KeyModifiers cmdShift { KeyModifier::command, KeyModifier::shift };
    using H = HotkeyPreference;
    const Case cases[] = {
        { H::gmail, "E", Key::e, none, Effect::archived },
        { H::gmail, "Z", Key::z, none, Effect::undone },
        { H::gmail, "#", Key::num3, shift, Effect::trashed },
        { H::gmail, "Shift+U", Key::u, shift, Effect::readToggled },
        { H::gmail, "S", Key::s, none, Effect::starToggled },
        { H::standard, "Return", Key::return_, none, Effect::archived },
        { H::standard, "Ctrl+Z", Key::z, cmd, Effect::undone },
        { H::standard, "Delete", Key::extendedDelete, none, Effect::trashed },
        { H::standard, "Ctrl+Shift+U", Key::u, cmdShift, Effect::readToggled },
        { H::standard, "Ctrl+Shift+L", Key::l, cmdShift, Effect::starToggled },
        { H::standard, "/", Key::frontSlash, none, Effect::searchFocused },
        { H::standard, "Left", Key::left, none, Effect::swiped },
        { H::standard, "Right", Key::right, none, Effect::swiped },
    };
    // Carried from one case to the next, so the order of the cases is part of the test: each undo
    // has to follow a case that moves a thread and takes back the latest move.
    QString lastMoved;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Preferences::sharedPreferences()->update([&](Preferences::Settings &s) { s.hotkeyPreference = c.scheme; });
        // Always row 1, but not always the same thread: after a move another one has come up into
        // it. The id is therefore read for each case before the key is pressed.
        select({ 1 });
        const QString thread = threadAt(1);
        // Keys reach the list's commands through the focused table. The "/" case leaves the focus
        // in the search field, so it is set again for each case.
        screen->tableView()->setFocus();
        run(20ms);
        commits.clear();
        pressKey(screen->tableView(), c.key, c.modifiers);
        run(20ms);
        switch (c.effect) {
        case Effect::archived:
        case Effect::trashed:
            ASSERT_TRUE(waitFor([&] {
                run(20ms);
                return !commits.isEmpty();
            }));
            EXPECT_EQ(committed("move-"), QStringList { thread });
            EXPECT_TRUE(commits.value(0).contains(c.effect == Effect::archived ? "-to-archive" : "-to-trash"))
                << commits.value(0).toStdString();
            lastMoved = thread;
            break;
        case Effect::undone:
            // The move just made is taken back: its thread is in the inbox again.
            ASSERT_FALSE(lastMoved.isEmpty());
            EXPECT_TRUE(waitFor([&] {
                run(20ms);
                // Asked of the store and not of the list: the undo has to reach the stored thread.
                // The log was cleared before the key, so the one move in it is the undo's own
                // commit for the same thread.
                const std::optional<Thread> stored = ThreadStore::instance().fetchThread(lastMoved);
                return stored && stored->mailbox().kind() == MailBox::Kind::inbox;
            }));
            EXPECT_EQ(committed("move-"), QStringList { lastMoved }) << commits.join(", ").toStdString();
            break;
        case Effect::readToggled:
            // Whether the thread was read before does not matter here: the two lists together must
            // hold it once, so exactly one mark was made. The star is checked in the same way.
            EXPECT_EQ(committed("thread-read") + committed("thread-unread"), QStringList { thread })
                << commits.join(", ").toStdString();
            break;
        case Effect::starToggled:
            EXPECT_EQ(committed("thread-star") + committed("thread-unstar"), QStringList { thread })
                << commits.join(", ").toStdString();
            break;
        case Effect::searchFocused:
            EXPECT_TRUE(screen->searchField()->hasFocus());
            EXPECT_TRUE(commits.isEmpty());
            break;
        case Effect::swiped:
            ASSERT_TRUE(cellAt(1));
            EXPECT_TRUE(cellAt(1)->isSliding());
            break;
        }
        // The short right swipe asks for a date, with a picker this fixture
        // does not make.
        std::optional<ExpectLog> noPicker;
        // Held in an optional declared outside the if, so the expectation lasts to the end of this
        // round of the loop and covers the slide's end in the run below. In the other cases it is
        // never made.
        if (c.key == Key::right)
            noPicker.emplace(QStringLiteral("orvanta.system"), QStringLiteral("laterViewController"));
        // The slides end and the moved rows leave.
        run(800ms);
        // The commit engine is idle before the next key, so a case does not meet the previous
        // one's commit halfway.
        ASSERT_TRUE(settle(clock, [] { return !CommitSync::instance().isRunning(); },
            durationFromSeconds(CommitSync::passDelay), { Queue::Commit }));
    }
}

TEST_F(ThreadsCommandsTest, ABurstOfCommandsActsOnEachThreadOnce)
{
    ASSERT_NO_FATAL_FAILURE(open(Tab::allInboxes(0)));
    const int rows = screen->tableView()->numberOfRows();
    select({ 0 });
    // A hundred commands with no events handled in between, as from a key held down. The selection
    // may move on during the burst, so the number of threads archived is left open; each may be
    // archived only once.
    for (int i = 0; i < 100; ++i)
        HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::archiveThread);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return screen->tableView()->numberOfRows() < rows;
    }));
    run(1000ms);
    QStringList moved = committed("move-");
    EXPECT_FALSE(moved.isEmpty());
    // removeDuplicates() returns how many entries it took out, so 0 means no thread was moved
    // twice.
    EXPECT_EQ(moved.removeDuplicates(), 0) << commits.join(", ").toStdString();

    // A moved thread brought back by undo can be moved again.
    ASSERT_TRUE(settle(clock, [] { return !CommitSync::instance().isRunning(); },
        durationFromSeconds(CommitSync::passDelay), { Queue::Commit }));
    const QString last = moved.last();
    const auto rowOf = [&](const QString &id) {
        for (int row = 0; row < screen->tableView()->numberOfRows(); ++row) {
            if (threadAt(row) == id)
                return row;
        }
        return -1;
    };
    // The thread has to be gone from the list before the undo, or the wait below would end at once
    // and prove nothing.
    ASSERT_EQ(rowOf(last), -1);
    press(HotkeyStoreAction::Kind::undo);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return rowOf(last) >= 0;
    }));
    commits.clear();
    select({ rowOf(last) });
    // What keeps a thread from being acted on twice must be let go when the thread comes back;
    // otherwise this second archive would be dropped and the wait below would run out.
    EXPECT_TRUE(screen->performActionOnSelectedThreads(ThreadAction::archive));
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return !commits.isEmpty();
    }));
    EXPECT_EQ(committed("move-"), QStringList { last });

    // Nothing to undo, and commands before the view: nothing happens.
    CommitStore::instance().tryUndo(QStringLiteral("nothing-moved-here"));
    // A screen whose view is never asked for, so it has no table yet. There is nothing to compare:
    // this part passes when the commands return without touching a table that is not there.
    ThreadsViewController unloaded(shellStores());
    for (const HotkeyStoreAction::Kind kind : { HotkeyStoreAction::Kind::archiveThread,
             HotkeyStoreAction::Kind::deleteThread, HotkeyStoreAction::Kind::toggleReadStatus,
             HotkeyStoreAction::Kind::toggleStar, HotkeyStoreAction::Kind::rightQuickSwipe,
             HotkeyStoreAction::Kind::undo, HotkeyStoreAction::Kind::search, HotkeyStoreAction::Kind::toggleUnread })
        unloaded.handleHotkeyAction(kind);
    unloaded.deleteSelectedThreads();
    unloaded.performDiscardOperationOnSelectedDrafts();
    run(300ms);
}

TEST_F(ThreadsCommandsTest, ABurstOfDeletesInTheTrashAsksOnceAndDeletesOnce)
{
    ASSERT_NO_FATAL_FAILURE(open(Tab::trash()));
    const QString doomed = threadAt(0);
    select({ 0 });
    // Every alert that comes is answered "OK", however many come. While the
    // first is up, two more presses arrive and are handled before it is
    // answered (a timer of its own could otherwise answer it first on a slow
    // machine, and the presses would come after it).
    int alerts = 0;
    bool pressedAgain = false;
    QTimer answering;
    // Runs on a timer of its own because the alert keeps the command from returning. It looks for
    // a message box on show, does nothing while there is none, and presses "OK" on whichever it
    // finds.
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // exchange() sets the flag before the presses go out, so they are sent for the first alert
        // only, however often the timer fires.
        if (!std::exchange(pressedAgain, true)) {
            for (int i = 0; i < 2; ++i)
                HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::deleteThread);
            // The two presses are delivered and handled here, while the first alert is still open.
            // Only then is "OK" pressed, so a second question would have had its chance to come
            // up.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        ++alerts;
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QLatin1String("OK"))
                button->click();
        }
    });
    // Started before the first press, as nothing after that line runs until the alert has been
    // answered.
    answering.start(20);
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::deleteThread);
    run(500ms);
    EXPECT_TRUE(pressedAgain);
    answering.stop();
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(commits.size(), 1) << commits.join(", ").toStdString();
    // The empty prefix takes every commit, so the thread selected at the start is the only one
    // touched in any way.
    EXPECT_EQ(committed(QString()), QStringList { doomed });
}

TEST_F(ThreadsCommandsTest, AMoveToWhereAVisibleThreadAlreadyIsLeavesItsRowAlone)
{
    ASSERT_NO_FATAL_FAILURE(open(Tab::archive()));
    struct Case {
        const char *name;
        Tab tab;
        ThreadAction action;
    };
    const Case cases[] = {
        { "archive in the archive", Tab::archive(), ThreadAction::archive },
        { "delete in the trash", Tab::trash(), ThreadAction::delete_ },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(showTab(c.tab));
        // The archive lists its rows' own boxes; the trash too.
        int offScreen = -1;
        for (int row = 0; row < screen->tableView()->numberOfRows() && offScreen < 0; ++row) {
            if (!cellAt(row) && screen->item(row).threadValue())
                offScreen = row;
        }
        // Greater than 1, so the row is none of the two on screen and a missing one, -1, fails as
        // well.
        ASSERT_GT(offScreen, 1);
        ASSERT_TRUE(cellAt(0) && cellAt(1));
        select({ 0, 1, offScreen });
        EXPECT_TRUE(screen->performActionOnSelectedThreads(c.action));
        // Long enough for a slide to end and commit, so a move of rows 0 or 1 would be in the log
        // by now.
        run(400ms);
        EXPECT_FALSE(cellAt(0)->isSliding());
        // Only the row out of view is moved, to the box it is already in. It therefore stays in
        // the list, and its id can be read from the same row afterwards.
        EXPECT_EQ(committed("move-"), QStringList { threadAt(offScreen) }) << commits.join(", ").toStdString();
    }
}

} // namespace
} // namespace orvanta::test
