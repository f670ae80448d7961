// The calendar pop-over offscreen in a real popover window over a key window,
// on virtual time, with the zone and locale fixed before the first date: what
// the event form's Create and Done hand over after clicks and keys, when they
// are disabled, that a cancel hands nothing and keeps nothing of the edits,
// the lengths the slot control takes, 200 slots, plain-text fields, and where
// the window goes.
#include "calendar/CalendarViewController.h"
#include "state/StateStore.h"

#include "calendar/CreateEventRecipientsTableCellView.h"
#include "calendar/CreateEventTextTableCellView.h"
#include "calendar/CreateEventViewController.h"
#include "calendar/EditingTableView.h"
#include "controls/Button.h"
#include "controls/DatePicker.h"
#include "controls/TextField.h"
#include "controls/TokenField.h"

#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"

#include "app/calendar/GeocoderCalendarStore.h"
#include "core/SupportingFiles/UserCalendar.h"
#include "support/VirtualClock.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimeZone>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace orvanta::test {
namespace {

struct CalendarPopoverRecorder : CalendarViewControllerDelegate {
    void calendarInviteCreated(const DraftCalendarInvite &invite) override { invites.push_back(invite); }
    void availabilitiesSelected(const SCKCalendarEvents &events) override { proposals.push_back(events); }
    std::vector<DraftCalendarInvite> invites;
    std::vector<SCKCalendarEvents> proposals;
};

// The locale set before any widget, put back after.
struct CalendarPopoverLocale {
    CalendarPopoverLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~CalendarPopoverLocale() { QLocale::setDefault(previous); }
    QLocale previous;
};

class CalendarPopoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        places.service.allow("GET", "/geocoder/search*").reply(200, "[]");
        window.resize(1000, 1000);
        showActive(&window);
    }
    void TearDown() override
    {
        if (PopoverWindowController *shown = CalendarViewController::popover())
            shown->closeNow();
    }

    CalendarViewController *open(const SchedulingOption &option, CalendarViewControllerDelegate *delegate)
    {
        CalendarViewController::show(option, delegate, places.store, ContactStore::instance(),
            ContactGroupStore::instance(), StateStore::sharedInstance());
        run(300ms);
        PopoverWindowController *shown = CalendarViewController::popover();
        return shown ? dynamic_cast<CalendarViewController *>(shown->contentViewController()) : nullptr;
    }
    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }
    bool popoverShown() const
    {
        PopoverWindowController *shown = CalendarViewController::popover();
        return shown && shown->isShown();
    }
    // Replaces a text field's text as a user would: select all, type.
    static void retype(QWidget *field, const QString &text)
    {
        field->setFocus(Qt::MouseFocusReason);
        pressKey(field, Key::a, { KeyModifier::command });
        pressKey(field, Key::delete_);
        type(field, text);
    }
    // Wall times in the fixed zone.
    static QDateTime berlin(int month, int day, int hour, int minute)
    {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::LocalTime);
    }
    DraftCalendarInvite sampleInvite() const
    {
        DraftCalendarInvite invite;
        invite.name = QStringLiteral("Quarterly review");
        // Seconds the pickers do not show, kept when the time is untouched.
        invite.start = QDateTime(QDate(2026, 3, 10), QTime(8, 0, 30), Qt::UTC);
        invite.end = QDateTime(QDate(2026, 3, 10), QTime(9, 30), Qt::UTC);
        invite.location = QStringLiteral("Room 4");
        invite.recipients = QStringList { QStringLiteral("ann@example.com"), QStringLiteral("Bo <bo@example.com>") };
        return invite;
    }

    // The event form's fields.
    static TextField *title(CalendarViewController *popover)
    {
        return popover->createEventViewController()->titleTextField();
    }
    static Button *create(CalendarViewController *popover)
    {
        return popover->createEventViewController()->createButton();
    }
    static CreateEventTextTableCellView *textRow(CalendarViewController *popover, int row)
    {
        return dynamic_cast<CreateEventTextTableCellView *>(
            popover->createEventViewController()->tableView()->viewAt(0, row));
    }
    static TextField *location(CalendarViewController *popover) { return textRow(popover, 0)->textField(); }
    static TextField *notes(CalendarViewController *popover) { return textRow(popover, 2)->textField(); }
    static QStringList tokens(CalendarViewController *popover)
    {
        auto *row = dynamic_cast<CreateEventRecipientsTableCellView *>(
            popover->createEventViewController()->tableView()->viewAt(0, 1));
        return row ? row->tokenField()->tokens() : QStringList();
    }

    // Tuesday 3 March 2026, 10:07 in Berlin.
    const UserCalendar calendar { "en_US", "Europe/Berlin" };
    const CalendarPopoverLocale locale;
    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2026, 3, 3), QTime(9, 7), Qt::UTC));
    GeocoderCalendarStore places;
    QWidget window;
    CalendarPopoverRecorder recorder;
};

