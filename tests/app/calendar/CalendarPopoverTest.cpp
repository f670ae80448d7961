// The calendar pop-over offscreen in a real popover window over a key window,
// on virtual time, with the zone and locale fixed, over a calendar store of
// a scratch folder: the days shown per mode and how the buttons and swipes
// move them, the range labels, the own events across ranges, the duration,
// the chooser's switch, the hint, failed and slow loads; then clicks, drags,
// moves and resizes on the grid, and what Create and Send hand over.
#include "CalendarPopoverFixture.h"

#include "controls/Button.h"
#include "controls/CalendarScrollView.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "popovers/CalendarAccountsTableViewControllerDataSource.h"
#include "popovers/PopoverTableViewController.h"

#include <QComboBox>
#include <QLabel>
#include <QWheelEvent>

using namespace std::chrono_literals;

namespace orvanta::test {
namespace {

// Adds the inputs the tests below share to what the fixture gives. The tests read state in
// separate ways: shown() and boxOf() look at what the grid holds for its current range, own()
// reports the pop-over's own events even when they lie outside it, and recorder collects what
// Create and Send hand over. Today is Tuesday 3 March 2026, so day 0 of a freshly opened grid is
// that Tuesday.
class CalendarPopoverTest : public CalendarPopoverFixture {
protected:
    // Sends one whole gesture to the viewport: a begin phase carrying dx and an end phase with no
    // movement. A negative dx is a swipe left, which shows later days, and a positive one shows
    // earlier days.
    static void swipe(CalendarViewController *popover, int dx)
    {
        CalendarScrollView *scroll = popover->scrollView();
        // Both the view's setting and the last argument of the wheel event say inverted. They
        // belong together, since the sign of dx is what decides the direction the days move.
        scroll->setPlatformReportsInversion(true);
        const QPoint at(50, 50);
        for (Qt::ScrollPhase phase : { Qt::ScrollBegin, Qt::ScrollEnd }) {
            const QPoint pixels = phase == Qt::ScrollBegin ? QPoint(dx, 0) : QPoint();
            QWheelEvent event(
                at, scroll->viewport()->mapToGlobal(at), pixels, pixels, Qt::NoButton, Qt::NoModifier, phase, true);
            QCoreApplication::sendEvent(scroll->viewport(), &event);
        }
    }
    // WindowText is the palette role a QLabel draws its text with by default, so this reads the
    // hint's colour without rendering anything.
    static QColor hintColour(CalendarViewController *popover)
    {
        return popover->helperTextLabel()->palette().color(QPalette::WindowText);
    }
    // With no name given, the draft keeps the name it was constructed with. The tests that leave
    // it out see a clicked event titled "New Event", those that pass one see their own title.
    static DraftCalendarInvite invite(const QString &name = QString())
    {
        DraftCalendarInvite made;
        if (!name.isEmpty())
            made.name = name;
        return made;
    }
};

TEST_F(CalendarPopoverTest, EachModeShowsItsDaysFromTodayAndTheButtonsAndSwipesMoveByThem)
{
    // The steps of a case build on each other, so their order matters: each label and first day is
    // the result of all actions so far. For the invitation, 3 March less four days is 27 February,
    // as February 2026 has 28 days, hence "Feb 27 - Mar 2".
    struct Step {
        const char *action;
        QString label;
        QDateTime first;
    };
    const struct {
        const char *name;
        bool invitation;
        int days;
        std::vector<Step> steps;
    } cases[] = {
        { "invitation", true, 4,
            { { "open", "Mar 3 - 6", local(3, 3, 0) }, { "later", "Mar 7 - 10", local(3, 7, 0) },
                { "earlier", "Mar 3 - 6", local(3, 3, 0) }, { "earlier", "Feb 27 - Mar 2", local(2, 27, 0) },
                { "swipe left", "Mar 3 - 6", local(3, 3, 0) }, { "swipe right", "Feb 27 - Mar 2", local(2, 27, 0) },
                { "later", "Mar 3 - 6", local(3, 3, 0) }, { "later", "Mar 7 - 10", local(3, 7, 0) },
                { "today", "Mar 3 - 6", local(3, 3, 0) } } },
        { "proposed times", false, 7,
            { { "open", "Mar 3 - 9", local(3, 3, 0) }, { "later", "Mar 10 - 16", local(3, 10, 0) },
                { "later", "Mar 17 - 23", local(3, 17, 0) }, { "swipe right", "Mar 10 - 16", local(3, 10, 0) },
                { "today", "Mar 3 - 9", local(3, 3, 0) }, { "earlier", "Feb 24 - Mar 2", local(2, 24, 0) } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CalendarViewController *popover = open(
            c.invitation ? SchedulingOption::calendarEvent(invite(), true) : SchedulingOption::sendAvailability({}));
        ASSERT_TRUE(popover);
        EXPECT_EQ(popover->daysShown(), c.days);
        EXPECT_EQ(popover->weekView()->firstHour(), 6);
        // Eighteen hours from 6:00 put the end of each day's column at midnight, which the 23:00
        // slot in the Send test relies on.
        EXPECT_EQ(popover->weekView()->hourCount(), 18);
        EXPECT_EQ(popover->weekView()->colorMode(), 1u);
        // isVisibleTo asks whether the button would show if the view did, so the answer depends on
        // the mode alone and not on the state of the window around it.
        EXPECT_EQ(popover->durationPopUpButton()->isVisibleTo(popover->view()), !c.invitation);
        EXPECT_EQ(popover->sendButton()->isVisibleTo(popover->view()), !c.invitation);
        // Item 1 is the one-hour length. The items go up by half an hour from 30 minutes at index
        // 0, to 2 hours at index 3.
        EXPECT_EQ(popover->durationPopUpButton()->currentIndex(), 1);
        EXPECT_EQ(popover->durationPopUpButton()->itemText(3), "2 hours");
        QWidget *form = popover->createEventViewController()->view();
        if (c.invitation) {
            // Grid and form share the pop-over's width: 545 + 280 = 825. Without the form the grid
            // takes the whole width.
            EXPECT_EQ(popover->calendarContainerView()->width(), 545);
            EXPECT_EQ(form->width(), 280);
            EXPECT_TRUE(form->isVisible());
        } else {
            EXPECT_EQ(popover->calendarContainerView()->width(), CalendarViewController::width);
            EXPECT_FALSE(form->isVisible());
        }
        // "open" matches none of the branches below, so the first step checks the range the
        // pop-over opened with before anything is pressed.
        for (const Step &step : c.steps) {
            SCOPED_TRACE(step.action);
            const std::string action = step.action;
            if (action == "later")
                click(popover->laterButton());
            else if (action == "earlier")
                click(popover->earlierButton());
            else if (action == "today")
                click(popover->todayButton());
            else if (action == "swipe left")
                swipe(popover, -10);
            else if (action == "swipe right")
                swipe(popover, 10);
            EXPECT_EQ(popover->dateRangeLabel()->text(), step.label);
            EXPECT_EQ(popover->weekView()->startDate(), step.first.toUTC());
            // The days are added before the conversion to UTC, so the end is counted in calendar
            // days and not in blocks of 24 hours. The end is exclusive: the midnight after the
            // last day shown.
            EXPECT_EQ(popover->weekView()->endDate(), step.first.addDays(c.days).toUTC());
            EXPECT_EQ(popover->weekView()->dayCount(), c.days);
        }
        CalendarViewController::popover()->closeNow();
    }
}

// The month is written again only when the last day falls in another one. 41 steps of seven days
// are 287 days, which leads from 3 March to 15 December; 68 steps of four days are 272, which
// leads to 30 November.
TEST_F(CalendarPopoverTest, RangeLabelsNameTheMonthOnceOrTwice)
{
    // From Tuesday 3 March by the later button.
    const struct {
        bool invitation;
        int laters;
        const char *label;
    } cases[] = {
        { false, 41, "Dec 15 - 21" },
        { false, 43, "Dec 29 - Jan 4" },
        { true, 68, "Nov 30 - Dec 3" },
        { true, 7, "Mar 31 - Apr 3" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        CalendarViewController *popover = open(
            c.invitation ? SchedulingOption::calendarEvent(invite(), true) : SchedulingOption::sendAvailability({}));
        ASSERT_TRUE(popover);
        // Calls the button's handler directly, so the label is checked after up to 68 moves in a
        // row with no event processing asked for in between.
        for (int i = 0; i < c.laters; ++i)
            popover->viewLaterButtonPressed();
        EXPECT_EQ(popover->dateRangeLabel()->text(), c.label);
        CalendarViewController::popover()->closeNow();
    }
}

// A change of range swaps the calendar events for those of the new days, while a slot the user
// proposed belongs to the pop-over and must survive the trip there and back.
TEST_F(CalendarPopoverTest, CalendarEventsFollowTheRangeInTheirColoursAndOwnEventsStay)
{
    CalendarViewController *popover = open(SchedulingOption::sendAvailability({}));
    ASSERT_TRUE(popover);
    // Five stand-ups and five school runs from Tuesday to the Monday after.
    EXPECT_EQ(shownTitled(popover, "Stand-up"), 5);
    // The range of 3 to 9 March covers a weekend, so seven days hold five weekday events of each
    // series.
    EXPECT_EQ(shownTitled(popover, "School run"), 5);
    SCKEventView *standUp = boxOf(popover, "Stand-up", local(3, 3, 9, 30));
    ASSERT_TRUE(standUp);
    const auto event = std::dynamic_pointer_cast<SCKCalendarEvent>(standUp->eventHolder()->representedObject());
    QColor seagreen(QStringLiteral("seagreen"));
    // QColor compares alpha too, so the label must carry the calendar's colour at exactly this
    // opacity and not merely the same hue.
    seagreen.setAlphaF(0.2f);
    EXPECT_EQ(event->user()->labelColor(), seagreen);

    // Day index 1 is Wednesday 4 March, at 10:00.
    clickAt(popover, 1, 10);
    ASSERT_EQ(own(popover).size(), 1u);
    const ShownBox slot = own(popover)[0];
    EXPECT_EQ(slot.start, local(3, 4, 10));
    click(popover->laterButton());
    // The next week's own calendar; the slot kept, out of view.
    EXPECT_EQ(shownTitled(popover, "Planning"), 1);
    EXPECT_EQ(shownTitled(popover, "Stand-up"), 5);
    // The stand-up also repeats five times in the next week, so the count alone would not show
    // that the grid changed. Only the missing box of 3 March proves the old week is gone.
    EXPECT_FALSE(boxOf(popover, "Stand-up", local(3, 3, 9, 30)));
    EXPECT_EQ(own(popover), std::vector<ShownBox> { slot });
    click(popover->earlierButton());
    EXPECT_TRUE(boxOf(popover, slot.title, slot.start.toUTC()) || boxOf(popover, slot.title, slot.start));
    EXPECT_EQ(shownTitled(popover, "Planning"), 0);
    EXPECT_EQ(own(popover), std::vector<ShownBox> { slot });
}

// The chosen duration applies to slots made after the choice. Slots already on the grid keep the
// length they were made with.
TEST_F(CalendarPopoverTest, TheDurationMakesLaterSlotsLongerAndKeepsEarlierOnes)
{
    CalendarViewController *popover = open(SchedulingOption::sendAvailability({}));
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->duration(), 3600);
    // The slots are placed so that they stay apart at either length: 11:00 to 12:00, then 13:00 to
    // 14:30.
    clickAt(popover, 0, 11);
    QComboBox *durations = popover->durationPopUpButton();
    durations->setFocus(Qt::MouseFocusReason);
    // The key goes through the combo box itself, from item 1 to item 2, so this also covers the
    // connection from the control to the duration. The calls further down reach only the handler.
    pressKey(durations, Key::down);
    EXPECT_EQ(durations->currentIndex(), 2);
    EXPECT_EQ(popover->duration(), 5400);
    clickAt(popover, 0, 13);
    const std::vector<ShownBox> slots = own(popover);
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].minutes, 60);
    EXPECT_EQ(slots[1].minutes, 90);
    // Duration is in seconds here, whereas the boxes count minutes: item 0 gives 1800 and item 3
    // gives 7200. Index 3 comes last, so 7200 is the value the invalid index has to leave
    // untouched.
    for (int index : { 0, 3 }) {
        popover->durationPopUpButtonValueChanged(index);
        EXPECT_EQ(popover->duration(), index == 0 ? 1800 : 7200);
    }
    // An index of no item leaves it.
    popover->durationPopUpButtonValueChanged(7);
    EXPECT_EQ(popover->duration(), 7200);
}

// Switching a calendar off returns the grid to today as well as reloading it. The choice is kept
// in the store, so a pop-over opened afterwards starts without that calendar.
TEST_F(CalendarPopoverTest, AChooserSwitchHidesItsCalendarAndReloadsTheDaysFromToday)
{
    CalendarViewController *popover = open(SchedulingOption::calendarEvent(invite(), true));
    ASSERT_TRUE(popover);
    // Fetched as the view loaded: the loads ask with the list.
    ASSERT_EQ(popover->calendars().size(), 2u);
    // Moves to 7 to 10 March first, so that the return to today can be seen. Saturday and Sunday
    // leave two school runs, on Monday and Tuesday.
    click(popover->laterButton());
    EXPECT_EQ(shownTitled(popover, "School run"), 2);
    click(popover->calendarAccountsButton());
    // Virtual time for the chooser to finish appearing before its rows are looked up and clicked.
    run(300ms);
    auto *list = dynamic_cast<PopoverTableViewController *>(popover->calendarsPopover()->contentViewController());
    ASSERT_TRUE(list);
    ASSERT_TRUE(popover->calendarsPopover()->isShown());
    KitTableView *table = list->tableView();
    // By source title, descending: Work, then Personal.
    ASSERT_EQ(table->numberOfRows(), 2);
    // Row 1 is the Personal calendar, the one with the school runs. The label, the counts and the
    // store are read right after the click, without running any further time.
    click(table->viewport(), table->rectOfRow(1).center());
    EXPECT_EQ(popover->dateRangeLabel()->text(), "Mar 3 - 6");
    EXPECT_EQ(shownTitled(popover, "School run"), 0);
    EXPECT_EQ(shownTitled(popover, "Stand-up"), 4);
    EXPECT_FALSE(store.displayStatus(popover->calendars()[1]));
    // Choosing a row must not close the chooser, so that several calendars can be switched in one
    // visit.
    run(300ms);
    EXPECT_TRUE(popover->calendarsPopover()->isShown());

    // Hidden from the first load of the next pop-over.
    CalendarViewController::popover()->closeNow();
    CalendarViewController *again = open(SchedulingOption::sendAvailability({}));
    ASSERT_TRUE(again);
    EXPECT_EQ(shownTitled(again, "School run"), 0);
    EXPECT_EQ(shownTitled(again, "Stand-up"), 5);
}

// Covers the wording at none, one and several slots, since the singular differs, and the colour,
// which turns from grey to blue with the first slot. An invitation has a hint of its own.
TEST_F(CalendarPopoverTest, TheHintCountsTheProposedTimes)
{
    const struct {
        int slots;
        const char *text;
        QColor colour;
    } cases[] = {
        { 0, "click and drag to select proposed times", ColorPalette::gray() },
        { 1, "1 available time selected", ColorPalette::blue() },
        { 2, "2 available times selected", ColorPalette::blue() },
        { 3, "3 available times selected", ColorPalette::blue() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The slots fall at 10:00 on consecutive days from 4 March. With at most three they all
        // lie in the first range, so each must have a box at once.
        SCKCalendarEvents given;
        for (int i = 0; i < c.slots; ++i)
            given.push_back(SCKCalendarEvent::availability(local(3, 4 + i, 10), 60.0));
        // Reopened with the slots proposed before: all shown at once.
        CalendarViewController *popover = open(SchedulingOption::sendAvailability(given));
        ASSERT_TRUE(popover);
        EXPECT_EQ(popover->helperTextLabel()->text(), c.text);
        EXPECT_EQ(hintColour(popover), c.colour);
        EXPECT_EQ(own(popover).size(), std::size_t(c.slots));
        for (const auto &slot : given)
            EXPECT_TRUE(boxOf(popover, slot->title(), slot->scheduledDate()));
        CalendarViewController::popover()->closeNow();
    }
    CalendarViewController *invitation = open(SchedulingOption::calendarEvent(invite(), true));
    ASSERT_TRUE(invitation);
    EXPECT_EQ(invitation->helperTextLabel()->text(), "click to select an event time");
}

// When the calendars cannot be read the pop-over stays usable: it shows the error strip, draws its
// own events and still hands them over, in both modes.
TEST_F(CalendarPopoverTest, AFailedLoadShowsTheStripAndKeepsTheOwnEvents)
{
    const ExpectLog unreadable(QStringLiteral("orvanta.system"), QStringLiteral("calendar folder cannot be read"));
    const ExpectLog failed(QStringLiteral("orvanta.system"), QStringLiteral("events could not be loaded"));
    // A calendar folder that is a file cannot be read.
    const QString blocked = folder.path() + "/blocked";
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    auto refused = std::make_shared<GatedCalendarBackend>(blocked);
    CalendarStore refusing(dependencies(refused, &keyValues));
    // Opens the pop-over over the store that cannot read its folder. The cast gives null if
    // another controller is showing, so each caller asserts on the result before using it.
    const auto openRefused = [&](const SchedulingOption &option) {
        CalendarViewController::show(option, &recorder, refusing, ContactStore::instance(),
            ContactGroupStore::instance(), StateStore::sharedInstance());
        run(300ms);
        return dynamic_cast<CalendarViewController *>(CalendarViewController::popover()->contentViewController());
    };

    DraftCalendarInvite call = invite("Call");
    call.start = local(3, 4, 9);
    call.end = local(3, 4, 10, 30);
    CalendarViewController *popover = openRefused(SchedulingOption::calendarEvent(call, false));
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->errorLabelView()->isVisible());
    EXPECT_EQ(popover->errorLabel()->text(), CalendarViewController::accessErrorText());
    // No calendar event; the invitation's own time drawn all the same.
    EXPECT_EQ(shown(popover), (std::vector<ShownBox> { { "Call", local(3, 4, 9), 90, false } }));
    click(popover->createEventViewController()->createButton());
    ASSERT_EQ(recorder.invites.size(), 1u);
    EXPECT_EQ(recorder.invites[0].start, local(3, 4, 9));
    EXPECT_EQ(recorder.invites[0].end, local(3, 4, 10, 30));
    // Gives the first pop-over time to close after Create before the next one opens.
    run(400ms);

    const SCKCalendarEvents slots { SCKCalendarEvent::availability(local(3, 5, 10), 60.0),
        SCKCalendarEvent::availability(local(3, 6, 10), 60.0) };
    CalendarViewController *times = openRefused(SchedulingOption::sendAvailability(slots));
    ASSERT_TRUE(times);
    EXPECT_TRUE(times->errorLabelView()->isVisible());
    EXPECT_EQ(shown(times).size(), 2u);
    // Each move starts another load that fails as well. The slots must come through both failures.
    click(times->laterButton());
    click(times->earlierButton());
    EXPECT_EQ(shown(times).size(), 2u);
    click(times->sendButton());
    ASSERT_EQ(recorder.proposals.size(), 1u);
    // The lists hold pointers, so equality means Send handed over the same event objects the
    // pop-over was opened with, in the same order.
    EXPECT_EQ(recorder.proposals[0], slots);
}

// Two loads are in flight at once and are answered in the reverse order. The late answer for the
// first week must be dropped, or the grid would show that week's events under the next week's
// dates.
TEST_F(CalendarPopoverTest, AnOlderSlowLoadNeverReplacesANewerOne)
{
    // A gated backend keeps each answer in held, in the order asked, until the test calls it. It
    // has to be set before the pop-over opens, so that the very first load is held too.
    backend->gated = true;
    CalendarViewController *popover = open(SchedulingOption::sendAvailability({}));
    ASSERT_TRUE(popover);
    // A slot can be placed while the calendar is still loading.
    clickAt(popover, 0, 8);
    ASSERT_EQ(backend->held.size(), 1u);
    // While this week loads, the next is asked for.
    click(popover->laterButton());
    ASSERT_EQ(backend->held.size(), 2u);
    // Nothing is drawn: the new week has no answer yet, and the slot of 3 March lies outside it
    // though the pop-over still has it.
    EXPECT_EQ(shown(popover).size(), 0u);
    EXPECT_EQ(own(popover).size(), 1u);
    backend->held[1](true);
    run(50ms);
    EXPECT_EQ(shownTitled(popover, "Planning"), 1);
    const std::vector<ShownBox> newer = shown(popover);
    // Answers the first week only now, after the newer load has been shown.
    backend->held[0](true);
    run(50ms);
    EXPECT_EQ(shown(popover), newer);
    EXPECT_EQ(own(popover).size(), 1u);
    EXPECT_EQ(shownTitled(popover, "Stand-up"), 5);
    // Both weeks have five stand-ups, so the count above would pass with either. The box of 3
    // March would exist only if the old answer had got through.
    EXPECT_FALSE(boxOf(popover, "Stand-up", local(3, 3, 9, 30)));
    // The answers hold their subscribers, which hold the backend.
    backend->held.clear();
}

// An invitation has a single event, so a click elsewhere moves it instead of adding a second one.
// Each stage starts from the time and length the previous one left, down to what Create hands
// over.
TEST_F(CalendarPopoverTest, AnInvitationsEventFollowsClicksDragsResizesAndTheTitle)
{
    CalendarViewController *popover = open(SchedulingOption::calendarEvent(invite(), true));
    ASSERT_TRUE(popover);
    EXPECT_TRUE(own(popover).empty());
    clickAt(popover, 1, 10);
    EXPECT_EQ(own(popover), (std::vector<ShownBox> { { "New Event", local(3, 4, 10), 60, false } }));
    SCKEventView *box = boxOf(popover, "New Event", local(3, 4, 10));
    ASSERT_TRUE(box);
    // rgb() leaves the alpha out, so this compares the hue only, whatever opacity the label has.
    EXPECT_EQ(box->eventHolder()->representedObject()->user()->labelColor().rgb(), ColorPalette::blue().rgb());

    TextField *title = popover->createEventViewController()->titleTextField();
    title->setFocus(Qt::MouseFocusReason);
    type(title, QStringLiteral("Sync"));
    EXPECT_EQ(own(popover), (std::vector<ShownBox> { { "Sync", local(3, 4, 10), 60, false } }));
    // The box is looked up again after each change, since the grid may have replaced the one found
    // before and the title or time used to find it has changed.
    box = boxOf(popover, "Sync", local(3, 4, 10));
    ASSERT_TRUE(box);

    // Dragged by its middle four hours down: 14:00, still Sync for an hour.
    const double hour = popover->weekView()->hourHeight();
    // Half an hour below the top of a one-hour box is its middle, well away from the bottom edge,
    // so the drag moves the event and does not resize it.
    const QPoint grip(box->width() / 2, int(hour / 2));
    const QPoint pressed = box->mapTo(popover->weekView(), grip);
    // The path is given in the coordinates of the week view, because the box itself moves under
    // the pointer. Two pixels beyond four hours still snap to 14:00.
    dragBox(box, grip, { pressed + QPoint(0, int(hour)), pressed + QPoint(0, int(hour * 4) + 2) });
    run(50ms);
    EXPECT_EQ(own(popover), (std::vector<ShownBox> { { "Sync", local(3, 4, 14), 60, false } }));
    // Its bottom edge up half an hour: 30 minutes from 14:00.
    box = boxOf(popover, "Sync", local(3, 4, 14));
    ASSERT_TRUE(box);
    // Three pixels above the bottom is within the edge that resizes. The pointer stops half an
    // hour less five pixels higher, about two pixels below 14:30, and the end snaps to 14:30.
    const QPoint edge(box->width() / 2, box->height() - 3);
    const QPoint bottom = box->mapTo(popover->weekView(), edge);
    dragBox(box, edge, { bottom - QPoint(0, int(hour / 4)), bottom - QPoint(0, int(hour / 2) - 5) });
    run(50ms);
    EXPECT_EQ(own(popover), (std::vector<ShownBox> { { "Sync", local(3, 4, 14), 30, false } }));
    // Calendar events stay where they are.
    SCKEventView *standUp = boxOf(popover, "Stand-up", local(3, 3, 9, 30));
    ASSERT_TRUE(standUp);
    const QPoint standUpAt = standUp->mapTo(popover->weekView(), QPoint(5, 5));
    dragBox(standUp, QPoint(5, 5), { standUpAt + QPoint(0, int(hour)), standUpAt + QPoint(0, int(hour * 2)) });
    run(50ms);
    EXPECT_TRUE(boxOf(popover, "Stand-up", local(3, 3, 9, 30)));
    // A click elsewhere moves it with its title and length.
    clickAt(popover, 2, 16);
    EXPECT_EQ(own(popover), (std::vector<ShownBox> { { "Sync", local(3, 5, 16), 30, false } }));

    click(popover->createEventViewController()->createButton());
    ASSERT_EQ(recorder.invites.size(), 1u);
    EXPECT_EQ(recorder.invites[0].name, QStringLiteral("Sync"));
    EXPECT_EQ(recorder.invites[0].start, local(3, 5, 16));
    EXPECT_EQ(recorder.invites[0].end, local(3, 5, 16, 30));
    EXPECT_TRUE(recorder.invites[0].attached);
    run(400ms);
    EXPECT_FALSE(popoverShown());
}

// A click creates the event with the form's title, while an invitation that already has times
// shows its event at once. The length comes from the times given, 9:00 to 10:30 being 90 minutes,
// unless they run backwards.
TEST_F(CalendarPopoverTest, ANewEventTakesTheFormsTitleOrTheInvitationsTimes)
{
    CalendarViewController *popover = open(SchedulingOption::calendarEvent(invite("Review"), false));
    ASSERT_TRUE(popover);
    clickAt(popover, 0, 9);
    EXPECT_EQ(own(popover), (std::vector<ShownBox> { { "Review", local(3, 3, 9), 60, false } }));
    CalendarViewController::popover()->closeNow();

    DraftCalendarInvite call = invite("Call");
    call.start = local(3, 5, 9);
    call.end = local(3, 5, 10, 30);
    CalendarViewController *reopened = open(SchedulingOption::calendarEvent(call, false));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(own(reopened), (std::vector<ShownBox> { { "Call", local(3, 5, 9), 90, false } }));
    EXPECT_TRUE(boxOf(reopened, "Call", local(3, 5, 9)));
    CalendarViewController::popover()->closeNow();

    // One that ends before it starts gets the hour a click gives.
    call.end = local(3, 5, 8);
    CalendarViewController *backwards = open(SchedulingOption::calendarEvent(call, false));
    ASSERT_TRUE(backwards);
    EXPECT_EQ(own(backwards), (std::vector<ShownBox> { { "Call", local(3, 5, 9), 60, false } }));
    click(backwards->createEventViewController()->createButton());
    ASSERT_EQ(recorder.invites.size(), 1u);
    // The corrected end is what gets handed over too: 9:00 plus an hour, not the 8:00 of the
    // draft.
    EXPECT_EQ(recorder.invites[0].end, local(3, 5, 10));
}

// Create without a time hands over nothing and keeps the pop-over open with a message. The same
// click works once a time has been chosen.
TEST_F(CalendarPopoverTest, CreateWithoutATimeAsksForOneAndHandsNothing)
{
    CalendarViewController *popover = open(SchedulingOption::calendarEvent(invite("Review"), true));
    ASSERT_TRUE(popover);
    click(popover->createEventViewController()->createButton());
    EXPECT_TRUE(recorder.invites.empty());
    run(300ms);
    EXPECT_TRUE(popoverShown());
    EXPECT_TRUE(popover->errorLabelView()->isVisible());
    EXPECT_EQ(popover->errorLabel()->text(), CalendarViewController::noEventTimeText());
    // A click on the grid hides it.
    clickAt(popover, 0, 12);
    run(300ms);
    EXPECT_FALSE(popover->errorLabelView()->isVisible());
    click(popover->createEventViewController()->createButton());
    ASSERT_EQ(recorder.invites.size(), 1u);
    EXPECT_EQ(recorder.invites[0].start, local(3, 3, 12));
}

// A new slot is added only where it overlaps no other slot. Slots that merely touch are allowed,
// and a click on a slot takes it away.
TEST_F(CalendarPopoverTest, ClicksAndDragsProposeSlotsThatNeverOverlap)
{
    CalendarViewController *popover = open(SchedulingOption::sendAvailability({}));
    ASSERT_TRUE(popover);
    // Each row lists all slots left after its click, so the rows depend on their order. The slot
    // from 10:00 ends at 11:00, where the next may start, and 10:20 falls inside the first slot
    // and removes it.
    const struct {
        const char *name;
        int day, hour, minute;
        std::vector<QDateTime> slots;
    } clicks[] = {
        { "10:00", 0, 10, 0, { local(3, 3, 10) } },
        { "11:00 touches", 0, 11, 0, { local(3, 3, 10), local(3, 3, 11) } },
        // The school run at 15:00 proposes 15:00 for the slot's length.
        { "a calendar event", 1, 15, 10, { local(3, 3, 10), local(3, 3, 11), local(3, 4, 15) } },
        { "a slot removes it", 0, 10, 20, { local(3, 3, 11), local(3, 4, 15) } },
    };
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.name);
        clickAt(popover, c.day, c.hour, c.minute);
        std::vector<QDateTime> starts;
        for (const ShownBox &slot : own(popover)) {
            starts.push_back(slot.start);
            EXPECT_EQ(slot.minutes, 60);
        }
        EXPECT_EQ(starts, c.slots);
    }
    ASSERT_TRUE(boxOf(popover, own(popover)[1].title, local(3, 4, 15)));
    // A blank spot the grid reports under a slot's length adds nothing.
    popover->didClickBlankDate(&popover->eventManager(), local(3, 3, 11, 30).toUTC());
    EXPECT_EQ(own(popover).size(), 2u);
    // A slot proposed by clicking a calendar event carries the usual availability title, not the
    // name of that event.
    EXPECT_EQ(own(popover)[1].title, SCKCalendarEvent::availability(local(3, 4, 15), 60.0)->title());

