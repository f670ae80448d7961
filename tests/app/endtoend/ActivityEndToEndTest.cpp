// Tracking activity: the demo's feed stored after sign-in, a recipient's new
// open followed live, and the feed panel of the contact sidebar as the user
// reaches it.
#include "EndToEndFixture.h"

#include "Activity/ActivityDataSource.h"
#include "activity/ActivityFeedDataSourceDelegate.h"
#include "activity/ActivityFeedViewController.h"
#include "controls/Button.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/MenuViewController.h"
#include "controls/TableView.h"
#include "mainwindow/BaseViewController.h"
#include "mainwindow/RightSideBarViewController.h"
#include "reading/ThreadDetailViewController.h"

#include <QLineEdit>
#include <QScrollBar>

#include "support/RecordingDataSourceDelegate.h"

#include <mutex>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The service's demo draws this many activities.
constexpr qint64 demoActivities = 130;

// The local service has a tracked message read again 15 s after the demo
// user connects, once the first batch is in.
class ActivityEndToEndTest : public EndToEndFixture {
protected:
    ActivityEndToEndTest() { serviceArguments = { "--demo-open", "15" }; }
};

TEST_F(ActivityEndToEndTest, TheDemosActivityIsStoredAndANewOpenComesLive)
{
    ActivityStore &store = ActivityStore::sharedInstance();
    std::mutex mutex;
    QStringList events;
    std::vector<Activity> created;
    const Disposable listening = store.subscribe([&](const ActivityStoreAction &action) {
        std::lock_guard lock(mutex);
        if (action.kind() == ActivityStoreAction::Case::completed)
            events << QStringLiteral("firstBatch");
        if (action.kind() == ActivityStoreAction::Case::created)
            created.push_back(*action.model());
    });
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());

    // The first pass stores the demo's feed and tells the feed once.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return store.count() == demoActivities && !ActivitySync::sharedInstance()->isSyncing();
    }));
    const std::vector<Activity> feed = store.fetch(std::nullopt, std::nullopt, {});
    ASSERT_FALSE(feed.empty());
    EXPECT_LE(feed.size(), std::size_t(ActivityStore::paginationLimit));
    EXPECT_FALSE(store.fetch(std::nullopt, QStringLiteral("kira"), {}).empty());
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(events, QStringList { "firstBatch" });
        created.clear();
    }

    // The open: one incremental pass brings one new read, and the history
    // stream the thread's new count.
    ASSERT_TRUE(waitFor(
        [&] {
            clock.advance(50ms);
            std::lock_guard lock(mutex);
            return !created.empty();
        },
        40s));
    run(2000ms);
    Activity opened;
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(created.size(), 1u);
        opened = created.front();
        EXPECT_EQ(events, QStringList { "firstBatch" });
    }
    EXPECT_EQ(opened.type, ActivityType::read);
    EXPECT_EQ(store.count(), demoActivities + 1);
    EXPECT_EQ(store.fetch(std::nullopt, std::nullopt, {}).front().id, opened.id);
    ASSERT_TRUE(opened.threadId && opened.messageId);
    const auto tracks = [&]() -> qint64 {
        const std::optional<Thread> thread = ThreadStore::instance().fetchThread(*opened.threadId);
        if (!thread)
            return -1;
        for (const ThreadMessage &message : thread->messages) {
            if (message.id == *opened.messageId)
                return message.tracks;
        }
        return -1;
    };
    EXPECT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return tracks() == 4;
    })) << tracks();
    listening.dispose();
}