TEST_F(CalendarPopoverTest, SaveByClickHandsTheEditedCopyOnceAndClosesLeavingTheCallersInvitationAlone)
{
    const DraftCalendarInvite invite = sampleInvite();
    const DraftCalendarInvite before = invite;
    CalendarViewController *form = open(SchedulingOption::calendarEvent(invite, false), &recorder);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->createEventViewController());
    EXPECT_EQ(title(form)->toPlainText(), "Quarterly review");
    EXPECT_EQ(form->startPicker()->dateTime(), berlin(3, 10, 9, 0).addSecs(30));
    EXPECT_EQ(form->endPicker()->dateTime(), berlin(3, 10, 10, 30));
    EXPECT_EQ(location(form)->toPlainText(), "Room 4");
    EXPECT_EQ(notes(form)->toPlainText(), "");
    ASSERT_EQ(tokens(form).size(), 2);
    EXPECT_EQ(tokens(form)[1], "Bo <bo@example.com>");
    // An invitation the draft already had is updated, not created.
    EXPECT_EQ(create(form)->text(), "Update Event");
    EXPECT_TRUE(create(form)->isEnabled());
    // Made key: the title has the keyboard.
    EXPECT_EQ(QApplication::focusWidget(), title(form));

    retype(title(form), QStringLiteral("Planning"));
    retype(location(form), QString());
    notes(form)->setFocus(Qt::MouseFocusReason);
    type(notes(form), QStringLiteral("Bring figures"));
    // Up on the end picker's first section: the next day.
    form->endPicker()->setFocus(Qt::MouseFocusReason);
    form->endPicker()->setCurrentSection(QDateTimeEdit::DaySection);
    pressKey(form->endPicker(), Key::up);
    EXPECT_EQ(form->endPicker()->dateTime(), berlin(3, 11, 10, 30));
    EXPECT_TRUE(recorder.invites.empty());
    run(300ms);
    saveScreenshot(&window, QStringLiteral("calendar-popover-invite-form"));

    click(create(form));
    ASSERT_EQ(recorder.invites.size(), 1u);
    const DraftCalendarInvite &saved = recorder.invites[0];
    EXPECT_EQ(saved.id, invite.id);
    EXPECT_EQ(saved.name, QStringLiteral("Planning"));
    // A cleared location is the empty text; notes typed are kept.
    EXPECT_EQ(saved.location, QString());
    EXPECT_EQ(saved.notes, QStringLiteral("Bring figures"));
    EXPECT_EQ(saved.recipients, invite.recipients);
    // The untouched start is the invitation's own, to the second.
    EXPECT_EQ(saved.start, invite.start);
    ASSERT_TRUE(saved.end);
    EXPECT_EQ(saved.end->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(saved.end->toUTC(), QDateTime(QDate(2026, 3, 11), QTime(9, 30), Qt::UTC));
    EXPECT_TRUE(saved.attached);
    // The caller's value stays as it was.
    EXPECT_EQ(invite, before);

    // A second click while it fades out hands nothing more; then it is gone.
    click(create(form));
    EXPECT_EQ(recorder.invites.size(), 1u);
    run(400ms);
    EXPECT_FALSE(popoverShown());
    EXPECT_EQ(recorder.invites.size(), 1u);
    EXPECT_TRUE(recorder.proposals.empty());
}