    // A drag down Thursday from 8:00 to 10:45: a slot at each free point.
    std::vector<QPoint> path;
    // Twelve points a quarter of an hour apart: quarter 0 is 8:00, quarter 5 is 9:15, quarter 11
    // is 10:45. The slot made at 8:00 covers the points up to 8:45, so the next free one is 9:00,
    // and then 10:00.
    for (int quarter = 0; quarter <= 11; ++quarter)
        path.push_back(gridPoint(popover, 2, 8 + quarter / 4, (quarter % 4) * 15));
    dragThrough(popover->weekView(), path);
    std::vector<QDateTime> thursday;
    for (const ShownBox &slot : own(popover)) {
        // The slots left on Tuesday and Wednesday are still in the list, so only those of Thursday
        // are compared.
        if (slot.start.date() == QDate(2026, 3, 5))
            thursday.push_back(slot.start);
    }
    EXPECT_EQ(thursday, (std::vector<QDateTime> { local(3, 5, 8), local(3, 5, 9), local(3, 5, 10) }));

    // Calendar events are drawn inactive while there are slots, and neither
    // they nor the slots change length.
    SCKEventView *standUp = boxOf(popover, "Stand-up", local(3, 3, 9, 30));
    ASSERT_TRUE(standUp);
    const auto calendarEvent = standUp->eventHolder()->representedObject();
    EXPECT_EQ(popover->shouldShowEventInactive(&popover->eventManager(), calendarEvent), true);
    EXPECT_EQ(popover->shouldEditEvent(&popover->eventManager(), calendarEvent), false);
    const auto slot = popover->ownEvents().front();
    EXPECT_EQ(popover->shouldShowEventInactive(&popover->eventManager(), slot), false);
    EXPECT_EQ(popover->shouldEditEvent(&popover->eventManager(), slot), true);
    EXPECT_EQ(popover->shouldChangeLengthOfEvent(&popover->eventManager(), slot, 60, 30), false);
    // A click on a slot removes it, so this empties the list. With no slot left, the calendar
    // events go back to being drawn as active.
    for (const auto &event : popover->ownEvents())
        popover->didClickEvent(&popover->eventManager(), event);
    EXPECT_TRUE(popover->ownEvents().empty());
    EXPECT_EQ(popover->shouldShowEventInactive(&popover->eventManager(), calendarEvent), false);
}

