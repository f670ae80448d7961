// What the state bus tells the reading pane: the selection stream's
// debounce, tabs, selections, drafts selected, popped out and back, the
// sidebar, the inline editor's height and signing out.
#include "compose/ComposeDraftView.h"
#include "controls/Button.h"
#include "controls/ElidedLabel.h"
#include "reading/ComposeDraftTableCellView.h"
#include "state/StateStore.h"

#include "User/Session/UserStore.h"

#include "app/reading/ReadingPaneRoad.h"
#include "support/QueueWait.h"

#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <limits>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

class PaneEventsTest : public ReadingPaneRoadTest {
protected:
    // Emits on the state bus and lets the pane's delivery run: it comes
    // inline only while nothing else waits for the main thread.
    static void emitState(const StateStoreAction &action)
    {
        StateStore::sharedInstance().emit(action);
        QCoreApplication::processEvents();
    }
    // Steps the virtual clock as the main loop runs, a little at a time.
    void step(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 2ms) {
            QCoreApplication::processEvents();
            clock.advance(2ms);
        }
        QCoreApplication::processEvents();
    }
    // The drafts written to the service since the count given.
    qsizetype draftWritesSince(qsizetype before) { return draftWrites() - before; }
    // A draft the service has, as read from it: the inline cell saves it as
    // often as it is let go.
    std::shared_ptr<Draft> serviceDraft(int which)
    {
        const auto &drafts = state->users.at(QStringLiteral("demo-user")).drafts;
        auto at = drafts.begin();
        std::advance(at, which);
        auto draft = std::make_shared<Draft>(at->second);
        draft->threadId.reset();
        draft->accountId = QStringLiteral("google");
        return draft;
    }
    // Shows the thread with a reply being written in its inline row.
    std::shared_ptr<Draft> replyingIn(const Thread &thread)
    {
        pane->showMessages(loaded(thread), thread);
        auto reply = serviceDraft(0);
        pane->draftMessage = reply;
        table()->reloadData();
        run(100ms);
        return reply;
    }
    // The draft the inline cell holds, if any.
    std::shared_ptr<Draft> inlineDraft()
    {
        ComposeDraftTableCellView *cell = pane->composeDraftTableCellView;
        return cell && cell->composeDraftView() ? cell->composeDraftView()->draft() : nullptr;
    }
};

TEST_F(PaneEventsTest, ABurstOfSelectionsConfiguresOnceWithTheLastAfterThePause)
{
    std::vector<Thread> threads;
    for (int i = 0; i < 10; ++i)
        threads.push_back(roadThread(QStringLiteral("burst%1").arg(i), { true }));
    Instant last {};
    for (const Thread &thread : threads) {
        emitState(StateStoreAction::ThreadSelected { thread, nullptr });
        last = TimeSource::instance().now();
        step(10ms);
    }
    step(100ms);
    ASSERT_EQ(road()->configured.size(), 1u);
    EXPECT_EQ(road()->configured.front().threadId, threads.back().id);
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(road()->configured.front().at - last);
    EXPECT_GE(after.count(), 50);
    EXPECT_LE(after.count(), 54);

    // The same thread twice, 0.1 s apart, and a thread of the contacts
    // screen: each is handed on.
    road()->configured.clear();
    emitState(StateStoreAction::ThreadSelected { threads[0], nullptr });
    step(100ms);
    emitState(StateStoreAction::ThreadSelected { threads[0], nullptr });
    step(100ms);
    emitState(StateStoreAction::InteractionSelected { threads[1] });
    step(100ms);
    ASSERT_EQ(road()->configured.size(), 3u);
    EXPECT_EQ(road()->configured[0].threadId, threads[0].id);
    EXPECT_EQ(road()->configured[1].threadId, threads[0].id);
    EXPECT_EQ(road()->configured[2].threadId, threads[1].id);
}

