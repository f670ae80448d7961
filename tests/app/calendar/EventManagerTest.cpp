// The event manager over a real view, on virtual time: what a reload keeps,
// makes and retires, requests completed, cancelled, stale or outliving their
// manager, reloads waiting for a relayout, the conflict order, and loads of
// hostile size.
#include "GridFixtures.h"

#include "support/LogCapture.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

#include <algorithm>
#include <limits>

namespace orvanta::test {
namespace {

const QString managerLogCategory = QStringLiteral("orvanta.system");
// Logged at each attempt that finds the view in a relayout, so counting the matches counts the
// attempts.
const QString managerWaitingLine = QStringLiteral("Waiting for relayout to terminate before reloading data");

// Unlike the holder tests, these fill the data source and call reloadData themselves, since the
// moment of the reload and the order of the events are what is tested.
class EventManagerTest : public ::testing::Test {
protected:
    // Makes an event without loading it; the start is in minutes from the start of the day.
    SCKEventPointer event(const QString &title, int startMinute, double minutes)
    {
        return GridTestEvent::make(title, GridRig::at(startMinute), minutes);
    }
    // Lists the events in the order of the view's boxes. An event with two boxes appears twice.
    std::vector<SCKEventPointer> shown() const
    {
        std::vector<SCKEventPointer> events;
        for (SCKEventView *box : rig.view->eventViews())
            events.push_back(box->eventHolder()->representedObject());
        return events;
    }

    // Declared before the rig, so the rig is built on virtual time. The date is the day the rig
    // shows.
    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2024, 3, 4), QTime(8, 0), Qt::UTC));
    GridRig rig;
};

TEST_F(EventManagerTest, WithoutADataSourceAReloadDoesNothingInEitherMode)
{
    rig.manager.setDataSource(nullptr);
    for (const bool asynchronous : { false, true }) {
        rig.manager.setLoadsEventsAsynchronously(asynchronous);
        rig.manager.reloadData();
        EXPECT_TRUE(rig.manager.asynchronousEventRequests().empty());
        // Counts the changes of boxes that the manager made in the view; a reload without a source
        // must not make even an empty one.
        EXPECT_EQ(rig.view->batches, 0);
    }
}

TEST_F(EventManagerTest, AnEqualLoadChangesNothingAndAMovedStartGetsANewBox)
{
    const auto kept = event(QStringLiteral("Kept"), 60, 30);
    const auto moved = event(QStringLiteral("Moved"), 120, 30);
    rig.source.events = { kept, moved };
    rig.manager.reloadData();
    ASSERT_EQ(rig.source.asked.size(), 1u);
    EXPECT_EQ(rig.source.asked[0].first, GridRig::dayStart);
    EXPECT_EQ(rig.source.asked[0].second, GridRig::dayStart.addDays(1).addSecs(-1));
    EXPECT_EQ(rig.view->batches, 1);
    EXPECT_EQ(shown(), rig.source.events);
    // A reload gives a box its parent and its label text but no place or size.
    for (SCKEventView *box : rig.view->eventViews()) {
        EXPECT_EQ(box->parentWidget(), rig.view.get());
        EXPECT_EQ(box->geometry(), QRect(0, 0, 0, 0));
        EXPECT_EQ(box->innerLabel()->text(), box->eventHolder()->cachedTitle());
    }

    rig.manager.reloadData();
    // Still one: every event matched a holder, so the view was not touched.
    EXPECT_EQ(rig.view->batches, 1);

    SCKEventView *keptBox = rig.holderOf(kept)->owningView();
    const auto movedHolder = rig.holderOf(moved);
    // Moved behind the manager's back, with its holder not told.
    movedHolder->stopObservingRepresentedObjectChanges();
    moved->setScheduledDate(GridRig::at(600));
    rig.source.events = { moved, kept };
    rig.manager.reloadData();
    EXPECT_EQ(rig.view->batches, 2);
    // The same box, not merely an equal one: an unchanged event keeps its widget through a reload.
    EXPECT_EQ(rig.holderOf(kept)->owningView(), keptBox);
    ASSERT_TRUE(rig.holderOf(moved));
    EXPECT_NE(rig.holderOf(moved), movedHolder);
    EXPECT_EQ(rig.holderOf(moved)->cachedScheduleDate(), GridRig::at(600));
    // The source gave the moved event first, yet it comes last: holders that are kept hold their
    // place and new ones follow them.
    EXPECT_EQ(shown(), (std::vector<SCKEventPointer> { kept, moved }));
    // The retired holder is locked and ignores its event.
    EXPECT_TRUE(movedHolder->isLocked());
    // The test's own pointer keeps the retired holder alive, so it has to stay silent when its
    // event changes later.
    EXPECT_TRUE(movedHolder->shouldIgnoreChanges());
    // The box has left the view but still exists; it is destroyed by the deferred deletion sent
    // further down.
    EXPECT_EQ(movedHolder->owningView()->parentWidget(), nullptr);

    // Nothing, or only null events: every box goes.
    rig.source.events = { nullptr, nullptr };
    rig.manager.reloadData();
    EXPECT_TRUE(rig.view->eventViews().isEmpty());
    EXPECT_TRUE(rig.manager.managedEventHolders().empty());
    // No event loop runs here, so the deferred deletions are sent by hand before the view's
    // children are searched.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(rig.view->findChildren<SCKEventView *>().isEmpty());
}

