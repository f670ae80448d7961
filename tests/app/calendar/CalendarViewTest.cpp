// The base calendar view offscreen: dates and relative locations, presses,
// double clicks and drags on empty space as the harness sends them, the
// selection's reports, redraws of the boxes, the relayout batch during a drag
// and the two-step creation of subclasses.
#include "GridFixtures.h"

#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <optional>

namespace orvanta::test {
namespace {

// Counts the paint events of the boxes of a view.
class CalendarViewPaintCounter : public QObject {
public:
    // The boxes keep belonging to the view. Qt drops the filter by itself when either the box or
    // the counter is destroyed, so nothing has to be removed at the end of a test.
    explicit CalendarViewPaintCounter(const QList<SCKEventView *> &boxes)
    {
        for (SCKEventView *box : boxes)
            box->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // The base class answers false, so the box still gets its paint event and draws as it
        // would without the counter.
        return QObject::eventFilter(watched, event);
    }
    int paints = 0;
};

// Sends one mouse move with the left button held, straight to the view and synchronously. No
// button caused the event (`Qt::NoButton`), but the left one is in the set of held buttons, which
// is what tells a drag from a hover.
void calendarViewDrag(QWidget *view, QPoint to)
{
    QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
}

class CalendarViewTest : public ::testing::Test {
protected:
    // The events are handled before returning, so the paints that showing causes are over when a
    // test starts to measure.
    void show()
    {
        showActive(rig.view.get());
        QCoreApplication::processEvents();
    }
    // The start counts in minutes from the beginning of the rig's day: 9 * 60 is 09:00. The event
    // reaches the view only once it is in `rig.source.events` and the manager has reloaded.
    SCKEventPointer event(const QString &title, int startMinute, double minutes)
    {
        return GridTestEvent::make(title, GridRig::at(startMinute), minutes);
    }
    // The way from an event to its box goes through the event's holder. An event without a holder
    // gives null, and selecting null means clearing, so call this after `reloadData()`.
    SCKEventView *boxOf(const SCKEventPointer &event) const
    {
        const auto holder = rig.holderOf(event);
        return holder ? holder->owningView() : nullptr;
    }

    // GoogleTest builds a new fixture for each test, so selections, reports and counts start
    // afresh every time.
    GridRig rig;
};

TEST_F(CalendarViewTest, DatesAndLocationsConvertBothWaysWithinTheInterval)
{
    const QDateTime start = GridRig::dayStart;
    struct Case {
        double location;
        std::optional<QDateTime> date;
    };
    // Both ends of the interval belong to it: 1 gives the start of the next day. The not-found
    // value, NaN and a number far out of range must give an invalid date instead of overflowing in
    // the conversion to seconds.
    const Case toDate[] = {
        { 0, start },
        { 0.5, start.addSecs(12 * 3600) },
        // 23:58:33 cut down to the quarter hour.
        { 0.999, start.addSecs(23 * 3600 + 45 * 60) },
        { 1, start.addDays(1) },
        { SCKRelativeTimeLocationNotFound, std::nullopt },
        { std::nan(""), std::nullopt },
        { 1e300, std::nullopt },
    };
    for (const Case &c : toDate) {
        SCOPED_TRACE(c.location);
        const QDateTime date = rig.view->calculateDateForRelativeTimeLocation(c.location);
        // Validity is checked on its own first, so a case without an expected date still fails
        // when a date comes back.
        EXPECT_EQ(date.isValid(), c.date.has_value());
        if (c.date) {
            EXPECT_EQ(date, *c.date);
        }
    }

    struct Back {
        QDateTime date;
        double location;
    };
    // This direction does not cut to quarter hours; it divides the distance from the start by the
    // interval, as in 6 h / 24 h = 0.25. The end itself is still inside, one second more is not.
    const Back toLocation[] = {
        { start, 0 },
        { start.addSecs(6 * 3600), 0.25 },
        { start.addDays(1), 1 },
        { start.addDays(1).addSecs(1), SCKRelativeTimeLocationNotFound },
        { start.addSecs(-1), SCKRelativeTimeLocationNotFound },
        { QDateTime(), SCKRelativeTimeLocationNotFound },
        { QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC), SCKRelativeTimeLocationNotFound },
        { QDateTime(QDate(9999, 12, 31), QTime(23, 59), Qt::UTC), SCKRelativeTimeLocationNotFound },
    };
    for (const Back &c : toLocation) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        // The doubles are compared exactly. That works because 0, 0.25 and 1 have exact binary
        // forms; a time such as 08:00, a third of the day, would need a tolerance.
        EXPECT_EQ(rig.view->calculateRelativeTimeLocationForDate(c.date), c.location);
    }