TEST_F(PaneEventsTest, ATabChangeKeepsAThreadOfItsMailboxAndEmptiesThePaneOtherwise)
{
    const std::shared_ptr<Account> google = UserStore::sharedInstance().currentUser()->accountForId("google");
    ASSERT_TRUE(google);
    const Thread thread = roadThread(QStringLiteral("tabbed"), { true, false });

    // The thread's own mailbox: it stays, but the reply leaves its row,
    // kept, not deleted.
    const std::shared_ptr<Draft> reply = replyingIn(thread);
    ASSERT_EQ(inlineDraft(), reply);
    const qsizetype writes = draftWrites();
    road()->inboxZeroCalls.clear();
    emitState(StateStoreAction::TabSelected { Tab::inbox(google, 0) });
    EXPECT_TRUE(road()->inboxZeroCalls.empty());
    ASSERT_TRUE(pane->thread());
    EXPECT_FALSE(pane->draftMessage);
    EXPECT_FALSE(inlineDraft());
    EXPECT_EQ(pane->selectedTab, Tab::inbox(google, 0));
    EXPECT_TRUE(waitFor([&] {
        run(50ms);
        return draftWritesSince(writes) == 1;
    }));

    // Another mailbox, even with a draft shown, and a tab without one: the
    // pane empties.
    for (const Tab &tab : { Tab::allInboxes(0), Tab::drafts(0), Tab::archive() }) {
        SCOPED_TRACE(tab.identifier().toStdString());
        replyingIn(thread);
        road()->inboxZeroCalls.clear();
        emitState(StateStoreAction::TabSelected { tab });
        EXPECT_EQ(road()->inboxZeroCalls, std::vector<bool> { false });
        EXPECT_FALSE(pane->thread());
        EXPECT_FALSE(pane->draftMessage);
        EXPECT_EQ(table()->numberOfRows(), 0);
    }
    // Nothing shown: any tab empties it again.
    road()->inboxZeroCalls.clear();
    emitState(StateStoreAction::TabSelected { Tab::inbox(google, 0) });
    EXPECT_EQ(road()->inboxZeroCalls, std::vector<bool> { false });
}

TEST_F(PaneEventsTest, AnEmptySelectionEmptiesThePaneUnlessADraftIsOpen)
{
    const Thread thread = roadThread(QStringLiteral("selection"), { true });
    struct Case {
        const char *name;
        bool draft;
        bool empty;
        bool emptied;
    };
    for (const Case &c : std::vector<Case> {
             { "nothing selected, a draft open", true, true, false },
             { "nothing selected", false, true, true },
             { "threads selected", false, false, false },
             { "threads selected, a draft open", true, false, false },
         }) {
        SCOPED_TRACE(c.name);
        pane->draftMessage.reset();
        pane->configureWithIsInboxZero(false);
        if (c.draft)
            replyingIn(thread);
        else
            pane->showMessages(loaded(thread), thread);
        ASSERT_TRUE(pane->thread());
        const int rows = table()->numberOfRows();
        emitState(
            StateStoreAction::ThreadsSelected { c.empty ? std::vector<Thread>() : std::vector { thread, thread } });
        EXPECT_EQ(!pane->thread(), c.emptied);
        EXPECT_EQ(table()->numberOfRows(), c.emptied ? 0 : rows);
    }
}

TEST_F(PaneEventsTest, DraftsSelectedPoppedOutAndBackFromTheirWindow)
{
    // Selecting the draft shown does nothing, not even a reload.
    auto shown = serviceDraft(1);
    emitState(StateStoreAction::DraftSelected { shown });
    ASSERT_EQ(pane->draftMessage, shown);
    road()->clearRowCounts();
    auto sameId = serviceDraft(1);
    emitState(StateStoreAction::DraftSelected { sameId });
    EXPECT_EQ(pane->draftMessage, shown);
    EXPECT_TRUE(road()->heightQueries.empty());
    // Another draft takes its place.
    auto other = serviceDraft(2);
    emitState(StateStoreAction::DraftSelected { other });
    EXPECT_EQ(pane->draftMessage, other);

    // Popping out another draft changes nothing; the one shown, while the
    // drafts tab is selected, leaves the pane blank.
    emitState(StateStoreAction::TabSelected { Tab::drafts(0) });
    emitState(StateStoreAction::DraftSelected { other });
    pane->subjectLabel()->setFullText(QStringLiteral("Left over"));
    emitState(StateStoreAction::DraftPoppedOut { shown });
    EXPECT_EQ(pane->draftMessage, other);
    auto *field = new QLineEdit(host.get());
    field->show();
    field->setFocus();
    ASSERT_EQ(pane->view()->window()->focusWidget(), field);
    emitState(StateStoreAction::DraftPoppedOut { other });
    EXPECT_FALSE(pane->draftMessage);
    EXPECT_FALSE(pane->thread());
    EXPECT_TRUE(pane->messages.empty());
    EXPECT_EQ(table()->numberOfRows(), 0);
    EXPECT_TRUE(pane->subjectLabel()->fullText().isEmpty());
    EXPECT_FALSE(pane->view()->window()->focusWidget());

    // Back from its window: a new message while no thread shows returns to
    // the inline row; a reply to another thread only hides the text.
    pane->noSelectionLabel()->show();
    emitState(StateStoreAction::DraftWindowClosed { other });
    EXPECT_EQ(pane->draftMessage, other);
    EXPECT_EQ(table()->numberOfRows(), 1);
    EXPECT_TRUE(pane->noSelectionLabel()->isHidden());
    pane->draftMessage.reset();
    pane->noSelectionLabel()->show();
    auto elsewhere = serviceDraft(3);
    elsewhere->threadId = QStringLiteral("another-thread");
    emitState(StateStoreAction::DraftWindowClosed { elsewhere });
    EXPECT_FALSE(pane->draftMessage);
    EXPECT_TRUE(pane->noSelectionLabel()->isHidden());

    // A new draft from the sidebar opens to its own recipients.
    auto composed = serviceDraft(4);
    emitState(StateStoreAction::ComposeNewDraft { composed });
    ASSERT_TRUE(pane->draftMessage);
    EXPECT_NE(pane->draftMessage, composed);
    EXPECT_EQ(pane->draftMessage->to, composed->to);
}

