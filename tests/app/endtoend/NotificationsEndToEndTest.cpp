// Notifications: new mail on the desktop's notification server and the
// launcher's count.
#include "EndToEndFixture.h"

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The desktop of the test: a session bus of its own with a notification
// server and a launcher listening; the local service lands a new mail 1 s
// after the demo user connects.
class DesktopEndToEndTest : public EndToEndFixture {
protected:
    DesktopEndToEndTest() { serviceArguments = { "--demo-arrival", "1" }; }
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(notificationServer.isRegistered());
        ASSERT_TRUE(launcher.isListening());
        EndToEndFixture::SetUp();
    }

    PrivateSessionBus bus;
    RecordingNotificationServer notificationServer { bus,
        { QStringLiteral("actions"), QStringLiteral("body-markup") } };
    LauncherListener launcher { bus };
};

TEST_F(DesktopEndToEndTest, ANewMailIsNotifiedItsClickOpensItAndTheLauncherCountsTheInbox)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    std::vector<Thread> selected;
    Disposable watching = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *notification = action.payload<StateStoreAction::NotificationSelected>())
            selected.push_back(notification->thread);
    });

    // The arrival reaches the desktop, and its thread the local store.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return !notificationServer.notified.empty();
    }));
    const RecordingNotificationServer::Notified shown = notificationServer.notified.front();
    EXPECT_EQ(shown.summary, QStringLiteral("Kira Novak"));
    EXPECT_TRUE(shown.body.startsWith(QString(localservice::DemoArrival::subject)));
    EXPECT_EQ(shown.hints.value("desktop-entry").toString(), QStringLiteral("orvanta"));
    const auto arrived = [] {
        for (const Thread &thread : ThreadStore::instance().fetchCache(MailBox(MailBox::Kind::inbox))) {
            if (thread.subject == QString(localservice::DemoArrival::subject))
                return std::optional(thread);
        }
        return std::optional<Thread>();
    };
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return arrived().has_value();
    }));
    // Looked for among the unread: once opened, the list marks it read.
    const QString arrivedId = arrived()->id;

    // Once the list shows it, a click on the notification brings the mail
    // section forward with that thread open.
    const std::shared_ptr<ThreadsDataSource> &list = main->threadsViewController()->threadsDataSource();
    ASSERT_TRUE(list);
    const auto arrivedRow = [&]() -> std::optional<int> {
        for (qint64 i = 0; i < list->count(); ++i) {
            if ((*list)[i].threadValue() && (*list)[i].threadValue()->id == arrivedId)
                return int(i);
        }
        return std::nullopt;
    };
    ASSERT_TRUE(waitFor([&] {
        clock.advance(20ms);
        return arrivedRow().has_value();
    }));
    notificationServer.invokeAction(shown.id);
    ASSERT_TRUE(waitFor([&] { return !selected.empty(); }));
    EXPECT_EQ(selected.front().id, arrivedId);
    run(1500ms);
    EXPECT_EQ(StateStore::sharedInstance().selectedLeftSideBarSection(), LSBFooterItem::mail);
    ASSERT_TRUE(arrivedRow());
    EXPECT_EQ(main->threadsViewController()->tableView()->selectedRowIndexes(), std::set<int> { *arrivedRow() });
    // Left open past the read delay, it is marked read.
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        const std::optional<Thread> opened = ThreadStore::instance().fetchThread(arrivedId);
        return opened && opened->read();
    }));
    // The reopen closed the entry it came from.
    ASSERT_TRUE(waitFor([&] { return !notificationServer.closed.empty(); }));
    EXPECT_EQ(notificationServer.closed.front(), shown.id);
    watching.dispose();

    // Once the syncs rest, the launcher shows the inbox count (all threads).
    ASSERT_TRUE(syncsAtRest());
    run(500ms);
    const qint64 inbox = ThreadStore::instance().count(MailBox(MailBox::Kind::inbox));
    ASSERT_GT(inbox, 0);
    EXPECT_EQ(DockTile::sharedInstance().badgeLabel(), QString::number(inbox));
    ASSERT_TRUE(waitFor([&] {
        return !launcher.updates.empty() && launcher.updates.back().properties.value("count").toLongLong() == inbox;
    }));
    EXPECT_TRUE(launcher.updates.back().properties.value("count-visible").toBool());

    // New tracking activity is counted in the window's corner, after what
    // the first sync stored.
    ActivityNotificationViewController *activity = main->activityNotificationViewController();
    const int before = activity->count();
    EXPECT_GT(before, 0);
    for (int i = 0; i < 3; ++i)
        ActivityStore::sharedInstance().emit(ActivityStoreAction::created(Activity()));
    run(100ms);
    EXPECT_TRUE(activity->view()->isVisible());
    EXPECT_EQ(activity->textField()->text(), QString::number(before + 3));
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("activity-popup-count"));
}

} // namespace
} // namespace orvanta::test