    // The absolute fields count seconds since 2001-01-01 00:00 UTC.
    EXPECT_EQ(rig.view->absoluteStartTimeRef(), 731203200.0);
    // One day of 24 * 3600 seconds. The start above is 8463 whole days after the reference date,
    // which leads to 2024-03-04.
    EXPECT_EQ(rig.view->absoluteTimeInterval(), 86400.0);
    // The cut goes towards zero from the reference date, and a zone's offset
    // changes nothing: the dates are kept in UTC.
    rig.view->setStartDate(QDateTime(QDate(2024, 3, 4), QTime(1, 0), QTimeZone(3600)));
    EXPECT_EQ(rig.view->startDate().timeSpec(), Qt::UTC);
    // 01:00 at an offset of 3600 seconds is 00:00 UTC, so location 0 must give the same date as
    // before the start was set again.
    EXPECT_EQ(rig.view->calculateDateForRelativeTimeLocation(0), GridRig::dayStart);
}

TEST_F(CalendarViewTest, ViewsOfYearOneAndYear9999AndEmptyIntervalsGiveNoNonsense)
{
    // Dates far from 2001 make the seconds from the reference date large, negative here and
    // positive further down. The round trip must stay exact at both ends.
    const QDateTime yearOne(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    rig.view->setStartDate(yearOne);
    rig.view->setEndDate(yearOne.addDays(7));
    EXPECT_EQ(rig.view->calculateRelativeTimeLocationForDate(yearOne.addDays(7)), 1);
    // Before the reference date the cut goes towards it, upwards.
    EXPECT_EQ(rig.view->calculateDateForRelativeTimeLocation(0.5), yearOne.addSecs(3 * 86400 + 12 * 3600));
    // A minute after the start: cut towards the reference date, a quarter hour later.
    EXPECT_EQ(rig.view->calculateDateForRelativeTimeLocation(60.0 / (7 * 86400)), yearOne.addSecs(900));

    // Seven days on from 9999-12-25 is the first day of the year 10000, so the end has a year of
    // five digits and must still come out as a valid date.
    const QDateTime late(QDate(9999, 12, 25), QTime(0, 0), Qt::UTC);
    rig.view->setStartDate(late);
    rig.view->setEndDate(late.addDays(7));
    EXPECT_EQ(rig.view->calculateDateForRelativeTimeLocation(1), late.addDays(7));

    // An empty or reversed interval places nothing.
    rig.view->setEndDate(late);
    // With start and end equal, even the start has no place: its location would be 0 divided by 0.
    // The reversed interval and the invalid end below must give the same answer.
    EXPECT_EQ(rig.view->calculateRelativeTimeLocationForDate(late), SCKRelativeTimeLocationNotFound);
    rig.view->setEndDate(late.addDays(-1));
    EXPECT_EQ(rig.view->calculateRelativeTimeLocationForDate(late), SCKRelativeTimeLocationNotFound);
    rig.view->setEndDate(QDateTime());
    EXPECT_EQ(rig.view->calculateRelativeTimeLocationForDate(late), SCKRelativeTimeLocationNotFound);
}

TEST_F(CalendarViewTest, ASingleClickOnEmptySpaceClearsTheSelectionAndReportsItsQuarterHour)
{
    const auto first = event(QStringLiteral("Stand-up"), 9 * 60, 30);
    rig.source.events = { first };
    rig.manager.reloadData();
    show();
    // A selection made by code is reported like one made with the mouse, hence the one entry
    // expected next. Without it the click would have nothing to clear.
    rig.view->setSelectedEventView(boxOf(first));
    ASSERT_EQ(rig.delegate.selected.size(), 1u);

    // 13:50 of the day: the quarter hour it lies in is 13:45.
    click(rig.view.get(), QPoint(100, rig.view->yOf((13 * 60 + 50) / 1440.0)));
    EXPECT_EQ(rig.view->selectedEventView(), nullptr);
    EXPECT_EQ(rig.delegate.clears, 1);
    ASSERT_EQ(rig.delegate.blankDates.size(), 1u);
    EXPECT_EQ(rig.delegate.blankDates[0], GridRig::at(13 * 60 + 45));

    // Nothing selected: a click reports its date but no clearing.
    click(rig.view.get(), QPoint(100, rig.view->yOf(0.5)));
    // Still the one clearing from the first click. The reported date lies on a quarter hour
    // already, so the cut leaves 12:00 as it is.
    EXPECT_EQ(rig.delegate.clears, 1);
    ASSERT_EQ(rig.delegate.blankDates.size(), 2u);
    EXPECT_EQ(rig.delegate.blankDates[1], GridRig::at(12 * 60));
}

TEST_F(CalendarViewTest, ADoubleClickReportsOnlyItsFirstPressAndAClickOutsideTheContentNothing)
{
    const auto first = event(QStringLiteral("Stand-up"), 9 * 60, 30);
    rig.source.events = { first };
    rig.manager.reloadData();
    show();

    // As Qt delivers a double click: a press, a release, the double click
    // (the second press) and a release. Only the first press is reported; the
    // second only clears the selection.
    const QPoint at(100, rig.view->yOf(0.25));
    // `mouseDClick` on a widget sends the double-click event alone, so the click before it and the
    // release after it have to be sent separately to make up the full sequence.
    QTest::mouseClick(rig.view.get(), Qt::LeftButton, {}, at);
    // Selected again between the two presses, so that the second one has something to clear. The
    // first click found nothing selected, which is why one clearing is expected in all.
    rig.view->setSelectedEventView(boxOf(first));
    QTest::mouseDClick(rig.view.get(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(rig.view.get(), Qt::LeftButton, {}, at);
    ASSERT_EQ(rig.delegate.blankDates.size(), 1u);
    EXPECT_EQ(rig.delegate.blankDates[0], GridRig::at(6 * 60));
    EXPECT_EQ(rig.view->selectedEventView(), nullptr);
    EXPECT_EQ(rig.delegate.clears, 1);

    // In the header band: cleared, not reported.
    rig.view->setSelectedEventView(boxOf(first));
    // Half the header's height is above the first minute of the day, so the point has no date to
    // report, yet the press still counts as one on empty space.
    click(rig.view.get(), QPoint(100, GridTestView::header / 2));
    EXPECT_EQ(rig.view->selectedEventView(), nullptr);
    EXPECT_EQ(rig.delegate.clears, 2);
    EXPECT_EQ(rig.delegate.blankDates.size(), 1u);
}

TEST_F(CalendarViewTest, EveryDragWithTheButtonHeldReportsTheDateUnderThePointer)
{
    show();
    const int x = 50;
    // The press starts the drag but is no drag report itself: 06:00 must not turn up in the list
    // of drag dates.
    QTest::mousePress(rig.view.get(), Qt::LeftButton, {}, QPoint(x, rig.view->yOf(0.25)));
    calendarViewDrag(rig.view.get(), QPoint(x, rig.view->yOf(0.5)));
    // The same point a second time: reports are not merged, so 12:00 is expected twice.
    calendarViewDrag(rig.view.get(), QPoint(x, rig.view->yOf(0.5)));
    // Five pixels above the end of the header there is no date. The move is skipped without ending
    // the drag, and the next one reports again.
    calendarViewDrag(rig.view.get(), QPoint(x, GridTestView::header - 5));
    calendarViewDrag(rig.view.get(), QPoint(x, rig.view->yOf(0.75)));
    QTest::mouseRelease(rig.view.get(), Qt::LeftButton, {}, QPoint(x, rig.view->yOf(0.75)));
    // A move without the button is no drag.
    QMouseEvent hover(QEvent::MouseMove, QPointF(x, rig.view->yOf(0.9)), rig.view->mapToGlobal(QPointF(x, 0)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.view.get(), &hover);

    // Three reports for four drags and one hover: 0.5 and 0.75 of 1440 minutes are 12:00 and
    // 18:00, and the hover at 0.9 adds nothing.
    const std::vector<QDateTime> want { GridRig::at(12 * 60), GridRig::at(12 * 60), GridRig::at(18 * 60) };
    EXPECT_EQ(rig.delegate.dragDates, want);
}

TEST_F(CalendarViewTest, SelectingReportsTheNewBoxOnlyAndClearingOnlyWhatWasSelected)
{
    const auto first = event(QStringLiteral("One"), 60, 30);
    const auto second = event(QStringLiteral("Two"), 120, 30);
    rig.source.events = { first, second };
    rig.manager.reloadData();

    // Clearing an empty selection is silent. The delegate hears of a clearing only when a box was
    // selected before.
    rig.view->setSelectedEventView(nullptr);
    EXPECT_EQ(rig.delegate.clears, 0);
    rig.view->setSelectedEventView(boxOf(first));
    // Going from one box straight to another reports the second box and no clearing in between.
    rig.view->setSelectedEventView(boxOf(second));
    EXPECT_EQ(rig.delegate.clears, 0);
    EXPECT_EQ(rig.delegate.selected, (std::vector<SCKEventPointer> { first, second }));
    EXPECT_EQ(rig.view->selectedEventView(), boxOf(second));
    rig.view->setSelectedEventView(nullptr);
    EXPECT_EQ(rig.delegate.clears, 1);

    // Without a delegate nothing is reported and nothing breaks.
    rig.manager.setDelegate(nullptr);
    rig.view->setSelectedEventView(boxOf(first));
    rig.view->setSelectedEventView(nullptr);
    // Still the two selections from before the delegate was taken away.
    EXPECT_EQ(rig.delegate.selected.size(), 2u);
}

TEST_F(CalendarViewTest, AChangedColourModeRedrawsEveryBoxAndTheSameModeNone)
{
    rig.source.events = { event(QStringLiteral("One"), 60, 30), event(QStringLiteral("Two"), 120, 30) };
    rig.manager.reloadData();
    for (SCKEventView *box : rig.view->eventViews())
        box->resize(50, 20);
    show();
    // Made after `show()`, so the first paints of the boxes are not counted.
    CalendarViewPaintCounter counter(rig.view->eventViews());

    // The view is in mode 0 already, so setting it again must not ask for a redraw.
    rig.view->setColorMode(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    rig.view->setColorMode(1);
    // The boxes' labels take their new colour in the first paint, which
    // paints them once more.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(rig.view->colorMode(), 1u);
    // Two boxes, at least one paint each. It is a lower bound because the labels' new colour adds
    // repaints whose number depends on how Qt merges them.
    EXPECT_GE(counter.paints, 2);
    const int afterChange = counter.paints;
    rig.view->setColorMode(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, afterChange);
}

TEST_F(CalendarViewTest, DuringADragARelayoutOfAllBoxesLocksOnlyTheOtherHolders)
{
    // The dragged event runs from 60 to 120 and the other from 90 to 150, so these two overlap;
    // the third, from 600, stands alone.
    const auto dragged = event(QStringLiteral("Dragged"), 60, 60);
    const auto other = event(QStringLiteral("Other"), 90, 60);
    const auto third = event(QStringLiteral("Third"), 600, 60);
    rig.source.events = { dragged, other, third };
    rig.manager.reloadData();
    SCKEventView *box = boxOf(dragged);
    const auto draggedHolder = rig.holderOf(dragged);

    rig.view->beginDraggingEventView(box);
    EXPECT_EQ(rig.view->eventViewBeingDragged(), box);
    EXPECT_EQ(rig.view->otherEventViews(), (QList<SCKEventView *> { boxOf(other), boxOf(third) }));
    // The drag itself holds this lock from its beginning to its end. The batch below has to find
    // it and leave it in place.
    EXPECT_TRUE(draggedHolder->isLocked());

    // Forgets the placements recorded so far, so that the three counted next come from this
    // relayout alone.
    rig.view->placements.clear();
    rig.view->triggerRelayoutForAllEventViews();
    ASSERT_EQ(rig.view->placements.size(), 3u);
    for (const GridPlacement &placement : rig.view->placements)
        EXPECT_TRUE(placement.holderLocked);
    // The batch unlocked what it locked, and only that.
    EXPECT_TRUE(draggedHolder->isLocked());
    EXPECT_FALSE(rig.holderOf(other)->isLocked());
    EXPECT_FALSE(rig.holderOf(third)->isLocked());

    // A change of the dragged event waits for the end of the drag.
    dragged->setDuration(240);
    EXPECT_EQ(draggedHolder->cachedDuration(), 60);
    rig.view->placements.clear();
    // Each step of a drag places the two other boxes and leaves out the dragged one, without
    // animation so that they keep up with the pointer.
    rig.view->continueDraggingEventView(box);
    ASSERT_EQ(rig.view->placements.size(), 2u);
    EXPECT_EQ(rig.view->placements[0].box, boxOf(other));
    EXPECT_FALSE(rig.view->placements[0].animated);
    EXPECT_EQ(draggedHolder->cachedDuration(), 60);

    rig.view->endDraggingEventView(box);
    EXPECT_EQ(rig.view->eventViewBeingDragged(), nullptr);
    EXPECT_TRUE(rig.view->otherEventViews().isEmpty());
    EXPECT_FALSE(draggedHolder->isLocked());
    // Unlocking lets the holder take over the change it held back: the cached duration goes from
    // 60 to 240.
    EXPECT_EQ(draggedHolder->cachedDuration(), 240);
}

TEST_F(CalendarViewTest, ARelayoutBatchAnnouncesItsStartAndEnd)
{
    rig.source.events = { event(QStringLiteral("One"), 60, 30) };
    rig.manager.reloadData();
    QSignalSpy spy(rig.view.get(), &SCKView::relayoutInProgressChanged);
    std::vector<bool> during;
    // Runs while a box is being placed, so it sees the flag in the middle of the batch. With one
    // event it runs once and records a single true.
    rig.view->onPlace = [&](SCKEventView *) { during.push_back(rig.view->relayoutInProgress()); };
    rig.view->triggerRelayoutForAllEventViews();
    EXPECT_EQ(during, std::vector<bool> { true });
    ASSERT_EQ(spy.count(), 2);
    // The signal carries the new state: true before the placing, false after it.
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
    EXPECT_FALSE(rig.view->relayoutInProgress());
}

TEST_F(CalendarViewTest, ASubclassIsInitialisedOnceAfterItsBase)
{
    EXPECT_EQ(rig.view->customInits, 1);
    EXPECT_TRUE(rig.view->baseInitialisedFirst);
    // Qt does not clear the background of a widget with this attribute, so the view has to fill
    // every pixel itself. `TheViewPaintsWhite` samples the result near two opposite corners.
    EXPECT_TRUE(rig.view->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_TRUE(rig.view->eventViews().isEmpty());
}

TEST_F(CalendarViewTest, TheViewPaintsWhite)
{
    show();
    const QImage image = rig.view->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(image.width() - 5, image.height() - 5)), QColor(Qt::white));
}

} // namespace
} // namespace orvanta::test
