// Tracks: a sent message's opens, clicks and downloads as the program's track
// store fetches them from the service and keeps them for next time.
#include "EndToEndFixture.h"

#include "Track/TrackStore.h"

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

} // namespace
} // namespace orvanta::test
