// Event holders over a real view and manager: when a holder is ready and what
// its relative values are, how each change of its event reaches the grid,
// what a lock records and replays, and what ignored changes do not do.
#include "GridFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta::test {
namespace {

// Tests hand events to the rig's data source, let the manager reload, and ask the rig for the
// holder made for an event. After that they change the event itself and watch what the holder
// passes to the view.
class EventHolderTest : public ::testing::Test {
protected:
    // Adds to the events already in the source and reloads them all, so repeated calls build up a
    // day. Each call asks the data source once, which the tests counting those requests rely on.
    std::shared_ptr<GridTestEvent> load(const QString &title, QDateTime start, double minutes)
    {
        auto event = GridTestEvent::make(title, std::move(start), minutes);
        rig.source.events.push_back(event);
        rig.manager.reloadData();
        return event;
    }
    // Takes the number of placements noted before a change and gives the boxes placed since. They
    // are sorted by address because order is not compared. A box placed twice is listed twice, so
    // an equal list also means one placement each.
    std::vector<SCKEventView *> placedSince(std::size_t from) const
    {
        std::vector<SCKEventView *> boxes;
        for (std::size_t i = from; i < rig.view->placements.size(); ++i)
            boxes.push_back(rig.view->placements[i].box);
        std::sort(boxes.begin(), boxes.end());
        return boxes;
    }
    static std::vector<SCKEventView *> sorted(std::vector<SCKEventView *> boxes)
    {
        std::sort(boxes.begin(), boxes.end());
        return boxes;
    }

    GridRig rig;
};

TEST_F(EventHolderTest, ReadyOnlyWhenItStartsInsideTheIntervalWithAPositiveLength)
{
    struct Case {
        const char *name;
        // Counted from the start of the day, and may be negative or beyond 1440.
        int startMinute;
        double minutes;
        bool ready;
        double start, end;
    };
    const double notFound = SCKRelativeTimeLocationNotFound;
    // Positions are fractions of the 1440 minute day. A start at 18:00 is 1080 / 1440 = 0.75, and
    // an end past midnight is cut to 1. A start at minute 1440 still counts as inside, one minute
    // later does not. A bad start loses both values, a bad length only the end. 0.9 minutes is cut
    // to 0 and so is no length.
    const Case cases[] = {
        { "inside", 6 * 60, 360, true, 0.25, 0.5 },
        { "at the very start", 0, 1440, true, 0, 1 },
        { "running past the end", 18 * 60, 24 * 60, true, 0.75, 1 },
        { "starting at the end", 24 * 60, 60, true, 1, 1 },
        { "before the start", -30, 120, false, notFound, notFound },
        { "after the end", 24 * 60 + 1, 60, false, notFound, notFound },
        { "no length", 60, 0, false, 60 / 1440.0, notFound },
        { "a negative length", 60, -30, false, 60 / 1440.0, notFound },
        { "not a number", 60, std::nan(""), false, 60 / 1440.0, notFound },
        { "a fraction of a minute", 60, 0.9, false, 60 / 1440.0, notFound },
        { "10^12 minutes", 60, 1e12, true, 60 / 1440.0, 1 },
        { "minus infinity", 60, -std::numeric_limits<double>::infinity(), false, 60 / 1440.0, notFound },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps a single event in each pass; the reload then drops the one from the pass before.
        rig.source.events.clear();
        const auto event = load(QStringLiteral("Event"), GridRig::at(c.startMinute), c.minutes);
        const auto holder = rig.holderOf(event);
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->isReady(), c.ready);
        EXPECT_EQ(holder->cachedRelativeStart(), c.start);
        EXPECT_EQ(holder->cachedRelativeEnd(), c.end);
        // The length is 0 unless the holder is ready. It is also 0 for the ready event that starts
        // at the very end, where both positions are 1.
        EXPECT_EQ(holder->cachedRelativeLength(), c.ready ? c.end - c.start : 0);
        // Box and holder must point at each other, because the view reaches events through its
        // boxes and the holder reaches the grid through its box.
        EXPECT_EQ(holder->owningView()->eventHolder(), holder);
        EXPECT_EQ(holder->rootView(), rig.view.get());
        EXPECT_EQ(holder->eventManager(), &rig.manager);
    }
}

