// Tracks: a sent message's opens, clicks and downloads as the program's track
// store fetches them from the service and keeps them for next time.
#include "EndToEndFixture.h"

#include "Track/TrackStore.h"
#include "popovers/TrackTableCellView.h"
#include "popovers/TracksViewController.h"

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// After the demo sign-in, the Gmail-style mailbox's tracked sent thread that
// was read comes in the thread store's Sent page; the shared track store
// fetches the track of its last tracked message (the recipient's two opens
// and click, an unnamed reader's open and download) and then gives the same
// from the local store.
TEST_F(EndToEndTest, TheTrackOfTheDemosReadSentMessageIsFetchedAndKept)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(inboxStored());
    Outcome<std::vector<Thread>> page;
    page.subscribe(ThreadStore::instance().get(MailBox(MailBox::Kind::sent)));
    ASSERT_TRUE(page.waitForEnd());
    const std::vector<std::vector<Thread>> pages = page.values();
    ASSERT_EQ(pages.size(), 1u);
    std::optional<Thread> read;
    for (const Thread &thread : pages.front()) {
        if (thread.accountId == QStringLiteral("google") && thread.tracked() && thread.tracks() == 3)
            read = thread;
    }
    ASSERT_TRUE(read);
    const QString messageId = read->lastTrackedMessageId();
    ASSERT_FALSE(messageId.isEmpty());
    TrackStore &tracks = TrackStore::sharedInstance();
    EXPECT_EQ(tracks.fetchCache(read->id, messageId), std::nullopt);

    Outcome<Track> fetched;
    fetched.subscribe(tracks.fetch(read->id, messageId));
    ASSERT_TRUE(fetched.waitForEnd());

    ASSERT_TRUE(fetched.completed());
    ASSERT_EQ(fetched.values().size(), 1u);
    const Track track = fetched.values().front();
    EXPECT_EQ(track.threadId, read->id);
    EXPECT_EQ(track.messageId, messageId);
    ASSERT_EQ(track.actions.size(), 2u);
    ASSERT_TRUE(track.actions.count(QStringLiteral("someone")));
    const QString recipient = read->messages.last().to.value(0);
    ASSERT_TRUE(track.actions.count(recipient)) << recipient.toStdString();
    QStringList kinds;
    for (const auto &[reader, action] : track.allReads()) {
        EXPECT_GT(action.date, read->messages.last().internalDate);
        kinds << (reader == recipient ? QStringLiteral("recipient ") : reader + u' ')
                + (action.type ? rawValue(*action.type) : QStringLiteral("open"));
    }
    // Newest first, as the demo dates them.
    EXPECT_EQ(kinds,
        (QStringList { "recipient open", "someone attachment", "someone open", "recipient link", "recipient open" }));
    const std::optional<QString> link = track.actions.at(recipient).at(1).url;
    ASSERT_TRUE(link);
    EXPECT_EQ(QUrl(*link).path(), QStringLiteral("/service/demo/pages/harbour-walk"));
    EXPECT_EQ(QUrl(*link).port(), QUrl(qEnvironmentVariable("ORVANTA_SERVICE_URL")).port());
    EXPECT_EQ(track.actions.at(QStringLiteral("someone")).at(1).filename, QStringLiteral("agenda.txt"));

    const std::optional<Track> kept = tracks.fetchCache(read->id, messageId);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->json(), track.json());
}

// After the demo sign-in, in the Sent tab: resting on the tracking indicator
// of the row read three times opens the pop-over with the count over the five
// actions, named once their contacts are found; a click on the recipient's
// row shows that person; the row read by no one says so.
TEST_F(EndToEndTest, TheTrackingPopoverOfASentRowTellsWhoReadTheLastMessage)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    clickSidebarTab(main, Tab::sent());
    run(300ms);
    const auto trackedCell = [&](qint64 reads) -> ThreadTableCellView * {
        for (int row = 0; row < table->numberOfRows(); ++row) {
            auto *cell = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, row));
            if (cell && cell->isVisible() && cell->thread() && cell->thread()->tracked()
                && cell->thread()->tracks() == reads && !cell->trackView()->isHidden())
                return cell;
        }
        return nullptr;
    };
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return trackedCell(3) && trackedCell(0);
    }));
    run(300ms);

    // Resting on the indicator of the row read three times.
    ThreadTableCellView *read = trackedCell(3);
    enter(read->trackView());
    run(400ms);
    ASSERT_TRUE(read->popover() && read->popover()->isShown());
    auto *tracks = dynamic_cast<TracksViewController *>(read->popover()->contentViewController());
    ASSERT_TRUE(tracks);
    EXPECT_EQ(tracks->headerLabel()->text(), QStringLiteral("Your last message has been read 3 times."));
    EXPECT_EQ(tracks->tableViewHeight(), 156);
    EXPECT_EQ(tracks->outlookDisclaimerHeight(), 0);
    KitTableView *rows = tracks->tableView();
    const auto rowCell = [&](int row) { return dynamic_cast<TrackTableCellView *>(rows->viewAt(0, row)); };
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        if (rows->numberOfRows() != 5)
            return false;
        for (int row = 0; row < 3; ++row) // the rows in view
            if (!rowCell(row) || !rowCell(row)->contact())
                return false;
        return true;
    }));
    QStringList shown;
    for (int row = 0; row < 3; ++row)
        shown << rowCell(row)->itemLabel()->fullText();
    EXPECT_EQ(shown, (QStringList { "read your message", "downloaded agenda.txt", "read your message" }));
    run(300ms);
    saveScreenshot(tracks->view()->window(), QStringLiteral("tracking-popover-read"));

    // A click on the recipient's row shows that person.
    std::vector<std::pair<QString, bool>> opened;
    const Disposable watching = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *selected = action.payload<StateStoreAction::ContactEmailSelected>())
            opened.emplace_back(selected->email, selected->force);
    });
    const QString recipient = read->thread()->messages.last().to.value(0);
    click(rows->viewport(), rows->rectOfRow(0).center());
    run(100ms);
    watching.dispose();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::pair(recipient, true));

    leave(tracks->view());
    leave(read->trackView());
    run(600ms);

    // The row read by no one.
    ThreadTableCellView *unread = trackedCell(0);
    ASSERT_TRUE(unread);
    enter(unread->trackView());
    run(400ms);
    ASSERT_TRUE(unread->popover() && unread->popover()->isShown());
    auto *none = dynamic_cast<TracksViewController *>(unread->popover()->contentViewController());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->headerLabel()->text(), QStringLiteral("No one's read your last email yet."));
    EXPECT_EQ(none->tableViewHeight(), 0);
    run(300ms);
    saveScreenshot(none->view()->window(), QStringLiteral("tracking-popover-unread"));
    leave(unread->trackView());
    run(600ms);
}

} // namespace
} // namespace orvanta::test