// A move is checked against the other slots, and an accepted one gives the slot the duration
// selected now, not the one it had. The handlers are called first, then the same rules are tried
// with real drags.
TEST_F(CalendarPopoverTest, ASlotMovesOnlyWhereItOverlapsNoOtherAndTakesTheCurrentLength)
{
    CalendarViewController *popover
        = open(SchedulingOption::sendAvailability({ SCKCalendarEvent::availability(local(3, 3, 10), 60.0),
            SCKCalendarEvent::availability(local(3, 3, 12), 60.0) }));
    ASSERT_TRUE(popover);
    const auto first = popover->ownEvents().front();
    SCKEventManager *manager = &popover->eventManager();
    // From 11:30 the hour would run to 12:30, into the slot at 12:00. The refusal must leave the
    // start as it was.
    EXPECT_EQ(popover->shouldChangeDateOfEvent(manager, first, local(3, 3, 10), local(3, 3, 11, 30)), false);
    EXPECT_EQ(own(popover).front().start, local(3, 3, 10));
    popover->durationPopUpButtonValueChanged(0);
    // 13:00 is just where the other slot ends, so the move is allowed. The handler changes the
    // slot itself before it returns, which is why own() already has the new time and the 30
    // minutes.
    EXPECT_EQ(popover->shouldChangeDateOfEvent(manager, first, local(3, 3, 10), local(3, 3, 13)), true);
    const std::vector<ShownBox> slots = own(popover);
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].start, local(3, 3, 12));
    EXPECT_EQ(slots[1].start, local(3, 3, 13));
    EXPECT_EQ(slots[1].minutes, 30);
    // The grid shows it once it has finished the move.
    run(50ms);
    EXPECT_TRUE(boxOf(popover, slots[1].title, local(3, 3, 13)));
    EXPECT_FALSE(boxOf(popover, first->title(), local(3, 3, 10)));

    // By a drag of the box: onto the 12:00 slot refused, below it accepted.
    SCKEventView *box = boxOf(popover, slots[1].title, local(3, 3, 13));
    ASSERT_TRUE(box);
    const double hour = popover->weekView()->hourHeight();
    QPoint at = box->mapTo(popover->weekView(), QPoint(5, 5));
    // Three quarters of an hour up would be about 12:15, inside the slot from 12:00 to 13:00.
    dragBox(box, QPoint(5, 5), { at - QPoint(0, int(hour / 4)), at - QPoint(0, int(hour * 3 / 4) - 2) });
    // The box slides back.
    run(500ms);
    EXPECT_EQ(own(popover).back().start, local(3, 3, 13));
    box = boxOf(popover, slots[1].title, local(3, 3, 13));
    ASSERT_TRUE(box);
    // A refused drag must also put the box back where 13:00 is drawn, not just keep the time. One
    // pixel is allowed for rounding.
    EXPECT_NEAR(box->frame().y(), popover->weekView()->yForHour(13, 0), 1);
    // The starting point is worked out again from the box found after the slide, as the drag must
    // begin where the box is now.
    at = box->mapTo(popover->weekView(), QPoint(5, 5));
    dragBox(box, QPoint(5, 5), { at + QPoint(0, int(hour)), at + QPoint(0, int(hour * 2) + 2) });
    run(50ms);
    EXPECT_EQ(own(popover).back().start, local(3, 3, 15));
}