TEST_F(EventHolderTest, DurationsAreKeptAsWholeMinutesWithinTheirBounds)
{
    struct Case {
        double minutes;
        qint64 kept;
    };
    // Fractions are cut towards zero, so -90.9 gives -90 and not -91. Not a number becomes 0, and
    // anything beyond a thousand million minutes either way, infinity included, stops at that
    // bound.
    const Case cases[] = { { 90.9, 90 }, { -90.9, -90 }, { std::nan(""), 0 }, { 1e12, 1'000'000'000 },
        { -1e12, -1'000'000'000 }, { std::numeric_limits<double>::infinity(), 1'000'000'000 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(SCKEventHolder::cachedDurationFor(c.minutes), c.kept);
    }
}

TEST_F(EventHolderTest, ALengthChangeRelaysOutTheBoxesItOverlappedBeforeAndAfter)
{
    const auto changed = load(QStringLiteral("Changed"), GridRig::at(60), 60);
    const auto before = load(QStringLiteral("Before"), GridRig::at(90), 60);
    const auto after = load(QStringLiteral("After"), GridRig::at(180), 60);
    const auto apart = load(QStringLiteral("Apart"), GridRig::at(600), 60);
    const auto holder = rig.holderOf(changed);

    // 1:00-2:00 overlapped "Before"; 1:00-4:00 overlaps "Before" and "After".
    const std::size_t from = rig.view->placements.size();
    // No reload is asked for here: the event announces the change and its holder does the rest.
    changed->setDuration(180);
    EXPECT_EQ(holder->cachedDuration(), 180);
    // Start at minute 60 plus 180 minutes ends at minute 240.
    EXPECT_EQ(holder->cachedRelativeEnd(), 240 / 1440.0);
    // Three boxes, each placed once. "Apart" at 10:00 must not be among them.
    EXPECT_EQ(placedSince(from),
        sorted({ rig.holderOf(changed)->owningView(), rig.holderOf(before)->owningView(),
            rig.holderOf(after)->owningView() }));
    EXPECT_TRUE(rig.view->placements.back().animated);

    // Shorter again: "After" overlapped before the change and is placed too.
    const std::size_t next = rig.view->placements.size();
    // The event now runs 1:00-1:30 and only touches "Before", which starts at 1:30. Both
    // neighbours are therefore placed just because they overlapped the old length.
    changed->setDuration(30);
    EXPECT_EQ(placedSince(next),
        sorted({ rig.holderOf(changed)->owningView(), rig.holderOf(before)->owningView(),
            rig.holderOf(after)->owningView() }));
    const auto previous = holder->previousConflicts();
    // The list taken before the change includes the holder itself beside its two neighbours.
    EXPECT_EQ(previous.size(), 3u);
    EXPECT_EQ(std::find(previous.begin(), previous.end(), rig.holderOf(apart)), previous.end());
}

TEST_F(EventHolderTest, WhileLockedChangesWaitForUnlockAndReplayByKeyNameDescending)
{
    // 1:00-3:00 overlaps "Before" (2:30-3:30); shortened to 1:00-1:30 it
    // overlaps "After" (1:15-2:15) instead.
    const auto changed = load(QStringLiteral("Changed"), GridRig::at(60), 120);
    const auto before = load(QStringLiteral("Before"), GridRig::at(150), 60);
    const auto after = load(QStringLiteral("After"), GridRig::at(75), 60);
    const auto apart = load(QStringLiteral("Apart"), GridRig::at(600), 60);
    const auto holder = rig.holderOf(changed);
    auto user = std::make_shared<GridTestUser>(QColor(Qt::red));

    holder->lock();
    // Locks are not counted: the second call adds nothing, and the one unlock below is enough.
    holder->lock();
    const std::size_t from = rig.view->placements.size();
    changed->setDuration(90);
    changed->setTitle(QStringLiteral("Renamed"));
    changed->setUser(user);
    changed->setDuration(30);
    // Two lengths, a title and a user. Changes of the same key are kept apart, not merged into the
    // last.
    EXPECT_EQ(holder->recordedChangeCount(), 4u);
    // The event already has its new values, but the holder, its label and the grid stay as they
    // were when the lock began.
    EXPECT_EQ(holder->cachedDuration(), 120);
    EXPECT_EQ(holder->cachedTitle(), "Changed");
    EXPECT_EQ(holder->owningView()->innerLabel()->text(), "Changed");
    EXPECT_EQ(rig.view->placements.size(), from);

    // One unlock ends both locks. The title is applied before the lengths,
    // the lengths in their order (the last one stays), and the boxes the event
    // overlapped before the change are placed beside those it overlaps now.
    std::vector<QString> titlesWhenPlaced;
    // Notes the title the holder has at each placement. In descending order of key names the title
    // comes ahead of the duration, so the first placement must already see "Renamed".
    rig.view->onPlace = [&](SCKEventView *) { titlesWhenPlaced.push_back(holder->cachedTitle()); };
    holder->unlock();
    EXPECT_FALSE(holder->isLocked());
    EXPECT_EQ(holder->recordedChangeCount(), 0u);
    // 90 was replayed first and 30 after it, so 30 remains and the end is at minute 60 + 30 = 90.
    EXPECT_EQ(holder->cachedDuration(), 30);
    EXPECT_EQ(holder->cachedRelativeEnd(), 90 / 1440.0);
    EXPECT_EQ(holder->cachedTitle(), "Renamed");
    EXPECT_EQ(holder->cachedUser(), user);
    EXPECT_EQ(holder->cachedUserLabelColor(), QColor(Qt::red));
    EXPECT_EQ(holder->owningView()->innerLabel()->text(), "Renamed");
    // Guards front() below, and shows that the unlock placed something.
    ASSERT_FALSE(titlesWhenPlaced.empty());
    EXPECT_EQ(titlesWhenPlaced.front(), "Renamed");
    const auto placed = placedSince(from);
    // Asks only whether a box was placed. Two lengths are replayed, and how often each box is
    // placed meanwhile is left open.
    const auto wasPlaced = [&](const SCKEventPointer &event) {
        return std::find(placed.begin(), placed.end(), rig.holderOf(event)->owningView()) != placed.end();
    };
    EXPECT_TRUE(wasPlaced(changed));
    // With 90 minutes the event would end at 2:30, just where "Before" starts, and with 30 at
    // 1:30. Neither replayed length overlaps it, so it is placed for the overlap at the time of
    // the lock.
    EXPECT_TRUE(wasPlaced(before));
    EXPECT_TRUE(wasPlaced(after));
    EXPECT_FALSE(wasPlaced(apart));
}

TEST_F(EventHolderTest, IgnoredChangesAreNeitherAppliedNorRecorded)
{
    const auto changed = load(QStringLiteral("Changed"), GridRig::at(60), 60);
    const auto holder = rig.holderOf(changed);
    // The second pass shows that ignoring wins over a lock: changes are then not even kept for
    // later.
    for (const bool locked : { false, true }) {
        SCOPED_TRACE(locked);
        holder->stopObservingRepresentedObjectChanges();
        if (locked)
            holder->lock();
        const std::size_t from = rig.view->placements.size();
        // The two passes use different lengths, so the second one is a real change of the event
        // too.
        changed->setDuration(locked ? 300 : 200);
        changed->setTitle(QStringLiteral("Ignored"));
        changed->setScheduledDate(GridRig::at(3 * 24 * 60));
        EXPECT_EQ(holder->recordedChangeCount(), 0u);
        EXPECT_TRUE(holder->previousConflicts().empty());
        // In the first pass nothing is locked, and the unlock has nothing to replay.
        holder->unlock();
        holder->resumeObservingRepresentedObjectChanges();
        // Observing again does not catch up: the holder keeps the old values although the event
        // has new ones.
        EXPECT_EQ(holder->cachedDuration(), 60);
        EXPECT_EQ(holder->cachedTitle(), "Changed");
        EXPECT_EQ(holder->cachedScheduleDate(), GridRig::at(60));
        EXPECT_EQ(rig.view->placements.size(), from);
        // The moved start went out of the interval but the manager was not asked.
        EXPECT_EQ(rig.source.asked.size(), 1u);
    }
}

TEST_F(EventHolderTest, AStartMovedOutOfTheIntervalReloadsAndOneInsideRelaysOut)
{
    const auto moved = load(QStringLiteral("Moved"), GridRig::at(60), 60);
    const auto holder = rig.holderOf(moved);
    ASSERT_EQ(rig.source.asked.size(), 1u);

    const std::size_t from = rig.view->placements.size();
    // 2:00 is still inside the day, so the holder updates its own values and the source is not
    // asked again.
    moved->setScheduledDate(GridRig::at(120));
    EXPECT_EQ(rig.source.asked.size(), 1u);
    EXPECT_EQ(holder->cachedRelativeStart(), 120 / 1440.0);
    EXPECT_EQ(placedSince(from), std::vector<SCKEventView *> { holder->owningView() });

    // Out of the day: the data source no longer gives it, and its box goes.
    rig.source.events.clear();
    // Minute 1500 is 1:00 on the next day. The reload runs inside this call, so the source had to
    // be emptied before it.
    moved->setScheduledDate(GridRig::at(25 * 60));
    ASSERT_EQ(rig.source.asked.size(), 2u);
    EXPECT_EQ(rig.source.asked[1].first, GridRig::dayStart);
    // The view ends at the next midnight, and the manager asks up to one second before it.
    EXPECT_EQ(rig.source.asked[1].second, GridRig::dayStart.addDays(1).addSecs(-1));
    EXPECT_TRUE(rig.manager.managedEventHolders().empty());
    EXPECT_TRUE(rig.view->eventViews().isEmpty());
    // Retired: later changes of the event do nothing.
    EXPECT_TRUE(holder->shouldIgnoreChanges());
    moved->setScheduledDate(GridRig::at(-60));
    EXPECT_EQ(rig.source.asked.size(), 2u);
    // Retired boxes are destroyed through Qt's deferred deletion. No event loop runs here, so
    // those events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // An invalid start is no start: the box stays, not ready.
    const auto undated = load(QStringLiteral("Undated"), GridRig::at(60), 60);
    undated->setScheduledDate(QDateTime());
    // The third request came from load() two lines up; the invalid date added none.
    EXPECT_EQ(rig.source.asked.size(), 3u);
    EXPECT_FALSE(rig.holderOf(undated)->isReady());
}

TEST_F(EventHolderTest, TheSameUserRedrawsNothingAndAnotherWithTheSameColourRedraws)
{
    auto blue = std::make_shared<GridTestUser>(QColor(Qt::blue));
    auto event = GridTestEvent::make(QStringLiteral("Owned"), GridRig::at(60), 60, blue);
    rig.source.events = { event };
    rig.manager.reloadData();
    const auto holder = rig.holderOf(event);
    EXPECT_EQ(holder->cachedUser(), blue);
    EXPECT_EQ(holder->cachedUserLabelColor(), QColor(Qt::blue));
    SCKEventView *box = holder->owningView();
    // A reload leaves boxes without a size, and Qt sends no paint events to an empty widget.
    box->resize(40, 40);
    rig.view->show();
    // Gets the first painting over with before the counter is installed.
    QCoreApplication::processEvents();

    int paints = 0;
    // Counts paint events on their way to the box and returns false, so the box still gets them.
    struct Counter : QObject {
        int *paints;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                ++*paints;
            return false;
        }
    } counter;
    counter.paints = &paints;
    box->installEventFilter(&counter);

    event->setUser(blue);
    // A redraw is only posted by the change, so a count read before events are processed would be
    // 0 in any case.
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 0);
    // Equal colour but another object: users are told apart by identity, not by colour.
    auto alsoBlue = std::make_shared<GridTestUser>(QColor(Qt::blue));
    event->setUser(alsoBlue);
    QCoreApplication::processEvents();
    EXPECT_GE(paints, 1);
    EXPECT_EQ(holder->cachedUser(), alsoBlue);
    // No user: no colour.
    event->setUser(nullptr);
    EXPECT_EQ(holder->cachedUser(), nullptr);
    EXPECT_FALSE(holder->cachedUserLabelColor().isValid());
}