// The feed's list over the shared store: its pages bring the whole demo
// feed once, and the open arrives live at the top.
TEST_F(ActivityEndToEndTest, AFeedListPagesThroughTheDemosActivityAndTheOpenArrivesAtTheTop)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ActivityStore &store = ActivityStore::sharedInstance();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return store.count() == demoActivities && !ActivitySync::sharedInstance()->isSyncing();
    }));
    using Mode = ActivityDataSourceMode;
    auto recorder = std::make_shared<RecordingDataSourceDelegate<ActivityDataSource>>();
    const std::shared_ptr<ActivityDataSource> list
        = ActivityDataSource::create(Mode::feed({}), {}, ActivityDataSource::Dependencies::standard());
    recorder->watch(list);
    list->setDelegate(recorder);
    const auto identifiers = [&] {
        QStringList shown;
        for (const ActivityDataSourceItem &row : recorder->mirror())
            shown << row.identifier();
        return shown;
    };
    ASSERT_TRUE(waitFor([&] { return !list->isLoading() && identifiers().contains("loadMore"); }));
    const qsizetype firstPage = identifiers().size();
    EXPECT_GT(firstPage, 50);
    EXPECT_EQ(identifiers().last(), "loadMore");
    for (int page = 0; page < 5 && identifiers().contains("loadMore"); ++page) {
        list->nextPage();
        ASSERT_TRUE(waitFor([&] { return !list->isLoading(); }));
    }
    const QStringList all = identifiers();
    EXPECT_FALSE(all.contains("loadMore"));
    EXPECT_GT(all.size(), firstPage);
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());

    ASSERT_TRUE(waitFor(
        [&] {
            clock.advance(50ms);
            return store.count() == demoActivities + 1;
        },
        40s));
    ASSERT_TRUE(waitFor([&] { return identifiers().size() == all.size() + 1; }));
    const ActivityDataSourceItem top = recorder->mirror().front();
    ASSERT_TRUE(top.activityValue());
    EXPECT_EQ(top.activityValue()->type, ActivityType::read);
    EXPECT_FALSE(all.contains(top.identifier()));
    list->cleanup();
    EXPECT_TRUE(waitFor([&] { return !list->isLoading(); }));
}