// Send without a slot does nothing and leaves the pop-over open. With slots it hands them over in
// the order they were made and closes.
TEST_F(CalendarPopoverTest, SendHandsTheSlotsInTheirOrderAndNothingWithoutOne)
{
    CalendarViewController *popover = open(SchedulingOption::sendAvailability({}));
    ASSERT_TRUE(popover);
    click(popover->sendButton());
    EXPECT_TRUE(recorder.proposals.empty());
    run(300ms);
    EXPECT_TRUE(popoverShown());
    // Friday is clicked before Wednesday, so an order by date would differ from the order of the
    // clicks and show up below.
    clickAt(popover, 3, 16);
    clickAt(popover, 1, 9);
    // The last shown day's 23:00, for an hour: it ends at the grid's end.
    clickAt(popover, 6, 23);
    ASSERT_EQ(own(popover).size(), 3u);
    EXPECT_TRUE(boxOf(popover, own(popover)[2].title, local(3, 9, 23)));
    click(popover->sendButton());
    ASSERT_EQ(recorder.proposals.size(), 1u);
    const SCKCalendarEvents &handed = recorder.proposals[0];
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(handed[0]->scheduledDate(), local(3, 6, 16));
    EXPECT_EQ(handed[1]->scheduledDate(), local(3, 4, 9));
    EXPECT_EQ(handed[2]->scheduledDate(), local(3, 9, 23));
    EXPECT_EQ(handed[2]->duration(), 60);
    // The grid deals in UTC, but what is handed over must be in local time. Comparing dates would
    // not notice, since QDateTime compares instants, so the time spec is checked by itself.
    EXPECT_EQ(handed[2]->scheduledDate().timeSpec(), Qt::LocalTime);
    // A second click while the pop-over is closing must not send the proposal twice.
    click(popover->sendButton());
    run(400ms);
    EXPECT_EQ(recorder.proposals.size(), 1u);
    EXPECT_FALSE(popoverShown());
}