TEST_F(EventManagerTest, AnEventGivenTwiceGetsTwoBoxesWhenNewAndKeepsOneWhenShown)
{
    const auto shownOnce = event(QStringLiteral("Shown"), 60, 30);
    rig.source.events = { shownOnce };
    rig.manager.reloadData();
    const auto twice = event(QStringLiteral("Twice"), 120, 30);
    // A repeat of an event already shown is dropped, while a new one gets a box each time it is
    // given: 1 + 2 = 3 boxes.
    rig.source.events = { shownOnce, shownOnce, twice, twice };
    rig.manager.reloadData();
    EXPECT_EQ(rig.holderCountOf(shownOnce), 1);
    EXPECT_EQ(rig.holderCountOf(twice), 2);
    EXPECT_EQ(rig.view->eventViews().size(), 3);

    // Given once again: the first of its holders stays, the second goes.
    const auto first = rig.manager.managedEventHolders()[1];
    rig.source.events = { shownOnce, twice };
    rig.manager.reloadData();
    EXPECT_EQ(rig.holderCountOf(twice), 1);
    EXPECT_EQ(rig.holderOf(twice), first);
}

TEST_F(EventManagerTest, OneEventAThousandTimesAndTenThousandInAWeek)
{
    const auto often = event(QStringLiteral("Often"), 60, 30);
    rig.source.events.assign(1000, often);
    rig.manager.reloadData();
    EXPECT_EQ(rig.holderCountOf(often), 1000);
    // A thousand holders for one event shrink to one when the source gives it once.
    rig.source.events = { often };
    rig.manager.reloadData();
    EXPECT_EQ(rig.holderCountOf(often), 1);
    EXPECT_EQ(rig.view->eventViews().size(), 1);

    rig.view->setEndDate(GridRig::dayStart.addDays(7));
    SCKEvents week;
    // Starts go in steps of 37 minutes, wrapped at the 10080 of a week. The two numbers have no
    // common factor, so all 10,000 starts differ. Lengths run from 15 to 134 minutes, which makes
    // many of them overlap.
    for (int i = 0; i < 10'000; ++i)
        week.push_back(event(QStringLiteral("Event %1").arg(i), (i * 37) % (7 * 1440), 15 + i % 120));
    rig.source.events = week;
    rig.manager.reloadData();
    const int batches = rig.view->batches;
    EXPECT_EQ(rig.view->eventViews().size(), 10'000);
    for (const auto &holder : rig.manager.managedEventHolders())
        ASSERT_TRUE(holder->owningView() && holder->owningView()->eventHolder() == holder);
    // The same 10,000 events again must all find their holders, so the number of batches stays as
    // it was.
    rig.manager.reloadData();
    EXPECT_EQ(rig.view->batches, batches);
    const auto some = rig.manager.managedEventHolders()[4321];
    std::vector<std::shared_ptr<SCKEventHolder>> conflicts;
    const qint64 position = rig.manager.positionInConflictForEventHolder(*some, &conflicts);
    // Guards the index below, since a holder without a position gets the largest qint64.
    ASSERT_LT(position, qint64(conflicts.size()));
    EXPECT_EQ(conflicts[std::size_t(position)], some);
}

// Follows one manager through three requests: the first is completed, the second cancelled by the
// third, and the third answered too late.
TEST_F(EventManagerTest, ARequestDeliversOnceAndNotAfterACancelOrForAnIntervalNoLongerShown)
{
    rig.manager.setLoadsEventsAsynchronously(true);
    rig.manager.reloadData();
    ASSERT_EQ(rig.source.requests.size(), 1u);
    const auto request = rig.source.requests[0];
    EXPECT_EQ(request->startDate(), GridRig::dayStart);
    EXPECT_EQ(request->endDate(), GridRig::dayStart.addDays(1).addSecs(-1));
    EXPECT_EQ(request->eventManager(), &rig.manager);
    EXPECT_EQ(rig.manager.asynchronousEventRequests().size(), 1u);
    // In this mode the source is handed a request and is not asked for events directly.
    EXPECT_TRUE(rig.source.asked.empty());

    const auto first = event(QStringLiteral("First"), 60, 30);
    // Delivery happens inside this call, so the box is there at once and the request has left the
    // manager's list.
    request->completeWithEvents({ first });
    EXPECT_TRUE(request->isCompleted());
    EXPECT_TRUE(rig.manager.asynchronousEventRequests().empty());
    EXPECT_EQ(shown(), (std::vector<SCKEventPointer> { first }));
    EXPECT_TRUE(request->description().endsWith(
        QStringLiteral("(Completed: 1, Canceled: 0, Start: 2024-03-04T00:00:00Z, End: 2024-03-04T23:59:59Z)")));
    // A second answer to a completed request is dropped.
    request->completeWithEvents({ event(QStringLiteral("Again"), 60, 30) });
    EXPECT_EQ(shown(), (std::vector<SCKEventPointer> { first }));

    // A newer reload cancels the pending one, which then delivers nothing.
    rig.manager.reloadData();
    rig.manager.reloadData();
    ASSERT_EQ(rig.source.requests.size(), 3u);
    EXPECT_TRUE(rig.source.requests[1]->isCanceled());
    EXPECT_EQ(rig.manager.asynchronousEventRequests(), (std::vector { rig.source.requests[2] }));
    rig.source.requests[1]->completeWithEvents({ event(QStringLiteral("Cancelled"), 60, 30) });
    EXPECT_EQ(shown(), (std::vector<SCKEventPointer> { first }));
    // Answering a cancelled request does not even mark it completed.
    EXPECT_FALSE(rig.source.requests[1]->isCompleted());

    // The view moved on a day before the answer came.
    rig.view->setStartDate(GridRig::dayStart.addDays(1));
    rig.view->setEndDate(GridRig::dayStart.addDays(2));
    {
        const ExpectLog skipped(managerLogCategory, QStringLiteral("Skipping request"));
        // The request was for 4 March and the view now shows 5 March, so the answer is logged and
        // dropped.
        rig.source.requests[2]->completeWithEvents({ event(QStringLiteral("Stale"), 60, 30) });
        EXPECT_EQ(skipped.matched(), 1);
    }
    // A dropped answer does not clear the view either: the box from the last delivery stays.
    EXPECT_EQ(shown(), (std::vector<SCKEventPointer> { first }));
    EXPECT_TRUE(rig.manager.asynchronousEventRequests().empty());

    // Equal: the same manager and dates; the hash follows.
    SCKEventRequest same(&rig.manager, request->startDate(), request->endDate());
    // The first request is completed and this one is not, so equality does not take the state into
    // account.
    EXPECT_TRUE(same.isEqual(*request));
    EXPECT_EQ(same.hash(), request->hash());
    EXPECT_FALSE(same.isEqual(SCKEventRequest(nullptr, request->startDate(), request->endDate())));
}

TEST_F(EventManagerTest, ARequestOutlivingItsManagerOrCancelledTwiceHarmsNothing)
{
    // Separate from the rig's manager, so that it can be destroyed in the middle of the test.
    auto manager = std::make_unique<SCKEventManager>();
    manager->setView(rig.view.get());
    manager->setDataSource(&rig.source);
    manager->setLoadsEventsAsynchronously(true);
    rig.view->setEventManager(manager.get());
    manager->reloadData();
    ASSERT_EQ(rig.source.requests.size(), 1u);
    const auto request = rig.source.requests[0];
    manager.reset();
    // The request does not keep its manager alive and sees null once it is gone.
    EXPECT_EQ(request->eventManager(), nullptr);
    request->completeWithEvents({ event(QStringLiteral("Late"), 60, 30) });
    // The request still counts as completed, though there was nobody to deliver to.
    EXPECT_TRUE(request->isCompleted());
    EXPECT_TRUE(rig.view->eventViews().isEmpty());
    request->cancel();
    request->cancel();
    // Cancelling after completion still sets the flag, and a second call changes nothing.
    EXPECT_TRUE(request->isCanceled());
}

TEST_F(EventManagerTest, AReloadDuringARelayoutWaitsInOneSecondStepsLoggingEachThenLoads)
{
    const auto waited = event(QStringLiteral("Waited"), 60, 30);
    rig.source.events = { waited };
    rig.view->beginRelayout();
    {
        const ExpectLog waiting(managerLogCategory, managerWaitingLine);
        // The first attempt is made at once and logs its line; the source is not asked while the
        // relayout lasts.
        rig.manager.reloadData();
        EXPECT_EQ(waiting.matched(), 1);
        EXPECT_TRUE(rig.source.asked.empty());
        // One millisecond short of the next attempt. The step after it completes the second, and
        // with it comes the second line.
        clock.advance(0.999);
        EXPECT_EQ(waiting.matched(), 1);
        clock.advance(0.001);
        EXPECT_EQ(waiting.matched(), 2);
        clock.advance(1.0);
        EXPECT_EQ(waiting.matched(), 3);
        EXPECT_TRUE(rig.source.asked.empty());
    }
    rig.view->endRelayout();
    // The attempt due after another second finds the relayout over and loads.
    clock.advance(1.0);
    EXPECT_EQ(rig.source.asked.size(), 1u);
    EXPECT_EQ(shown(), (std::vector<SCKEventPointer> { waited }));
    // No further attempt is left over after the load, so the source is not asked again.
    clock.advance(5.0);
    EXPECT_EQ(rig.source.asked.size(), 1u);

    // An asynchronous answer waits the same way, with its own events.
    rig.manager.setLoadsEventsAsynchronously(true);
    rig.manager.reloadData();
    const auto answer = event(QStringLiteral("Answer"), 90, 30);
    rig.view->beginRelayout();
    {
        const ExpectLog waiting(managerLogCategory, managerWaitingLine);
        // The request was made before the relayout began, so just the delivery has to wait. The
        // events given here are held until then.
        rig.source.requests.back()->completeWithEvents({ answer });
        EXPECT_EQ(waiting.matched(), 1);
        rig.view->endRelayout();
        clock.advance(1.0);
    }
    EXPECT_EQ(shown(), (std::vector<SCKEventPointer> { answer }));
}

TEST_F(EventManagerTest, ARetryFindsItsManagerOrViewGone)
{
    auto manager = std::make_unique<SCKEventManager>();
    manager->setView(rig.view.get());
    manager->setDataSource(&rig.source);
    rig.view->beginRelayout();
    {
        const ExpectLog waiting(managerLogCategory, managerWaitingLine);
        manager->reloadData();
        // Destroyed with an attempt still due. The relayout is ended as well, so only the missing
        // manager can keep the source from being asked.
        manager.reset();
        rig.view->endRelayout();
        clock.advance(2.0);
        EXPECT_EQ(waiting.matched(), 1);
    }
    EXPECT_TRUE(rig.source.asked.empty());

    rig.view->beginRelayout();
    {
        const ExpectLog waiting(managerLogCategory, managerWaitingLine);
        rig.manager.reloadData();
        // Here the view goes while its relayout is still open. The attempt that was due neither
        // logs again nor loads.
        rig.view.reset();
        clock.advance(2.0);
        EXPECT_EQ(waiting.matched(), 1);
    }
    EXPECT_TRUE(rig.source.asked.empty());
    EXPECT_EQ(rig.manager.view(), nullptr);
}

// The day holds "Early" 1:00-2:00, "Touching" 2:00-3:00, two twins 2:30-3:30, and an event of no
// length at 2:30.
TEST_F(EventManagerTest, TouchingIntervalsDoNotConflictAndEqualStartsAndTitlesKeepOneOrder)
{
    const auto early = event(QStringLiteral("Early"), 60, 60);
    const auto touching = event(QStringLiteral("Touching"), 120, 60);
    const auto twinA = event(QStringLiteral("Twin"), 150, 60);
    const auto twinB = event(QStringLiteral("Twin"), 150, 60);
    const auto notReady = event(QStringLiteral("Zero"), 150, 0);
    rig.source.events = { early, touching, twinB, twinA, notReady };
    rig.manager.reloadData();

    std::vector<std::shared_ptr<SCKEventHolder>> conflicts;
    EXPECT_EQ(rig.manager.positionInConflictForEventHolder(*rig.holderOf(early), &conflicts), 0);
    // "Touching" starts exactly where "Early" ends, so the list holds "Early" alone, at position
    // 0.
    EXPECT_EQ(conflicts, (std::vector { rig.holderOf(early) }));

    const auto order = [&] {
        std::vector<std::shared_ptr<SCKEventHolder>> list;
        rig.manager.positionInConflictForEventHolder(*rig.holderOf(touching), &list);
        return list;
    };
    const auto once = order();
    ASSERT_EQ(once.size(), 3u);
    EXPECT_EQ(once[0], rig.holderOf(touching));
    // The twins have the same start and title, yet asking again must not swap them, or their boxes
    // would change places between layouts.
    EXPECT_EQ(order(), once);
    const qint64 a = rig.manager.positionInConflictForEventHolder(*rig.holderOf(twinA));
    const qint64 b = rig.manager.positionInConflictForEventHolder(*rig.holderOf(twinB));
    // Which twin comes first is left open. They must take positions 1 and 2, behind "Touching",
    // which starts earlier.
    EXPECT_EQ(std::min(a, b), 1);
    EXPECT_EQ(std::max(a, b), 2);
    EXPECT_EQ(rig.manager.positionInConflictForEventHolder(*rig.holderOf(twinA)), a);

    // A holder that is not ready stands nowhere, not even in its own list;
    // without an end, its list holds the ready ones running at its start.
    EXPECT_EQ(rig.manager.positionInConflictForEventHolder(*rig.holderOf(notReady), &conflicts),
        std::numeric_limits<qint64>::max());
    // "Touching" and the twins are running at 2:30. The list held "Early" from before, so three
    // also shows that it is replaced and not added to.
    EXPECT_EQ(conflicts.size(), 3u);
    EXPECT_EQ(std::find(conflicts.begin(), conflicts.end(), rig.holderOf(notReady)), conflicts.end());

    // Titles order equal starts.
    const auto alpha = event(QStringLiteral("Alpha"), 600, 30);
    const auto beta = event(QStringLiteral("Beta"), 600, 30);
    // Given in the wrong order, so position 0 for "Alpha" can only come from its title.
    rig.source.events = { beta, alpha };
    rig.manager.reloadData();
    EXPECT_EQ(rig.manager.positionInConflictForEventHolder(*rig.holderOf(alpha)), 0);
    EXPECT_EQ(rig.manager.positionInConflictForEventHolder(*rig.holderOf(beta)), 1);
}

TEST_F(EventManagerTest, ResetForgetsHoldersButLeavesBoxesAndStopObservingSilencesHolders)
{
    const auto silenced = event(QStringLiteral("Silenced"), 60, 30);
    rig.source.events = { silenced };
    rig.manager.reloadData();
    const auto holder = rig.holderOf(silenced);
    // The holder stays with the manager and keeps its box, but no longer follows the event: 30
    // remains although the event says 90.
    rig.manager.stopObservingEvent(silenced);
    silenced->setDuration(90);
    EXPECT_EQ(holder->cachedDuration(), 30);

    rig.manager.setLoadsEventsAsynchronously(true);
    rig.manager.reloadData();
    const auto pending = rig.source.requests.back();
    rig.manager.reset();
    EXPECT_TRUE(rig.manager.managedEventHolders().empty());
    EXPECT_TRUE(rig.manager.asynchronousEventRequests().empty());
    // Unlike a newer reload, which cancels the request before it, a reset only forgets it.
    EXPECT_FALSE(pending->isCanceled());
    // The holders are gone from the manager, but the view is not told and keeps its box.
    EXPECT_EQ(rig.view->eventViews().size(), 1);
}

} // namespace
} // namespace orvanta::test