TEST_F(CalendarPopoverTest, ANewInvitationWithoutTimesStartsAtTheNextHourForAnHourAndSavesThem)
{
    DraftCalendarInvite invite;
    invite.recipients = QStringList { QStringLiteral("ann@example.com") };
    CalendarViewController *form = open(SchedulingOption::calendarEvent(invite, true), &recorder);
    ASSERT_TRUE(form);
    EXPECT_EQ(create(form)->text(), "Create Event");
    EXPECT_EQ(title(form)->toPlainText(), "");
    EXPECT_EQ(form->startPicker()->dateTime(), berlin(3, 3, 11, 0));
    EXPECT_EQ(form->endPicker()->dateTime(), berlin(3, 3, 12, 0));
    type(title(form), QStringLiteral("Sync"));
    click(create(form));
    ASSERT_EQ(recorder.invites.size(), 1u);
    EXPECT_EQ(recorder.invites[0].name, QStringLiteral("Sync"));
    EXPECT_EQ(recorder.invites[0].start, berlin(3, 3, 11, 0));
    EXPECT_EQ(recorder.invites[0].end, berlin(3, 3, 12, 0));
    // Fields left empty stay absent.
    EXPECT_EQ(recorder.invites[0].location, std::nullopt);
    EXPECT_EQ(recorder.invites[0].notes, std::nullopt);
    run(400ms);

    // Times that are set but no valid times are replaced the same way.
    invite.start = QDateTime();
    invite.end = QDateTime();
    CalendarViewController *again = open(SchedulingOption::calendarEvent(invite, true), &recorder);
    ASSERT_TRUE(again);
    click(create(again));
    ASSERT_EQ(recorder.invites.size(), 2u);
    EXPECT_EQ(recorder.invites[1].start, berlin(3, 3, 11, 0));
    EXPECT_EQ(recorder.invites[1].end, berlin(3, 3, 12, 0));
}

TEST_F(CalendarPopoverTest, SaveIsDisabledWhileTheEndIsNotLaterThanTheStart)
{
    CalendarViewController *form = open(SchedulingOption::calendarEvent(sampleInvite(), false), &recorder);
    ASSERT_TRUE(form);
    const QDateTime start = berlin(3, 10, 9, 0);
    const struct {
        const char *name;
        QDateTime end;
        bool enabled;
    } cases[] = {
        { "equal", start, false },
        { "a minute earlier", start.addSecs(-60), false },
        { "a day earlier", start.addDays(-1), false },
        { "a minute later", start.addSecs(60), true },
        { "past midnight", berlin(3, 11, 0, 30), true },
    };
    form->startPicker()->setDateTime(start);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        form->endPicker()->setDateTime(c.end);
        EXPECT_EQ(create(form)->isEnabled(), c.enabled);
        EXPECT_EQ(form->helperTextLabel()->text().isEmpty(), c.enabled);
        if (!c.enabled) {
            click(create(form));
            // Return in the title creates too, but hands nothing.
            title(form)->setFocus(Qt::MouseFocusReason);
            pressKey(title(form), Key::return_);
            EXPECT_TRUE(recorder.invites.empty());
        }
    }
    // Moving the start past the end disables it again.
    form->startPicker()->setDateTime(berlin(3, 11, 1, 0));
    EXPECT_FALSE(create(form)->isEnabled());
    click(create(form));
    EXPECT_TRUE(recorder.invites.empty());
    EXPECT_TRUE(popoverShown());
}