// The frame is centred in the key window and cut to the window's size when that is smaller. The
// ways of leaving without Create must hand nothing over, even with a time already chosen.
TEST_F(CalendarPopoverTest, ThePopoverIs825By600InsideTheKeyWindowAndEscapeOrAClickOutsideHandNothing)
{
    // For the large window (1000 - 825) / 2 is 87.5, rounded to 88, and (800 - 600) / 2 is 100.
    // The small window is less than the pop-over in both directions, so it is filled.
    const struct {
        QSize window;
        QRect frame;
    } cases[] = {
        { { 1000, 800 }, { 88, 100, 825, 600 } },
        { { 700, 500 }, { 0, 0, 700, 500 } },
    };
    for (const auto &c : cases) {
        window.resize(c.window);
        // Lets the window handle its new size before the pop-over is placed in it.
        QCoreApplication::processEvents();
        CalendarViewController *popover = open(SchedulingOption::sendAvailability({}));
        ASSERT_TRUE(popover);
        EXPECT_EQ(CalendarViewController::popover()->frame(), c.frame);
        EXPECT_TRUE(window.rect().contains(CalendarViewController::popover()->frame()));
        CalendarViewController::popover()->closeNow();
    }
    window.resize(1000, 800);
    enum class Way { escape, clickOutside, cancel };
    for (Way way : { Way::escape, Way::clickOutside, Way::cancel }) {
        SCOPED_TRACE(int(way));
        CalendarViewController *popover = open(SchedulingOption::calendarEvent(invite("Talk"), true));
        ASSERT_TRUE(popover);
        EXPECT_EQ(QApplication::focusWidget(), popover->createEventViewController()->titleTextField());
        // A time is chosen first, so that an event exists which could wrongly be handed over on
        // the way out.
        clickAt(popover, 1, 10);
        if (way == Way::escape) {
            // In the title it stays open; on the grid it closes.
            popover->createEventViewController()->titleTextField()->setFocus(Qt::MouseFocusReason);
            pressKey(popover->createEventViewController()->titleTextField(), Key::escape);
            run(400ms);
            EXPECT_TRUE(popoverShown());
            popover->weekView()->setFocus(Qt::MouseFocusReason);
            pressKey(popover->weekView(), Key::escape);
        } else if (way == Way::clickOutside) {
            // With the window at 1000 by 800 the pop-over starts at 88, 100, so this point lies
            // outside it.
            click(&window, QPoint(5, 5));
        } else {
            click(popover->createEventViewController()->cancelButton());
        }
        run(400ms);
        EXPECT_FALSE(popoverShown());
    }
    EXPECT_TRUE(recorder.invites.empty());
}

