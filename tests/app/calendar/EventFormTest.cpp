// The event form offscreen in a window, typing and keys through the harness,
// on virtual time, its location row searching the service double's
// geocoder: the button's title and look, the title's reports, what each row
// writes into the invitation, the ways to create, Tab and Escape in the
// title, and the rows' heights.
#include "calendar/CalendarControllers.h"
#include "calendar/CreateEventRecipientsTableCellView.h"
#include "calendar/CreateEventTextTableCellView.h"
#include "calendar/CreateEventViewController.h"
#include "calendar/EditingTableView.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/HexColor.h"
#include "controls/TextField.h"
#include "controls/TokenField.h"
#include "state/StateStore.h"

#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"

#include "app/calendar/EventFormFixture.h"
#include "app/calendar/GeocoderCalendarStore.h"
#include "support/QtPrinters.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

using namespace std::chrono_literals;

namespace orvanta::test {
namespace {

// A window that records the keys its children leave to it.
class KeyRecordingWindow : public QWidget {
public:
    // Holds Qt key codes in order of arrival. Qt hands a key event on to the parent when the
    // focused widget ignores it, so an entry here means that no widget between the focus and the
    // window accepted the key.
    std::vector<int> keys;

protected:
    // The base handler is not called, so the event stays accepted and a recorded key goes no
    // further.
    void keyPressEvent(QKeyEvent *event) override { keys.push_back(event->key()); }
};

// Each test gets its own form in an active window. The order of the members matters: the form is
// given the store inside places and reports to delegate, so both are declared before it and
// destroyed after it.
class EventFormTest : public ::testing::Test {
protected:
    // The form is already constructed when this runs, but its view is first asked for here, after
    // the controllers are registered and the geocoder has its answer.
    void SetUp() override
    {
        registerCalendarControllers();
        // Any location search gets an empty JSON list, so text typed in the location row brings no
        // suggestions into the tests.
        places.service.allow("GET", "/geocoder/search*").reply(200, "[]");
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(form.view(), 1);
        // Belongs to the window once it is in the layout. It gives the tests a place for the focus
        // that is outside the form's view.
        outside = new QLineEdit;
        layout->addWidget(outside);
        window.resize(560, 600);
        // Qt gives a widget the keyboard focus only in an active window, and most checks below
        // depend on focus.
        showActive(&window);
    }

    TextField *title() { return form.titleTextField(); }
    // Gives null when the row has no cell at the moment, as after scrolling it away, or when its
    // cell has another type, as in row 1. location() and notes() use the result unchecked, so they
    // need rows 0 and 2 in view.
    CreateEventTextTableCellView *textRow(int row)
    {
        return dynamic_cast<CreateEventTextTableCellView *>(form.tableView()->viewAt(0, row));
    }
    TextField *location() { return textRow(0)->textField(); }
    TextField *notes() { return textRow(2)->textField(); }
    CreateEventRecipientsTableCellView *recipientsRow()
    {
        return dynamic_cast<CreateEventRecipientsTableCellView *>(form.tableView()->viewAt(0, 1));
    }
    // Asks the table for the height in use. form.rowHeights() is something else: it holds just the
    // heights that rows have reported.
    int rowHeight(int row) { return form.tableView()->rectOfRow(row).height(); }
    // Empties a field as a user does: select all, Backspace.
    static void clear(QWidget *field)
    {
        field->setFocus(Qt::MouseFocusReason);
        // Going through keys makes the field report an edit. Text set by code reports nothing for
        // the title, so emptying it with setPlainText would not test the same path.
        pressKey(field, Key::a, { KeyModifier::command });
        pressKey(field, Key::delete_);
    }
    // The name is left unset, so configuring with this invitation does not touch the title. Tests
    // that need a name set or type one.
    static DraftCalendarInvite sampleInvite()
    {
        DraftCalendarInvite invite;
        invite.location = QStringLiteral("Room 4");
        invite.notes = QStringLiteral("Agenda");
        invite.recipients = QStringList { QStringLiteral("ann@example.com") };
        return invite;
    }