// After sign-in the sidebar opens on the feed: the newest rows and the
// load-more row, the demo's open arriving on top, older rows on demand, a
// search, a kind, and a click that opens the activity's thread in the mail
// section.
TEST_F(ActivityEndToEndTest, TheSidebarsFeedListsSearchesNarrowsAndOpensAThread)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 800), main));
    QWidget *window = delegate.mainWindowController->window();
    ActivityFeedViewController *feed = main->rightSideBarViewController()->activityFeedViewController();
    ASSERT_TRUE(feed);
    ASSERT_TRUE(feed->view()->isVisible());
    TableView *table = feed->tableView();
    ActivityStore &store = ActivityStore::sharedInstance();
    const auto atRest = [&] {
        const std::shared_ptr<ActivityDataSource> list = feed->currentDataSource();
        return list && !list->isLoading() && table->numberOfRows() == feed->count();
    };
    const auto lastIsLoadMore = [&] {
        return feed->count() > 1 && feed->item(feed->count() - 1).kind() == ActivityDataSourceItem::Case::loadMore;
    };
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return store.count() == demoActivities && !ActivitySync::sharedInstance()->isSyncing() && atRest()
            && lastIsLoadMore();
    }));
    const qint64 firstPage = feed->count();
    EXPECT_GT(firstPage, 50);
    const std::vector<Activity> newest = store.fetch(std::nullopt, std::nullopt, {});
    ASSERT_FALSE(newest.empty());
    EXPECT_EQ(feed->item(0).activityValue()->id, newest.front().id);
    EXPECT_TRUE(dynamic_cast<NotificationTableCellView *>(table->viewAt(0, 0)));

    // The demo's open, live at the top.
    ASSERT_TRUE(waitFor(
        [&] {
            run(50ms);
            return store.count() == demoActivities + 1;
        },
        40s));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return atRest() && feed->count() == firstPage + 1;
    }));
    const Activity opened = *feed->item(0).activityValue();
    EXPECT_EQ(opened.type, ActivityType::read);
    EXPECT_EQ(opened.id, store.fetch(std::nullopt, std::nullopt, {}).front().id);
    run(500ms);
    saveScreenshot(window, QStringLiteral("activity-feed-list"));

    // Load more, clicked at the end of the table.
    const int more = int(feed->count()) - 1;
    table->scrollRowToVisible(more);
    run(100ms);
    click(table->viewport(), table->rectOfRow(more).translated(0, -table->verticalScrollBar()->value()).center());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return atRest() && feed->count() > firstPage + 1;
    }));
    EXPECT_EQ(feed->item(more).kind(), ActivityDataSourceItem::Case::activity);
    table->scrollRowToVisible(0);

    // A search for a contact's activity, typed.
    click(feed->searchField());
    type(feed->searchField(), QStringLiteral("kira"));
    run(300ms);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return atRest() && feed->currentDataSource()->mode().query() == QStringLiteral("kira");
    }));
    ASSERT_GT(feed->count(), 0);
    ASSERT_EQ(feed->item(0).kind(), ActivityDataSourceItem::Case::activity);
    int naming = 0;
    for (qint64 row = 0; row < feed->count(); ++row) {
        // One without a recipient or a subject is never left out.
        const ActivityDataSourceItem item = feed->item(row);
        const Activity *activity = item.activityValue();
        if (activity && activity->recipient && activity->subject) {
            const QString said = *activity->recipient + ' ' + *activity->subject;
            EXPECT_TRUE(said.contains(QStringLiteral("kira"), Qt::CaseInsensitive)) << said.toStdString();
            naming += said.contains(QStringLiteral("kira"), Qt::CaseInsensitive) ? 1 : 0;
        }
    }
    EXPECT_GT(naming, 0);
    run(500ms);
    saveScreenshot(window, QStringLiteral("activity-feed-search"));

    // "Clicked" from the menu, the field emptied first.
    pressKey(feed->searchField(), Key::escape);
    click(feed->filterButton());
    run(100ms);
    MenuViewController *menu = MenuViewController::current();
    ASSERT_TRUE(menu);
    click(menu->tableView()->viewport(), menu->tableView()->rectOfRow(2).center());
    run(300ms);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return atRest() && feed->item(0).kind() == ActivityDataSourceItem::Case::activity;
    }));
    EXPECT_EQ(feed->filterButton()->text(), "Clicked");
    for (qint64 row = 0; row < feed->count(); ++row) {
        const ActivityDataSourceItem item = feed->item(row);
        if (const Activity *activity = item.activityValue()) {
            EXPECT_EQ(activity->type, ActivityType::link);
        }
    }
    run(500ms);
    saveScreenshot(window, QStringLiteral("activity-feed-clicked"));

    // From the contacts section, a click on an activity: back to mail, its
    // thread in the reading pane, its row still selected.
    StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { LSBFooterItem::contacts });
    run(300ms);
    ASSERT_TRUE(main->splitView()->isPaneCollapsed(BaseViewController::threadsPane));
    ASSERT_TRUE(feed->view()->isVisible());
    // The sidebar at its first width, as the contacts section leaves it wider.
    main->splitView()->setPosition(2, main->splitView()->width() - 1 - BaseViewController::initialRightSideBarWidth);
    run(100ms);
    const Activity clicked = *feed->item(0).activityValue();
    ASSERT_TRUE(clicked.threadId);
    click(table->viewport(), table->rectOfRow(0).translated(0, -table->verticalScrollBar()->value()).center());
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pane->thread() && pane->thread()->id == *clicked.threadId && pane->tableView()->numberOfRows() > 0;
    })) << clicked.threadId->toStdString();
    EXPECT_FALSE(main->splitView()->isPaneCollapsed(BaseViewController::threadsPane));
    EXPECT_EQ(table->selectedRow(), 0);
    run(1000ms);
    saveScreenshot(window, QStringLiteral("activity-feed-thread"));
}

} // namespace
} // namespace orvanta::test