// The pop-over must not keep a delegate alive or call one that has been destroyed. Create and Send
// still close it, with nobody to hand the result to.
TEST_F(CalendarPopoverTest, ADelegateThatGoesWhileItsPopoverIsOpenIsNeverCalled)
{
    for (bool invitation : { true, false }) {
        SCOPED_TRACE(invitation ? "invitation" : "proposed times");
        // A recorder of its own for each round, so that it can be destroyed while the pop-over is
        // open. The fixture's recorder is checked at the end to show that nothing was handed to it
        // instead.
        auto gone = std::make_unique<CalendarPopoverRecorder>();
        CalendarViewController *popover = open(
            invitation ? SchedulingOption::calendarEvent(invite("Gone"), true) : SchedulingOption::sendAvailability({}),
            gone.get());
        ASSERT_TRUE(popover);
        clickAt(popover, 1, 10);
        ASSERT_EQ(popover->ownEvents().size(), 1u);
        gone.reset();
        // The casts bring both branches of the conditional to one pointer type.
        click(invitation ? static_cast<QWidget *>(popover->createEventViewController()->createButton())
                         : static_cast<QWidget *>(popover->sendButton()));
        run(400ms);
        EXPECT_FALSE(popoverShown());
    }
    EXPECT_TRUE(recorder.invites.empty());
    EXPECT_TRUE(recorder.proposals.empty());
}