    // Declared first, so virtual time is in place before the form is constructed.
    VirtualClock &clock = VirtualClock::install();
    GeocoderCalendarStore places;
    FormReports delegate;
    // Before the window, which takes the form's view and goes first.
    CreateEventViewController form { places.store, ContactStore::instance(), ContactGroupStore::instance(),
        StateStore::sharedInstance() };
    KeyRecordingWindow window;
    QLineEdit *outside = nullptr;
};

TEST_F(EventFormTest, ANewInvitationKeepsTheButtonsTitleAnExistingOneIsUpdatedBothStyled)
{
    DraftCalendarInvite invite = sampleInvite();
    invite.name = QStringLiteral("Review");
    // Read before and after configure: for a new invitation the button keeps the title it was
    // built with.
    EXPECT_EQ(form.createButton()->text(), "Create Event");
    form.configure(&invite, true, &delegate);
    EXPECT_EQ(form.createButton()->text(), "Create Event");
    EXPECT_EQ(title()->toPlainText(), "Review");
    EXPECT_EQ(location()->toPlainText(), "Room 4");
    EXPECT_EQ(notes()->toPlainText(), "Agenda");
    EXPECT_EQ(recipientsRow()->tokenField()->tokens(), invite.recipients);

    // A second form that is never put in a window. It is enough for its button, which can be read
    // once the form is configured.
    CreateEventViewController existing(
        places.store, ContactStore::instance(), ContactGroupStore::instance(), StateStore::sharedInstance());
    // The second argument chooses the wording: true leaves "Create Event", false gives "Update
    // Event".
    existing.configure(&invite, false, &delegate);
    Button *update = existing.createButton();
    EXPECT_EQ(update->text(), "Update Event");
    // Both buttons go through the same checks, so the styling may not depend on whether the
    // invitation is new.
    for (Button *create : { form.createButton(), update }) {
        EXPECT_EQ(create->backgroundColor(), ColorPalette::blue());
        EXPECT_EQ(create->palette().color(QPalette::ButtonText), ColorPalette::white());
        EXPECT_EQ(create->cornerRadius(), 2);
    }
    Button *cancel = form.cancelButton();
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(cancel->palette().color(QPalette::ButtonText), colorWithRgba(u"#4a4a4a"));
    EXPECT_EQ(cancel->backgroundColor(), colorWithRgba(u"#fafafa"));
    EXPECT_EQ(cancel->borderColor(), ColorPalette::paleGray());
    EXPECT_EQ(cancel->borderWidth(), 1);
    EXPECT_EQ(cancel->cornerRadius(), 3);

    // An invitation without a name leaves the title as it is.
    title()->setPlainText(QStringLiteral("Typed before"));
    DraftCalendarInvite unnamed = sampleInvite();
    form.configure(&unnamed, true, &delegate);
    EXPECT_EQ(title()->toPlainText(), "Typed before");
}

TEST_F(EventFormTest, PlaceholdersAreGray)
{
    // With no location, notes or recipients the fields are empty, which is when a placeholder is
    // seen in the picture taken below.
    DraftCalendarInvite empty;
    form.configure(&empty, true, &delegate);
    const struct {
        QWidget *field;
        QString placeholder;
    } cases[] = {
        { title(), "Event title" },
        { location(), "Location" },
        { notes(), "Notes" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.placeholder.toStdString());
        // The cast holds because the entries all come from helpers that return a TextField. The
        // recipients field is a TokenField and is therefore checked after the loop.
        auto *field = static_cast<TextField *>(c.field);
        EXPECT_EQ(field->placeholderText(), c.placeholder);
        EXPECT_EQ(field->palette().color(QPalette::PlaceholderText), ColorPalette::gray());
    }
    EXPECT_EQ(recipientsRow()->tokenField()->placeholderText(), "Invite people");
    EXPECT_EQ(recipientsRow()->tokenField()->palette().color(QPalette::PlaceholderText), ColorPalette::gray());
    // Virtual time moves only when told to, so frames are run here to let timed work settle before
    // the picture.
    runFrames(clock, 100ms);
    saveScreenshot(&window, QStringLiteral("calendar-event-form-empty"));
}

TEST_F(EventFormTest, EachKeystrokeReportsTheWholeTitleAlsoWithoutAnInvitation)
{
    // A null invitation is allowed: the title still reports to the delegate, there is just nothing
    // to write it into.
    form.configure(nullptr, true, &delegate);
    title()->setFocus(Qt::MouseFocusReason);
    type(title(), QStringLiteral("Ab"));
    // Each report carries the full text so far, "A" and then "Ab", not the character typed.
    EXPECT_EQ(delegate.titles, QStringList({ "A", "Ab" }));
    // Text set by code is no keystroke.
    title()->setPlainText(QStringLiteral("Ab"));
    EXPECT_EQ(delegate.titles.size(), 2);
    // Nothing to create without an invitation.
    form.createButtonPressed();
    EXPECT_TRUE(delegate.created.empty());

    DraftCalendarInvite invite = sampleInvite();
    form.configure(&invite, true, &delegate);
    title()->setFocus(Qt::MouseFocusReason);
    // The title still holds "Ab", since this invitation has no name. The cursor goes to the end so
    // that the next letter makes "Abc".
    title()->moveCursor(QTextCursor::End);
    type(title(), QStringLiteral("c"));
    EXPECT_EQ(delegate.titles.back(), "Abc");
    // The invitation started without a name, so one keystroke wrote the whole title and not just
    // the "c".
    EXPECT_EQ(invite.name, QStringLiteral("Abc"));
}

TEST_F(EventFormTest, EachRowWritesItsValueIntoTheInvitationAndCancelUndoesNothing)
{
    DraftCalendarInvite invite = sampleInvite();
    form.configure(&invite, true, &delegate);
    title()->setFocus(Qt::MouseFocusReason);
    type(title(), QStringLiteral("Review"));

    // Cleared notes are no notes; a cleared location is the empty text.
    clear(notes());
    EXPECT_EQ(invite.notes, std::nullopt);
    clear(location());
    // Guards the dereference that follows: the location must hold a value, even if that value is
    // empty.
    ASSERT_TRUE(invite.location);
    EXPECT_EQ(*invite.location, QString());
    notes()->setFocus(Qt::MouseFocusReason);
    type(notes(), QStringLiteral("Bring figures"));
    EXPECT_EQ(invite.notes, QStringLiteral("Bring figures"));

    // Recipients are the field's tokens: one added, one deleted.
    TokenField *tokens = recipientsRow()->tokenField();
    tokens->setFocus(Qt::MouseFocusReason);
    // A comma ends an entry, so this one string makes two tokens and, with the one from the
    // invitation, three. Without the last comma the second address would stay plain text, as "dee"
    // does below.
    type(tokens, QStringLiteral("bo@example.com, Cy <cy@example.com>,"));
    // Added tokens reach the list once the field holds them.
    clock.advance(10ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(invite.recipients, QStringList({ "ann@example.com", "bo@example.com", "Cy <cy@example.com>" }));
    // Nothing is pending after the last comma, so Backspace removes the last token. The list is
    // read straight away: a removal needs no time to pass, unlike an addition.
    pressKey(tokens, Key::delete_);
    EXPECT_EQ(invite.recipients, QStringList({ "ann@example.com", "bo@example.com" }));
    // Typing alone is no token.
    type(tokens, QStringLiteral("dee"));
    EXPECT_EQ(invite.recipients.size(), 2);

    // Rows write into the invitation as they are edited, so Cancel reports once and leaves the
    // edits where they are.
    click(form.cancelButton());
    EXPECT_EQ(delegate.cancels, 1);
    EXPECT_TRUE(delegate.created.empty());
    EXPECT_EQ(invite.name, QStringLiteral("Review"));
    EXPECT_EQ(invite.location, QString());
    EXPECT_EQ(invite.notes, QStringLiteral("Bring figures"));
    EXPECT_EQ(invite.recipients, QStringList({ "ann@example.com", "bo@example.com" }));
    // The flag is set by creating, as the next test shows.
    EXPECT_FALSE(invite.attached);
}

TEST_F(EventFormTest, ReturnInTheTitleOnTheTableTheButtonAndARowsAskEachCreate)
{
    // The number of each way also goes into the typed title, "Plan 0" to "Plan 3", so a title left
    // from an earlier pass cannot match.
    enum class Way { titleReturn, tableReturn, button, rowAsks };
    for (Way way : { Way::titleReturn, Way::tableReturn, Way::button, Way::rowAsks }) {
        SCOPED_TRACE(int(way));
        // The delegate lives through all passes. Without this the count of one below would hold in
        // the first pass only.
        delegate.created.clear();
        DraftCalendarInvite invite = sampleInvite();
        form.configure(&invite, true, &delegate);
        // The invitation has no name, so from the second pass on the title still shows the text of
        // the pass before.
        clear(title());
        type(title(), QStringLiteral("Plan %1").arg(int(way)));
        // Needed for the Return case, where the end of editing proves something only if editing
        // was going on.
        ASSERT_TRUE(title()->isEditing());
        switch (way) {
        case Way::titleReturn:
            pressKey(title(), Key::return_);
            // The field's own Return ran too: the editing ended.
            EXPECT_FALSE(title()->isEditing());
            break;
        case Way::tableReturn:
            // The focus leaves the title first, so this Return reaches the table.
            form.tableView()->setFocus(Qt::MouseFocusReason);
            pressKey(form.tableView(), Key::return_);
            break;
        case Way::button:
            click(form.createButton());
            break;
        case Way::rowAsks:
            // Called directly, with no key or click, in place of a row that asks for creation.
            form.createEventTableViewShouldReturn();
            break;
        }
        ASSERT_EQ(delegate.created.size(), 1u);
        EXPECT_TRUE(delegate.created[0].attached);
        EXPECT_EQ(delegate.created[0].name, QStringLiteral("Plan %1").arg(int(way)));
        EXPECT_EQ(delegate.created[0].location, QStringLiteral("Room 4"));
        // The caller's own object is marked as well as the one reported, so the form works on the
        // invitation it was given.
        EXPECT_TRUE(invite.attached);
    }
}

TEST_F(EventFormTest, TabInTheTitleGoesToTheLocationOrOnWhenTheLocationRowHasNoCell)
{
    DraftCalendarInvite invite = sampleInvite();
    form.configure(&invite, true, &delegate);
    title()->setFocus(Qt::MouseFocusReason);
    pressKey(title(), Key::tab);
    EXPECT_TRUE(location()->hasFocus());
    // The title was empty, so a tab character typed into it would show here.
    EXPECT_EQ(title()->toPlainText(), "");

    // The table too short for the rows, scrolled to the last: row 0 has no
    // cell, and Tab moves the focus on as in any field.
    form.tableView()->setFixedHeight(40);
    // Lets the new height take effect before the scroll position is worked out. At the default
    // heights 37, 38 and 37 the rows end at 112, so a view 40 high at the bottom starts near 72,
    // well below row 0.
    QCoreApplication::processEvents();
    form.tableView()->scrollRowToVisible(2);
    form.tableView()->layoutSubtreeIfNeeded();
    // Without this the Tab below might only repeat the first case.
    ASSERT_EQ(form.tableView()->viewAt(0, 0), nullptr);
    title()->setFocus(Qt::MouseFocusReason);
    pressKey(title(), Key::tab);
    EXPECT_FALSE(title()->hasFocus());
    // The focus went to some other widget and was not simply dropped. Which one is left open.
    EXPECT_NE(QApplication::focusWidget(), nullptr);
}

TEST_F(EventFormTest, RowsKeepTheirDefaultHeightsUntilTheyReportAndChangeAtOnce)
{
    DraftCalendarInvite invite = sampleInvite();
    form.configure(&invite, true, &delegate);
    EXPECT_EQ(rowHeight(0), 37);
    EXPECT_EQ(rowHeight(1), 38);
    EXPECT_EQ(rowHeight(2), 37);
    // The defaults are not entered here; a row gets an entry when it reports a height.
    EXPECT_TRUE(form.rowHeights().empty());

    // A long text, then one keystroke: the row is its field's height at once.
    notes()->setPlainText(QString(400, QLatin1Char('w')).replace(QStringLiteral("wwwww"), QStringLiteral("word ")));
    // The text is now 80 times "word ", 400 characters with spaces to wrap at.
    notes()->setFocus(Qt::MouseFocusReason);
    notes()->moveCursor(QTextCursor::End);
    pressKey(notes(), Key::x);
    ASSERT_TRUE(notes()->lastSize());
    // A row is as high as its field plus the padding of its cell. The table and the form's record
    // must both show this sum, with no events processed in between.
    const int grown = notes()->lastSize()->height() + int(textRow(2)->padding());
    EXPECT_GT(grown, 37);
    EXPECT_EQ(rowHeight(2), grown);
    EXPECT_EQ(form.rowHeights().at(2), grown);
    EXPECT_EQ(rowHeight(0), 37);
    EXPECT_EQ(rowHeight(1), 38);

    // A cell not in the table is ignored.
    QWidget stray;
    // The widget has no row, so there is none to store 99 under and the single entry stays that of
    // row 2.
    form.createEventTableCellViewUpdatedHeight(&stray, 99);
    EXPECT_EQ(form.rowHeights().size(), 1u);

    // 10,000 pasted lines: all kept, the row no taller than the field's limit.
    QStringList lines;
    for (int i = 0; i < 10000; ++i)
        lines << QStringLiteral("line %1").arg(i);
    QApplication::clipboard()->setText(lines.join(u'\n'));
    // With everything selected, the paste replaces the long text in one edit.
    notes()->selectAll();
    notes()->paste();
    EXPECT_EQ(invite.notes, lines.join(u'\n'));
    ASSERT_TRUE(notes()->heightLimit());
    // The limit applies to the field's text area, so the cell's padding and the frame, once above
    // and once below, come on top.
    EXPECT_LE(rowHeight(2), *notes()->heightLimit() + textRow(2)->padding() + 2 * notes()->frameWidth());
    EXPECT_GE(rowHeight(2), 37);
}

TEST_F(EventFormTest, AnEscapeInAFieldStopsAtTheForm)
{
    DraftCalendarInvite invite = sampleInvite();
    form.configure(&invite, true, &delegate);
    // The window hears the keys its children leave: an Escape outside the form.
    outside->setFocus(Qt::MouseFocusReason);
    // Proves that an Escape can reach the window at all. Otherwise the empty list at the end would
    // mean nothing.
    pressKey(outside, Key::escape);
    ASSERT_EQ(window.keys, std::vector<int> { Qt::Key_Escape });
    window.keys.clear();

    title()->setFocus(Qt::MouseFocusReason);
    type(title(), QStringLiteral("Kept"));
    pressKey(title(), Key::escape);
    // The title's editing ended: the form's view has the focus.
    EXPECT_EQ(QApplication::focusWidget(), form.view());
    // A second Escape, now with the form's own view focused, must stop there too.
    pressKey(form.view(), Key::escape);
    // The casts give the list one element type, since the fields are of two different classes.
    for (QWidget *field : { static_cast<QWidget *>(location()), static_cast<QWidget *>(notes()),
             static_cast<QWidget *>(recipientsRow()->tokenField()) }) {
        field->setFocus(Qt::MouseFocusReason);
        pressKey(field, Key::escape);
    }
    // Covers five Escapes: title, form view, location, notes and recipients.
    EXPECT_TRUE(window.keys.empty());
    EXPECT_EQ(invite.name, QStringLiteral("Kept"));
    EXPECT_EQ(delegate.cancels, 0);
}

} // namespace
} // namespace orvanta::test