TEST_F(CalendarPopoverTest, CancelEscapeAndAClickOutsideHandNothingAndKeepNoneOfTheEdits)
{
    const DraftCalendarInvite invite = sampleInvite();
    const DraftCalendarInvite before = invite;
    enum class Way { cancelButton, escape, clickOutside };
    for (Way way : { Way::cancelButton, Way::escape, Way::clickOutside }) {
        SCOPED_TRACE(int(way));
        CalendarViewController *form = open(SchedulingOption::calendarEvent(invite, false), &recorder);
        ASSERT_TRUE(form);
        retype(title(form), QStringLiteral("Changed"));
        form->endPicker()->setDateTime(berlin(3, 12, 10, 0));
        switch (way) {
        case Way::cancelButton:
            click(form->createEventViewController()->cancelButton());
            break;
        case Way::escape:
            // Escape in a field of the form leaves the pop-over open (the
            // typed values would go); in a picker it closes it.
            pressKey(title(form), Key::escape);
            pressKey(form->createEventViewController()->view(), Key::escape);
            run(400ms);
            EXPECT_TRUE(popoverShown());
            EXPECT_EQ(title(form)->toPlainText(), "Changed");
            form->startPicker()->setFocus(Qt::MouseFocusReason);
            pressKey(form->startPicker(), Key::escape);
            break;
        case Way::clickOutside:
            click(&window, QPoint(5, 5));
            break;
        }
        run(400ms);
        EXPECT_FALSE(popoverShown());
        EXPECT_TRUE(recorder.invites.empty());
        EXPECT_TRUE(recorder.proposals.empty());
        EXPECT_EQ(invite, before);
        // Opened again, it shows the invitation, not the abandoned edits.
        CalendarViewController *again = open(SchedulingOption::calendarEvent(invite, false), &recorder);
        ASSERT_TRUE(again);
        EXPECT_EQ(title(again)->toPlainText(), "Quarterly review");
        EXPECT_EQ(again->endPicker()->dateTime(), berlin(3, 10, 10, 30));
        CalendarViewController::popover()->closeNow();
    }

    // Proposed times likewise.
    SCKCalendarEvents slots { SCKCalendarEvent::availability(berlin(3, 4, 9, 0), 30.0) };
    CalendarViewController *times = open(SchedulingOption::sendAvailability(slots), &recorder);
    ASSERT_TRUE(times);
    click(times->addSlotButton());
    click(times->cancelButton());
    run(400ms);
    EXPECT_FALSE(popoverShown());
    EXPECT_TRUE(recorder.proposals.empty());
    CalendarViewController *again = open(SchedulingOption::sendAvailability(slots), &recorder);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->slotCount(), 1);
}

TEST_F(CalendarPopoverTest, DoneByClickHandsOneEventPerSlotInTheListsOrder)
{
    const SCKCalendarEvents earlier {
        SCKCalendarEvent::availability(berlin(3, 4, 9, 0), 30.0),
        SCKCalendarEvent::availability(berlin(3, 4, 23, 30), 90.0),
    };
    CalendarViewController *times = open(SchedulingOption::sendAvailability(earlier), &recorder);
    ASSERT_TRUE(times);
    ASSERT_EQ(times->slotCount(), 2);
    EXPECT_EQ(times->slotPicker(1)->dateTime(), berlin(3, 4, 23, 30));
    EXPECT_EQ(times->slotLengthBox(1)->value(), 90);
    EXPECT_EQ(times->helperTextLabel()->text(), "2 available times selected");
    EXPECT_TRUE(times->doneButton()->isEnabled());

    // A new slot starts where the last ends, past midnight, with its length.
    click(times->addSlotButton());
    ASSERT_EQ(times->slotCount(), 3);
    EXPECT_EQ(times->slotPicker(2)->dateTime(), berlin(3, 5, 1, 0));
    EXPECT_EQ(times->slotLengthBox(2)->value(), 90);
    // Its length typed anew; the first slot removed.
    retype(times->slotLengthBox(2), QStringLiteral("45"));
    pressKey(times->slotLengthBox(2), Key::return_);
    EXPECT_EQ(times->slotLengthBox(2)->value(), 45);
    click(times->slotRemoveButton(0));
    EXPECT_EQ(times->slotCount(), 2);
    EXPECT_EQ(times->helperTextLabel()->text(), "2 available times selected");
    EXPECT_TRUE(recorder.proposals.empty());
    run(300ms);
    saveScreenshot(&window, QStringLiteral("calendar-popover-proposed-times"));

    click(times->doneButton());
    ASSERT_EQ(recorder.proposals.size(), 1u);
    const SCKCalendarEvents &handed = recorder.proposals[0];
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0]->scheduledDate(), berlin(3, 4, 23, 30));
    EXPECT_EQ(handed[0]->duration(), 90.0);
    EXPECT_EQ(handed[1]->scheduledDate(), berlin(3, 5, 1, 0));
    EXPECT_EQ(handed[1]->duration(), 45.0);
    // Local date-times of the system zone.
    EXPECT_EQ(handed[1]->scheduledDate().timeSpec(), Qt::LocalTime);
    EXPECT_EQ(handed[1]->scheduledDate().toUTC(), QDateTime(QDate(2026, 3, 5), QTime(0, 0), Qt::UTC));
    click(times->doneButton());
    run(400ms);
    EXPECT_EQ(recorder.proposals.size(), 1u);
    EXPECT_FALSE(popoverShown());
    EXPECT_TRUE(recorder.invites.empty());
}