TEST_F(EventHolderTest, LongAndRightToLeftTitlesShowAsPlainText)
{
    const QString long_(100'000, QChar('x'));
    // The tags are part of the title. QLabel by default guesses whether a text is rich text, so
    // the plain format checked below is what keeps them visible as typed.
    const QString rightToLeft = QStringLiteral("اجتماع الفريق <b>الأسبوعي</b>");
    const auto event = load(long_, GridRig::at(60), 60);
    const auto holder = rig.holderOf(event);
    EXPECT_EQ(holder->owningView()->innerLabel()->text(), long_);
    event->setTitle(rightToLeft);
    EXPECT_EQ(holder->cachedTitle(), rightToLeft);
    EXPECT_EQ(holder->owningView()->innerLabel()->text(), rightToLeft);
    EXPECT_EQ(holder->owningView()->innerLabel()->textFormat(), Qt::PlainText);
}

TEST_F(EventHolderTest, AnObserverRemovedDuringANotificationIsNotCalledAfter)
{
    auto event = GridTestEvent::make(QStringLiteral("Watched"), GridRig::at(60), 60);
    std::vector<int> calls;
    // Declared ahead of the first observer, which refers to it but needs its value only when it is
    // called.
    SCKEvent::ObserverId second = 0;
    event->addObserver([&](const SCKEventChange &change) {
        calls.push_back(change.prior ? 10 : 1);
        // Runs in both rounds, so the second time it removes an observer that is already gone.
        event->removeObserver(second);
    });
    second = event->addObserver([&](const SCKEventChange &) { calls.push_back(2); });
    std::vector<SCKEventChange> seen;
    event->addObserver([&](const SCKEventChange &change) {
        calls.push_back(3);
        seen.push_back(change);
    });
    event->setDuration(45);
    // Round one, before the change, gives 10 and 3; round two gives 1 and 3. There is no 2,
    // although that observer was registered when round one began.
    EXPECT_EQ(calls, (std::vector<int> { 10, 3, 1, 3 }));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].event, event.get());
    EXPECT_EQ(seen[0].key, SCKEventKey::duration);
    // The announcement before the change carries no value, only the event and the key.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(seen[0].newValue));
    EXPECT_FALSE(seen[1].prior);
    EXPECT_EQ(std::get<double>(seen[1].newValue), 45);

    // The title and the user announce after the change only.
    seen.clear();
    event->setTitle(QStringLiteral("Renamed"));
    auto user = std::make_shared<GridTestUser>(QColor(Qt::green));
    event->setUser(user);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].prior);
    EXPECT_EQ(std::get<QString>(seen[0].newValue), "Renamed");
    EXPECT_EQ(seen[1].key, SCKEventKey::user);
    // The variant holds the base class pointer, so that exact type must be asked for even though
    // the user is a GridTestUser.
    EXPECT_EQ(std::get<std::shared_ptr<SCKUser>>(seen[1].newValue), user);
}

} // namespace
} // namespace orvanta::test