TEST_F(CalendarPopoverTest, HugeWeeksAndHostileEventsShowAsPlainTextWithoutLosingAnOwnEvent)
{
    // 2,000 events in a week, a series of 10,000 instances, titles of markup,
    // right-to-left text and 100,000 characters, and one ending before it
    // starts.
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Busy\r\n";
    // Spreads the events over seven days, each row of seven four minutes after the last. Event
    // 1999 has remainder 4 and row 285: 7 March 6:00 plus 19 hours is 1:00 on 8 March, still
    // inside the week shown.
    for (int i = 0; i < 2000; ++i) {
        const QDateTime start = local(3, 3 + i % 7, 6).addSecs(qint64(i / 7) * 240);
        text += "BEGIN:VEVENT\r\nUID:busy-" + QByteArray::number(i) + "\r\nSUMMARY:Busy " + QByteArray::number(i)
            + "\r\nDTSTART:" + start.toString("yyyyMMdd'T'HHmmss").toLatin1()
            + "\r\nDTEND:" + start.addSecs(1800).toString("yyyyMMdd'T'HHmmss").toLatin1() + "\r\nEND:VEVENT\r\n";
    }
    // One instance a minute from midnight on 1 March: 10,000 of them last until 22:39 on 7 March,
    // so the series starts before the range and runs well into it.
    text += "BEGIN:VEVENT\r\nUID:series\r\nSUMMARY:Every minute\r\nDTSTART:20260301T000000\r\n"
            "DTEND:20260301T000100\r\nRRULE:FREQ=MINUTELY;COUNT=10000\r\nEND:VEVENT\r\n";
    text
        += "BEGIN:VEVENT\r\nUID:markup\r\nSUMMARY:<b>Bold</b> <img src=x onerror=alert(1)> \u05E9\u05DC\u05D5\u05DD\r\n"
           "DTSTART:20260304T120000\r\nDTEND:20260304T130000\r\nEND:VEVENT\r\n";
    text += "BEGIN:VEVENT\r\nUID:long\r\nSUMMARY:" + QByteArray(100000, 'x')
        + "\r\nDTSTART:20260304T170000\r\nDTEND:20260304T180000\r\nEND:VEVENT\r\n";
    text += "BEGIN:VEVENT\r\nUID:backwards\r\nSUMMARY:Backwards\r\nDTSTART:20260305T120000\r\n"
            "DTEND:20260305T110000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // The file has to be in place before the pop-over opens, so that its first load already meets
    // all of it.
    writeCalendar(QStringLiteral("Busy.ics"), text.constData());

    CalendarViewController *popover
        = open(SchedulingOption::sendAvailability({ SCKCalendarEvent::availability(local(3, 4, 20), 60.0) }));
    ASSERT_TRUE(popover);
    EXPECT_GE(shown(popover).size(), 2000u);
    EXPECT_EQ(shownTitled(popover, "Busy 1999"), 1);
    EXPECT_EQ(own(popover).size(), 1u);
    // A QLabel left at its default text format guesses, and would render a title with tags as rich
    // text. Each label in the view must therefore be set to plain text, whatever it shows at the
    // moment.
    for (QLabel *label : popover->view()->findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    // Leaves the crowded week and comes back, so the large load is replaced and asked for again
    // while the slot of 4 March has to stay.
    click(popover->laterButton());
    click(popover->earlierButton());
    EXPECT_EQ(own(popover).size(), 1u);
    click(popover->sendButton());
    ASSERT_EQ(recorder.proposals.size(), 1u);
    EXPECT_EQ(recorder.proposals[0].front()->scheduledDate(), local(3, 4, 20));
}

} // namespace
} // namespace orvanta::test