TEST_F(CalendarPopoverTest, ASlotAddedAfterOneEndingInTheClockChangeStartsWhenThatOneEnds)
{
    // 29 March 2026: Berlin's clocks go from 02:00 to 03:00.
    CalendarViewController *times = open(
        SchedulingOption::sendAvailability({ SCKCalendarEvent::availability(berlin(3, 29, 1, 0), 60.0) }), &recorder);
    ASSERT_TRUE(times);
    click(times->addSlotButton());
    ASSERT_EQ(times->slotCount(), 2);
    const QDateTime second = times->slotPicker(1)->dateTime();
    EXPECT_EQ(second.toUTC(), QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC));
    EXPECT_EQ(second.time(), QTime(3, 0));
}

TEST_F(CalendarPopoverTest, DoneIsDisabledWithoutASlot)
{
    CalendarViewController *times = open(SchedulingOption::sendAvailability({}), &recorder);
    ASSERT_TRUE(times);
    EXPECT_EQ(times->slotCount(), 0);
    EXPECT_FALSE(times->doneButton()->isEnabled());
    click(times->doneButton());
    EXPECT_TRUE(recorder.proposals.empty());

    // The first slot added starts at the next whole hour, for an hour.
    click(times->addSlotButton());
    ASSERT_EQ(times->slotCount(), 1);
    EXPECT_EQ(times->slotPicker(0)->dateTime(), berlin(3, 3, 11, 0));
    EXPECT_EQ(times->slotLengthBox(0)->value(), 60);
    EXPECT_EQ(times->helperTextLabel()->text(), "1 available time selected");
    EXPECT_TRUE(times->doneButton()->isEnabled());
    click(times->slotRemoveButton(0));
    EXPECT_EQ(times->slotCount(), 0);
    EXPECT_FALSE(times->doneButton()->isEnabled());
    click(times->doneButton());
    EXPECT_TRUE(recorder.proposals.empty());
    EXPECT_TRUE(popoverShown());
}

TEST_F(CalendarPopoverTest, TheLengthControlKeepsEveryLengthBetween15And480Minutes)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double given;
        int shown;
    } cases[] = {
        { 5, 15 },
        { 14.4, 15 },
        { 15, 15 },
        { 30.4, 30 },
        { 480, 480 },
        { 481, 480 },
        { 1e300, 480 },
        { -1e300, 15 },
        { std::nan(""), 60 },
        { inf, 60 },
        { -inf, 60 },
    };
    SCKCalendarEvents given;
    for (size_t i = 0; i < std::size(cases); ++i)
        given.push_back(SCKCalendarEvent::availability(berlin(3, 4, 8, 0).addDays(qint64(i)), cases[i].given));
    // A slot without a start has no time to show and is left out; one
    // without a length gets an hour.
    given.push_back(SCKCalendarEvent::availability(QDateTime(), 30.0));
    given.push_back(SCKCalendarEvent::availability(berlin(4, 1, 8, 0), std::numeric_limits<double>::quiet_NaN()));
    CalendarViewController *times = open(SchedulingOption::sendAvailability(given), &recorder);
    ASSERT_TRUE(times);
    ASSERT_EQ(times->slotCount(), int(std::size(cases)) + 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(times->slotLengthBox(int(i))->value(), cases[i].shown) << cases[i].given;
    EXPECT_EQ(times->slotLengthBox(int(std::size(cases)))->value(), 60);

    // Typed lengths beyond the range become the nearest bound.
    QSpinBox *length = times->slotLengthBox(0);
    retype(length, QStringLiteral("5"));
    pressKey(length, Key::return_);
    EXPECT_EQ(length->value(), 15);
    retype(length, QStringLiteral("48"));
    pressKey(length, Key::up);
    EXPECT_EQ(length->value(), 63);
    length->setValue(480);
    pressKey(length, Key::up);
    EXPECT_EQ(length->value(), 480);
    // Typed and not yet taken when Done is clicked (the button takes no
    // focus): handed over as the control corrects it.
    retype(times->slotLengthBox(3), QStringLiteral("5"));
    click(times->doneButton());
    ASSERT_EQ(recorder.proposals.size(), 1u);
    EXPECT_EQ(recorder.proposals[0][3]->duration(), 15.0);
    for (const auto &event : recorder.proposals[0]) {
        ASSERT_TRUE(std::isfinite(event->duration()));
        EXPECT_GE(event->duration(), 15.0);
        EXPECT_LE(event->duration(), 480.0);
    }
}