TEST_F(PaneEventsTest, TheContactButtonShowsExactlyWhileTheSidebarIsCollapsed)
{
    for (const auto &[collapsed, animated] : { std::pair { true, false }, std::pair { false, false },
             std::pair { true, true }, std::pair { false, true } }) {
        emitState(StateStoreAction::RightSideBarCollapsed { collapsed, animated });
        EXPECT_EQ(pane->contactButton()->isVisible(), collapsed) << collapsed << animated;
    }
}

TEST_F(PaneEventsTest, TheInlineEditorsHeightSizesItsRowWithinItsBounds)
{
    auto reply = readingPaneDraft(QStringLiteral("reply"));
    reply->threadId = QStringLiteral("replied-thread");
    auto fresh = readingPaneDraft(QStringLiteral("new"));
    auto other = readingPaneDraft(QStringLiteral("other"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A new message is held to its window's frame less 200.
    const double window = pane->view()->window()->frameGeometry().height();
    ASSERT_LT(window - 200, 880);
    struct Case {
        const char *name;
        std::shared_ptr<Draft> shown;
        std::shared_ptr<Draft> reported;
        double height;
        std::optional<double> kept;
        bool told;
    };
    for (const Case &c : std::vector<Case> {
             { "small", reply, reply, 100, 100 + 180, true },
             { "below the least", reply, reply, 20, ThreadDetailViewController::minimumDraftHeight, true },
             { "at the default", reply, reply, 300, 480, false },
             { "a tall reply", reply, reply, 700, 880, true },
             { "a tall new message", fresh, fresh, 700, window - 200, true },
             { "another draft", reply, other, 500, std::nullopt, true },
             { "another draft at the default", reply, other, 300, std::nullopt, false },
             { "negative", reply, reply, -500, ThreadDetailViewController::minimumDraftHeight, true },
             { "huge reply", reply, reply, 1e12, ThreadDetailViewController::maxContentHeight + 180, true },
             { "huge new message", fresh, fresh, 1e12, window - 200, true },
         }) {
        SCOPED_TRACE(c.name);
        pane->messages.clear();
        pane->draftMessage = c.shown;
        pane->draftHeight = 123;
        table()->reloadData();
        road()->clearRowCounts();
        emitState(StateStoreAction::DraftHeightChanged { c.reported, c.height });
        EXPECT_EQ(pane->draftHeight, c.kept);
        EXPECT_EQ(road()->heightQueries.count(0) != 0, c.told);
    }
    // Not a number: nothing changes.
    pane->draftMessage = reply;
    pane->draftHeight = 600;
    road()->clearRowCounts();
    emitState(StateStoreAction::DraftHeightChanged { reply, nan });
    EXPECT_EQ(pane->draftHeight, 600);
    EXPECT_TRUE(road()->heightQueries.empty());
}

TEST_F(PaneEventsTest, SigningOutEmptiesThePaneAndSavesNoDraft)
{
    const Thread thread = roadThread(QStringLiteral("signing"), { true, false });
    const std::shared_ptr<Draft> reply = replyingIn(thread);
    ASSERT_EQ(inlineDraft(), reply);
    auto events = std::make_shared<DraftEvents>();
    const Disposable recording = recordDrafts(events);
    const qsizetype writes = draftWrites();
    emitState(StateStoreAction::plain<StateStoreAction::Kind::logout>());
    EXPECT_FALSE(pane->draftMessage);
    EXPECT_FALSE(inlineDraft());
    EXPECT_FALSE(pane->thread());
    EXPECT_EQ(table()->numberOfRows(), 0);
    run(600ms);
    EXPECT_TRUE(pane->noSelectionLabel()->isVisible());
    // The next user's first selection has nothing of it to save.
    const Thread next = roadThread(QStringLiteral("next"), { true });
    storedMessages(next);
    pane->configure(next);
    run(400ms);
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_EQ(draftWritesSince(writes), 0);
    std::lock_guard lock(events->mutex);
    EXPECT_FALSE(events->ids.contains(reply->id));
}

} // namespace
} // namespace orvanta::test