TEST_F(CalendarPopoverTest, TwoHundredSlotsAreListedAndHandedBackInOrder)
{
    SCKCalendarEvents given;
    for (int i = 0; i < 200; ++i)
        given.push_back(SCKCalendarEvent::availability(berlin(3, 4, 8, 0).addSecs(qint64(i) * 30 * 60), 30.0));
    CalendarViewController *times = open(SchedulingOption::sendAvailability(given), &recorder);
    ASSERT_TRUE(times);
    EXPECT_EQ(times->slotCount(), 200);
    EXPECT_EQ(times->helperTextLabel()->text(), "200 available times selected");
    // One more by a click, seen at the end of the list.
    click(times->addSlotButton());
    run(50ms);
    ASSERT_EQ(times->slotCount(), 201);
    EXPECT_TRUE(times->slotPicker(200)->isVisible());
    // Scrolled to: wholly inside the list's viewport.
    const QScrollArea *list = times->view()->findChild<QScrollArea *>();
    ASSERT_TRUE(list);
    const QWidget *added = times->slotPicker(200);
    EXPECT_TRUE(list->viewport()->rect().contains(QRect(added->mapTo(list->viewport(), QPoint()), added->size())));
    click(times->doneButton());
    ASSERT_EQ(recorder.proposals.size(), 1u);
    const SCKCalendarEvents &handed = recorder.proposals[0];
    ASSERT_EQ(handed.size(), 201u);
    for (int i = 0; i < 201; ++i) {
        ASSERT_EQ(handed[size_t(i)]->scheduledDate(), berlin(3, 4, 8, 0).addSecs(qint64(i) * 30 * 60)) << i;
        ASSERT_EQ(handed[size_t(i)]->duration(), 30.0) << i;
    }
}

TEST_F(CalendarPopoverTest, FieldsHoldPlainTextOfAnyLength)
{
    DraftCalendarInvite invite = sampleInvite();
    const QString longName(100000, QLatin1Char('x'));
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        { "markup", QStringLiteral("<b>Bold</b> <img src=x onerror=alert(1)> &amp;") },
        { "right to left", QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627") },
        { "100,000 characters", longName },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        recorder.invites.clear();
        invite.name = c.text;
        invite.location = c.text;
        invite.notes = c.text;
        invite.recipients = QStringList { c.text };
        CalendarViewController *form = open(SchedulingOption::calendarEvent(invite, false), &recorder);
        ASSERT_TRUE(form);
        EXPECT_EQ(title(form)->toPlainText(), c.text);
        EXPECT_EQ(location(form)->toPlainText(), c.text);
        EXPECT_EQ(notes(form)->toPlainText(), c.text);
        EXPECT_EQ(tokens(form), QStringList { c.text });
        for (QLabel *label : form->view()->findChildren<QLabel *>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        for (TextField *field : form->view()->findChildren<TextField *>())
            EXPECT_FALSE(field->acceptRichText());
        click(create(form));
        ASSERT_EQ(recorder.invites.size(), 1u);
        EXPECT_EQ(recorder.invites[0].name, c.text);
        EXPECT_EQ(recorder.invites[0].location, c.text);
        EXPECT_EQ(recorder.invites[0].notes, c.text);
        EXPECT_EQ(recorder.invites[0].recipients, QStringList { c.text });
        run(400ms);
    }
    // The full length typed on: nothing is cut at the field's usual limit.
    invite.name = longName;
    CalendarViewController *form = open(SchedulingOption::calendarEvent(invite, false), &recorder);
    ASSERT_TRUE(form);
    title(form)->setFocus(Qt::MouseFocusReason);
    title(form)->moveCursor(QTextCursor::End);
    type(title(form), QStringLiteral("yz"));
    EXPECT_EQ(title(form)->toPlainText().size(), 100002);
}

TEST_F(CalendarPopoverTest, TheWindowIs600By825CentredInsideTheKeyWindowAndMadeKey)
{
    const struct {
        QSize window;
        QRect frame;
    } cases[] = {
        { { 1000, 1000 }, { 200, 87, 600, 825 } },
        { { 1001, 1001 }, { 200, 88, 600, 825 } },
        // Smaller than the pop-over: as large as the window, wholly inside it.
        { { 500, 700 }, { 0, 0, 500, 700 } },
        { { 501, 801 }, { 0, 0, 501, 801 } },
        { { 700, 801 }, { 50, 0, 600, 801 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        window.resize(c.window);
        QCoreApplication::processEvents();
        CalendarViewController *times = open(SchedulingOption::sendAvailability({}), &recorder);
        ASSERT_TRUE(times);
        PopoverWindowController *shown = CalendarViewController::popover();
        ASSERT_TRUE(shown->isShown());
        EXPECT_EQ(shown->window()->parentWidget(), &window);
        EXPECT_EQ(shown->frame(), c.frame);
        EXPECT_TRUE(window.rect().contains(shown->frame()));
        EXPECT_EQ(times->view()->size(), c.frame.size());
        shown->closeNow();
    }

    // Each show replaces the pop-over; the old one goes.
    window.resize(1000, 1000);
    open(SchedulingOption::sendAvailability({}), &recorder);
    QPointer<PopoverWindowController> first = CalendarViewController::popover();
    CalendarViewController *form = open(SchedulingOption::calendarEvent(sampleInvite(), true), &recorder);
    ASSERT_TRUE(form);
    EXPECT_NE(CalendarViewController::popover(), first.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(popoverShown());
    EXPECT_EQ(QApplication::focusWidget(), title(form));
    EXPECT_TRUE(title(form)->hasFocus());

    // Without a key window nothing is shown.
    CalendarViewController::popover()->closeNow();
    QPointer<PopoverWindowController> last = CalendarViewController::popover();
    window.hide();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    CalendarViewController::show(SchedulingOption::sendAvailability({}), &recorder, places.store,
        ContactStore::instance(), ContactGroupStore::instance(), StateStore::sharedInstance());
    EXPECT_EQ(CalendarViewController::popover(), last.data());
    EXPECT_FALSE(popoverShown());
}

TEST_F(CalendarPopoverTest, ADelegateThatGoesWhileItsPopoverIsOpenIsNeverCalled)
{
    auto gone = std::make_unique<CalendarPopoverRecorder>();
    CalendarViewController *form = open(SchedulingOption::calendarEvent(sampleInvite(), false), gone.get());
    ASSERT_TRUE(form);
    gone.reset();
    click(create(form));
    run(400ms);
    EXPECT_FALSE(popoverShown());

    auto alsoGone = std::make_unique<CalendarPopoverRecorder>();
    CalendarViewController *times
        = open(SchedulingOption::sendAvailability({ SCKCalendarEvent::availability(berlin(3, 4, 9, 0), 30.0) }),
            alsoGone.get());
    ASSERT_TRUE(times);
    alsoGone.reset();
    click(times->doneButton());
    run(400ms);
    EXPECT_FALSE(popoverShown());
}

} // namespace
} // namespace orvanta::test
