// The composer's calendar button offscreen: its menu shown by a click, the
// real calendar pop-over it opens over the composer's window, and what Save
// and Done do to the draft, its page, the store file and the icon. The zone
// and locale are fixed before the first date; the draft store writes to the
// test's store file, and what it sends goes to the service double.
#include "app/compose/RecipientsHeaderFixture.h"

#include "calendar/CalendarViewController.h"
#include "calendar/CreateEventRecipientsTableCellView.h"
#include "calendar/CreateEventViewController.h"
#include "calendar/EditingTableView.h"
#include "calendar/grid/SCKEventManager.h"
#include "calendar/grid/SCKEventView.h"
#include "calendar/grid/SCKWeekView.h"
#include "compose/ComposeDraftView.h"
#include "controls/Button.h"
#include "controls/DatePicker.h"
#include "controls/MenuViewController.h"
#include "controls/MessageWebView.h"
#include "controls/TextField.h"
#include "controls/TokenField.h"
#include "kit/NamedImage.h"
#include "kit/PopoverWindowController.h"
#include "popovers/GemButton.h"

#include "Base/Network/SessionToken.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftCalendarInvite.h"
#include "Drafts/DraftStore.h"
#include "localservice/LocalServiceState.h"

#include "core/SupportingFiles/UserCalendar.h"
#include "support/ServiceDouble.h"
#include "support/Wait.h"
#include "support/widgets/Screenshot.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSpinBox>
#include <QWebEngineScript>

#include <algorithm>
#include <chrono>
#include <mutex>

using namespace std::chrono_literals;

namespace orvanta::test {
namespace {

// The locale set before any widget, put back after.
struct ComposeCalendarLocale {
    ComposeCalendarLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~ComposeCalendarLocale() { QLocale::setDefault(previous); }
    // Members are initialised before the constructor's body runs, so this still gets the default
    // that was in force earlier.
    QLocale previous;
};

// Icons have no name to compare, so they are compared as pixels, drawn at the size that iconIs()
// uses too.
QImage composeCalendarIcon(const QString &name)
{
    return QIcon(kit::namedImage(name)).pixmap(20).toImage();
}

class ComposeCalendarTest : public RecipientsHeaderFixture {
protected:
    void SetUp() override
    {
        // Exported first, so whatever the base fixture sets up already finds the service double in
        // the environment.
        service.exportEnvironment();
        RecipientsHeaderFixture::SetUp();
        // The user's session at the local service, which takes the drafts.
        ASSERT_TRUE(SessionToken::save("session-calendar"));
        // The records tie the token saved above to a user. Without that pair the service would
        // have no session for the drafts the store sends.
        auto state = std::make_shared<localservice::LocalServiceState>(0);
        {
            // The inner scope releases the lock before the state is handed to the service, which
            // has its own use for it.
            std::lock_guard lock(state->mutex);
            localservice::UserRecords &user = state->users[QStringLiteral("u1")];
            user.id = QStringLiteral("u1");
            user.user = QJsonObject { { "id", "u1" } };
            state->sessions[QStringLiteral("session-calendar")] = QStringLiteral("u1");
        }
        service.serveLocalState(state);
        makeComposer();
        // Room under the toolbar for the menu.
        auto *below = new QWidget;
        below->setFixedHeight(200);
        window.layout()->addWidget(below);
        window.resize(800, 1000);
        // Active as well as shown, because the tests check where the keyboard focus goes.
        showActive(&window);
    }
    // The pop-overs are reached through static functions and would carry over into the next test.
    // They are closed while the composer they were opened from still exists, and the composer is
    // deleted before the session and the base fixture go.
    void TearDown() override
    {
        if (PopoverWindowController *shown = CalendarViewController::popover())
            shown->closeNow();
        if (MenuViewController::popover().isShown())
            MenuViewController::popover().close();
        delete composer;
        SessionToken::remove();
        RecipientsHeaderFixture::TearDown();
    }

    // A reply-like draft of two To and one Cc, loaded and reported.
    std::shared_ptr<Draft> loadDraft(const QString &body = QStringLiteral("<p>Hello</p>"))
    {
        auto draft = headerDraft(
            { QStringLiteral("ann@x.example"), QStringLiteral("bo@x.example") }, { QStringLiteral("cy@x.example") });
        // Counted up so that several drafts in one test never share an entry in the store.
        draft->id = QStringLiteral("calendar-draft-") + QString::number(++drafts);
        draft->isNew = true;
        draft->body = body;
        composer->load(draft, false);
        // An EXPECT and not an ASSERT, as the latter returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(waitForPage());
        return draft;
    }
    // The page loads outside this thread's control, so each try lets events and the test clock run
    // a little before it looks for a report with content.
    bool waitForPage()
    {
        return waitFor([&] {
            run(20ms);
            return composer->webView() && composer->pageReport().content.has_value();
        });
    }
    // Moves the test clock in frames of 16 ms and handles events before each. Spans are rounded up
    // to whole frames: 20 ms makes two frames, 32 ms, and 300 ms makes nineteen, 304 ms. The last
    // round of events deals with whatever the final step set off.
    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock->advance(0.016);
        }
        QCoreApplication::processEvents();
    }
    int blocksInPage(const QString &id)
    {
        // querySelectorAll returns all elements with the id, so a block inserted twice counts as
        // 2. getElementById would hide the second.
        return evaluateInEditor(QStringLiteral("document.querySelectorAll('[id=\"%1\"]').length").arg(id)).toInt();
    }
    // The calendar button clicked: the menu it shows.
    MenuViewController *openMenu()
    {
        // Remembered so that a menu left from an earlier click is not taken for a new one. The
        // result is null unless the click put up a different menu and it is showing.
        MenuViewController *before = MenuViewController::current();
        click(composer->calendarInviteButton());
        run(50ms);
        MenuViewController *menu = MenuViewController::current();
        return menu != before && MenuViewController::popover().isShown() ? menu : nullptr;
    }
    // A row of the menu clicked: the calendar it opened, if any.
    CalendarViewController *pick(MenuViewController *menu, int row)
    {
        PopoverWindowController *before = CalendarViewController::popover();
        // The row is hit in the middle, in the coordinates of the list's viewport. The run after
        // it gives the menu time to close and the calendar time to open.
        click(menu->tableView()->viewport(), menu->tableView()->rectOfRow(row).center());
        run(300ms);
        PopoverWindowController *shown = CalendarViewController::popover();
        // As in openMenu(), a pop-over that was there before the click does not count as opened by
        // it.
        if (!shown || shown == before || !shown->isShown())
            return nullptr;
        return dynamic_cast<CalendarViewController *>(shown->contentViewController());
    }
    CalendarViewController *openFromMenu(int row)
    {
        MenuViewController *menu = openMenu();
        return menu ? pick(menu, row) : nullptr;
    }
    bool iconIs(const QString &name) const
    {
        // Compares the drawn images, so the button's icon and the named one must be rendered at
        // the same size.
        return composer->calendarInviteButton()->icon().pixmap(20).toImage() == composeCalendarIcon(name);
    }
    bool editorHasFocus() const
    {
        // The window's focus widget is used because it does not depend on the desktop making the
        // window active. A web view passes its focus on to an inner widget, so a descendant counts
        // too.
        QWidget *focus = window.focusWidget();
        MessageWebView *editor = composer->webView();
        return editor && focus && (focus == editor || editor->isAncestorOf(focus));
    }
    // The draft as the store file holds it.
    std::optional<Draft> stored(const Draft &draft) const { return DraftStore::sharedInstance().fetch(draft.id); }
    static QDateTime local(int day, int hour, int minute = 0)
    {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::LocalTime);
    }
    // In the days the calendar shows from the clock's today, 1 January 2024.
    static QDateTime shownDay(int day, int hour, int minute = 0)
    {
        // Day 0 is 1 January, so shownDay(1, 9) is 9:00 on the 2nd.
        return QDateTime(QDate(2024, 1, 1 + day), QTime(hour, minute), Qt::LocalTime);
    }
    // A click on the calendar's grid at a shown day (0 the first) and time,
    // on the box there if there is one.
    static void clickGrid(CalendarViewController *calendar, int day, int hour, int minute = 0)
    {
        SCKWeekView *week = calendar->weekView();
        const QRectF content = week->contentRect();
        // The x is the middle of the column. The 3 added to y keeps the point just inside the row
        // after rounding down, and not on the line above it.
        const QPoint at(int(content.x() + (day + 0.5) * content.width() / double(week->dayCount())),
            int(week->yForHour(hour, minute) + 3));
        // childAt() gives null over the bare grid, and the click then goes to the week view
        // itself. Over a box it must go to the box, as a mouse event sent to the view would pass
        // it by.
        QWidget *target = week->childAt(at);
        if (!target)
            target = week;
        click(target, target->mapFrom(week, at));
    }

    // Built, like the locale below it, before SetUp() makes the composer, so no widget is created
    // with another zone or language.
    const UserCalendar calendar { "en_US", "Europe/Berlin" };
    const ComposeCalendarLocale locale;
    ServiceDouble service;
    int drafts = 0;
};

TEST_F(ComposeCalendarTest, TheMenuNamesWhatTheDraftAndItsPageHoldAndShowsBelowTheButton)
{
    struct Case {
        const char *name;
        bool invite;
        bool remembered;
        bool blockInPage;
        QStringList items;
    };
    // The times count as present when the composer remembers them or when the page already holds
    // their block. The invitation is decided by the draft alone.
    const Case cases[] = {
        { "neither", false, false, false, { "Send a calendar invite", "Propose times to meet" } },
        { "invitation", true, false, false, { "Edit Calendar Invite", "Propose times to meet" } },
        { "both", true, true, false, { "Edit Calendar Invite", "Edit times to meet" } },
        { "times in a loaded page", false, false, true, { "Send a calendar invite", "Edit times to meet" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The composer is kept through the loop, so times remembered for the case before must be
        // cleared.
        composer->setAvailabilities({});
        const QString body = c.blockInPage
            ? QStringLiteral("<p>Hi</p><div id=\"ov-calendar-availability\"><div>times</div></div>")
            : QStringLiteral("<p>Hi</p>");
        std::shared_ptr<Draft> draft = loadDraft(body);
        if (c.blockInPage) {
            // The report about the block may come later than the first one with content, so it is
            // waited for separately.
            ASSERT_TRUE(waitFor([&] {
                run(20ms);
                return composer->pageReport().calendarAvailability;
            }));
        }
        // Set on the draft after loading. The composer holds the same draft object, so the menu
        // sees the invitation although the page has no card.
        if (c.invite)
            draft->calendarInvite = DraftCalendarInvite(*draft);
        if (c.remembered)
            composer->setAvailabilities({ SCKCalendarEvent::availability(local(4, 9), 30.0) });
        MenuViewController *menu = openMenu();
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->items(), c.items);
        EXPECT_EQ(MenuViewController::popover().shownEdge(), Popover::Edge::bottom);
        const QWidget *frame = MenuViewController::popover().frame();
        GemButton *button = composer->calendarInviteButton();
        // Both positions are turned into screen coordinates, because the menu's frame and the
        // button need not share a parent.
        EXPECT_GE(frame->mapToGlobal(QPoint(0, 0)).y(), button->mapToGlobal(QPoint(0, button->height())).y());
        MenuViewController::popover().close();
        run(50ms);
    }

    // Without a draft the button shows nothing.
    composer->setDraft(nullptr);
    EXPECT_FALSE(openMenu());
}

TEST_F(ComposeCalendarTest, TheFirstItemOpensANewInvitationOfTheDraftOrACopyOfItsOwn)
{
    std::shared_ptr<Draft> draft = loadDraft();
    CalendarViewController *form = openFromMenu(0);
    ASSERT_TRUE(form);
    ASSERT_EQ(form->option().kind(), SchedulingOption::Kind::calendarEvent);
    ASSERT_TRUE(form->option().invite());
    EXPECT_TRUE(form->option().isNew());
    // The To addresses come first and the Cc address after them.
    EXPECT_EQ(form->option().invite()->recipients,
        QStringList(
            { QStringLiteral("ann@x.example"), QStringLiteral("bo@x.example"), QStringLiteral("cy@x.example") }));
    // The second row of the form's table holds the recipients. The cast gives null if another kind
    // of row is there.
    auto *recipientsRow = dynamic_cast<CreateEventRecipientsTableCellView *>(
        form->createEventViewController()->tableView()->viewAt(0, 1));
    ASSERT_TRUE(recipientsRow);
    EXPECT_EQ(recipientsRow->tokenField()->tokens().size(), 3);
    // Opening it changes nothing in the draft.
    EXPECT_FALSE(draft->calendarInvite);
    // Cancelled: the draft and its body as they were, nothing stored.
    form->createEventViewController()->titleTextField()->setFocus();
    // An edit before cancelling, so that the checks below show it was dropped and not merely that
    // nothing had been changed.
    type(form->createEventViewController()->titleTextField(), QStringLiteral("Changed"));
    click(form->createEventViewController()->cancelButton());
    run(400ms);
    EXPECT_FALSE(draft->calendarInvite);
    EXPECT_EQ(draft->body, QStringLiteral("<p>Hello</p>"));
    // Neither loading a draft nor opening the form writes to the store, so there is no entry to
    // fetch.
    EXPECT_FALSE(stored(*draft));

    // With an invitation: a copy of it, not new, the draft's own untouched
    // by edits in the form.
    DraftCalendarInvite own(*draft);
    own.name = QStringLiteral("Review");
    own.start = local(10, 9);
    own.end = local(10, 10);
    draft->calendarInvite = own;
    form = openFromMenu(0);
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->option().isNew());
    // Compares the values: the form starts with everything the draft's invitation holds, its name
    // and times included.
    EXPECT_EQ(*form->option().invite(), own);
    EXPECT_EQ(form->createEventViewController()->titleTextField()->toPlainText(), QStringLiteral("Review"));
    form->createEventViewController()->titleTextField()->setFocus();
    type(form->createEventViewController()->titleTextField(), QStringLiteral(", edited, then cancelled"));
    click(form->createEventViewController()->cancelButton());
    run(400ms);
    // Had the form worked on the draft's own invitation, the typed text would now be part of its
    // name.
    EXPECT_EQ(draft->calendarInvite, own);
}

TEST_F(ComposeCalendarTest, TheSecondItemOpensTheRememberedTimes)
{
    loadDraft();
    // Two different lengths, 30 and 90 minutes, so a default length put in for either would show.
    const SCKCalendarEvents earlier { SCKCalendarEvent::availability(local(4, 9), 30.0),
        SCKCalendarEvent::availability(local(5, 14), 90.0) };
    composer->setAvailabilities(earlier);
    CalendarViewController *times = openFromMenu(1);
    ASSERT_TRUE(times);
    ASSERT_EQ(times->option().kind(), SchedulingOption::Kind::sendAvailability);
    ASSERT_EQ(times->option().events().size(), 2u);
    EXPECT_EQ(times->option().events()[1]->scheduledDate(), local(5, 14));
    EXPECT_EQ(times->option().events()[1]->duration(), 90.0);
    // Both on the grid's list at once, as they were.
    ASSERT_EQ(times->ownEvents().size(), 2u);
    // The slots keep their order and their lengths in the grid's own list, and the helper text
    // counts them.
    EXPECT_EQ(times->ownEvents()[0]->duration(), 30.0);
    EXPECT_EQ(times->ownEvents()[1]->scheduledDate(), local(5, 14));
    EXPECT_EQ(times->helperTextLabel()->text(), QStringLiteral("2 available times selected"));
}

TEST_F(ComposeCalendarTest, SaveByClickPutsTheCardInTheBodyStoresTheDraftAndFoldsTheHeader)
{
    std::shared_ptr<Draft> draft = loadDraft();
    // Remembered beforehand, so the test can show that saving an invitation makes the composer
    // forget them.
    composer->setAvailabilities({ SCKCalendarEvent::availability(local(4, 9), 30.0) });
    // Unfolded first, since the check that saving folds the header would otherwise pass without
    // anything happening.
    composer->recipientsView()->showExpanded(true);
    CalendarViewController *form = openFromMenu(0);
    ASSERT_TRUE(form);
    // Markup and an ampersand in the name, to see further down that they reach the page as
    // characters.
    form->createEventViewController()->titleTextField()->setPlainText(QStringLiteral("<b>Kick-off</b> & plans"));
    // Column 1 is the second shown day, 2 January. One click makes an event of an hour, hence the
    // end at 10:00.
    clickGrid(form, 1, 9);
    click(form->createEventViewController()->createButton());
    run(400ms);

    ASSERT_TRUE(composer->draft()->calendarInvite);
    EXPECT_EQ(composer->draft()->calendarInvite->name, QStringLiteral("<b>Kick-off</b> & plans"));
    EXPECT_EQ(composer->draft()->calendarInvite->start, shownDay(1, 9));
    EXPECT_EQ(composer->draft()->calendarInvite->end, shownDay(1, 10));
    EXPECT_TRUE(composer->availabilities().empty());
    // The store's copy of it, once the store has announced the save.
    EXPECT_EQ(composer->draft()->id, draft->id);
    // Stored at once, with the card.
    const std::optional<Draft> saved = stored(*draft);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->body.contains(QStringLiteral("id=\"ov-calendar-invite\"")));
    ASSERT_TRUE(saved->calendarInvite);
    // The stored invitation must be the one the composer holds, not a second one made on the way
    // to the store.
    EXPECT_EQ(saved->calendarInvite->id, composer->draft()->calendarInvite->id);
    // The page shown again: one card, the name as text, the header folded,
    // the editor focused and the icon blue.
    ASSERT_TRUE(waitForPage());
    // After a save the page is loaded again. Its content is reported first, and the card's flag
    // can follow later.
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return composer->pageReport().calendarInvite;
    }));
    EXPECT_EQ(blocksInPage(QStringLiteral("ov-calendar-invite")), 1);
    EXPECT_EQ(blocksInPage(QStringLiteral("ov-calendar-availability")), 0);
    // Were the name inserted as markup, there would be a b element inside the card. None may
    // exist, and the next check finds the tags as plain text.
    EXPECT_EQ(evaluateInEditor(QStringLiteral("document.querySelectorAll('#ov-calendar-invite b').length")).toInt(), 0);
    EXPECT_TRUE(evaluateInEditor(QStringLiteral("document.getElementById('ov-calendar-invite').textContent"))
                    .toString()
                    .contains(QStringLiteral("<b>Kick-off</b> & plans")));
    // What was written before the save has to survive the insertion of the card.
    EXPECT_TRUE(
        evaluateInEditor(QStringLiteral("document.body.textContent")).toString().contains(QStringLiteral("Hello")));
    EXPECT_FALSE(composer->recipientsView()->expanded());
    EXPECT_TRUE(editorHasFocus());
    EXPECT_TRUE(iconIs(QStringLiteral("SendInviteIcon-Blue-20")));
    // The menu now offers to edit it.
    MenuViewController *menu = openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->items().at(0), QStringLiteral("Edit Calendar Invite"));
}

TEST_F(ComposeCalendarTest, DoneByClickReplacesTheInvitationWithTheOfferedTimes)
{
    std::shared_ptr<Draft> draft = loadDraft();
    DraftCalendarInvite invite(*draft);
    invite.name = QStringLiteral("Review");
    invite.start = local(10, 9);
    invite.end = local(10, 10);
    // Puts the card into the body along with the invitation, and the draft is then loaded again so
    // that the page shows it too.
    draft->injectCalendarInvite(invite);
    composer->load(draft, false);
    ASSERT_TRUE(waitForPage());
    composer->recipientsView()->showExpanded(true);

    CalendarViewController *times = openFromMenu(1);
    ASSERT_TRUE(times);
    // The draft has an invitation but no times, so this form starts with an empty list.
    ASSERT_TRUE(times->ownEvents().empty());
    // The two clicks select 9:00 on 1 January and 14:30 on the 4th. Both become slots of an hour.
    clickGrid(times, 0, 9);
    clickGrid(times, 3, 14, 30);
    click(times->sendButton());
    run(400ms);

    // The invitation gone, the times remembered, the icon blue at once.
    EXPECT_FALSE(composer->draft()->calendarInvite);
    ASSERT_EQ(composer->availabilities().size(), 2u);
    EXPECT_EQ(composer->availabilities()[1]->scheduledDate(), shownDay(3, 14, 30));
    EXPECT_EQ(composer->availabilities()[1]->duration(), 60.0);
    // Checked before waiting for the page: the remembered times alone turn the icon blue, and the
    // page's report later confirms it.
    EXPECT_TRUE(iconIs(QStringLiteral("SendInviteIcon-Blue-20")));
    // The old card must leave the body as well as the invitation leaving the draft, or the message
    // would offer both.
    EXPECT_FALSE(composer->draft()->body.contains(QStringLiteral("ov-calendar-invite")));
    EXPECT_TRUE(composer->draft()->body.contains(QStringLiteral("ov-calendar-availability")));
    const std::optional<Draft> saved = stored(*draft);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->calendarInvite);
    // The second slot under its day (the locale's time texts may hold a
    // narrow space before the AM/PM mark).
    EXPECT_TRUE(
        saved->body.contains(QRegularExpression(QStringLiteral("Thu, Jan 04</div><div[^>]*>2:30.PM - 3:30.PM<"))))
        << saved->body.toStdString();

    ASSERT_TRUE(waitForPage());
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return composer->pageReport().calendarAvailability;
    }));
    // The page is counted apart from the body, since the editor could still show a card the draft
    // no longer has.
    EXPECT_EQ(blocksInPage(QStringLiteral("ov-calendar-invite")), 0);
    EXPECT_EQ(blocksInPage(QStringLiteral("ov-calendar-availability")), 1);
    EXPECT_TRUE(iconIs(QStringLiteral("SendInviteIcon-Blue-20")));
    EXPECT_FALSE(composer->recipientsView()->expanded());
    EXPECT_TRUE(editorHasFocus());
    MenuViewController *menu = openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->items(), QStringList({ "Send a calendar invite", "Edit times to meet" }));

    // And an invitation after them: the times forgotten, only the card.
    CalendarViewController *form = pick(menu, 0);
    ASSERT_TRUE(form);
    // Done removed the earlier invitation, so the first item starts a new one and does not bring
    // the old one back.
    EXPECT_TRUE(form->option().isNew());
    clickGrid(form, 2, 9);
    click(form->createEventViewController()->createButton());
    run(400ms);
    EXPECT_TRUE(composer->availabilities().empty());
    ASSERT_TRUE(composer->draft()->calendarInvite);
    // The replacement works in this direction too: the block of times leaves the body when a card
    // is put in.
    EXPECT_FALSE(composer->draft()->body.contains(QStringLiteral("ov-calendar-availability")));
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return composer->pageReport().calendarInvite;
    }));
    EXPECT_EQ(blocksInPage(QStringLiteral("ov-calendar-availability")), 0);
    EXPECT_EQ(blocksInPage(QStringLiteral("ov-calendar-invite")), 1);
}

TEST_F(ComposeCalendarTest, WithoutADraftTheCallbacksDoNothing)
{
    std::shared_ptr<Draft> draft = loadDraft();
    // Kept so that the last checks can tell whether the web view was replaced.
    MessageWebView *editor = composer->webView();
    composer->setDraft(nullptr);
    // Called directly, as the menu does not open without a draft. This is the case of a pop-over
    // finishing after the draft has gone.
    composer->calendarInviteCreated(DraftCalendarInvite(*draft));
    composer->availabilitiesSelected({ SCKCalendarEvent::availability(local(4, 9), 30.0) });
    run(100ms);
    EXPECT_TRUE(composer->availabilities().empty());
    EXPECT_FALSE(draft->calendarInvite);
    EXPECT_EQ(draft->body, QStringLiteral("<p>Hello</p>"));
    // The draft let go of must not be changed or stored through a callback that arrives late.
    EXPECT_FALSE(stored(*draft));
    EXPECT_EQ(composer->webView(), editor);
    EXPECT_TRUE(iconIs(QStringLiteral("SendInviteIcon-Gray-20")));
}

TEST_F(ComposeCalendarTest, LongMarkedUpFieldsAndTwoHundredSlotsReachThePageAsText)
{
    std::shared_ptr<Draft> draft = loadDraft();
    // A name of 100,000 characters, right-to-left, with markup.
    DraftCalendarInvite invite(*draft);
    // Markup with an id and a source of its own, text of both directions and a very long tail in
    // one field, so escaping and length are tested together.
    invite.name
        = QStringLiteral("<img id=\"x\" src=\"y\"><b>\u05e9\u05dc\u05d5\u05dd</b>") + QString(100000, QLatin1Char('a'));
    invite.location = QStringLiteral("<script>document.title='ran'</script>");
    invite.start = local(10, 9);
    invite.end = local(10, 10);
    // Handed straight to the callback, which takes the same path as a save without typing 100,000
    // characters into the form.
    composer->calendarInviteCreated(invite);
    ASSERT_TRUE(waitForPage());
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return composer->pageReport().calendarInvite;
    }));
    // The card's close bar aside, no markup from the fields.
    EXPECT_EQ(evaluateInEditor(QStringLiteral("document.querySelectorAll('#ov-calendar-invite "
                                              "img:not(.ov-lp-close-buttons img), #ov-calendar-invite b, "
                                              "#ov-calendar-invite script').length"))
                  .toInt(),
        0);
    // At least the length of the tail, so the name was not cut on its way to the page.
    EXPECT_GE(
        evaluateInEditor(QStringLiteral("document.getElementById('ov-calendar-invite').textContent.length")).toInt(),
        100000);

    // 200 slots, one past midnight and one in the spring clock change's gap.
    SCKCalendarEvents slots;
    // One slot an hour from 8:00 on 1 March, each of 30 minutes, so none touch. The last begins
    // 197 hours later, at 13:00 on the 9th.
    for (int i = 0; i < 198; ++i)
        slots.push_back(SCKCalendarEvent::availability(local(1, 8).addSecs(i * 3600), 30.0));
    // Runs from 23:30 to 1:00 on the next day.
    slots.push_back(SCKCalendarEvent::availability(local(20, 23, 30), 90.0));
    // On this Sunday clocks in Berlin go from 2:00 straight to 3:00, so 2:30 does not occur.
    slots.push_back(SCKCalendarEvent::availability(QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::LocalTime), 60.0));
    // A wall time the clock skips is no date-time here: the block leaves it
    // out, and the view still remembers all it was handed.
    const auto listed = int(
        std::count_if(slots.begin(), slots.end(), [](const auto &slot) { return slot->scheduledDate().isValid(); }));
    // The count is taken from isValid() and not fixed, so the checks below hold whether Qt rejects
    // the skipped time, which gives 199, or moves it to one that exists, which gives 200.
    EXPECT_GE(listed, 199);
    composer->availabilitiesSelected(slots);
    EXPECT_EQ(composer->availabilities().size(), 200u);
    // Handing over times drops the invitation set earlier in this test, just as the Done button
    // does.
    EXPECT_FALSE(composer->draft()->calendarInvite);
    ASSERT_TRUE(waitForPage());
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return composer->pageReport().calendarAvailability;
    }));
    EXPECT_EQ(blocksInPage(QStringLiteral("ov-calendar-invite")), 0);
    // Each listed slot is one element of this class, so the number shows that none was lost or put
    // in twice.
    EXPECT_EQ(
        evaluateInEditor(QStringLiteral("document.querySelectorAll('.ov-calendar-availability-range').length")).toInt(),
        listed);
    const std::optional<Draft> saved = stored(*draft);
    ASSERT_TRUE(saved);
    // Counts the class name in the stored text. It matches the page's count only while the name
    // occurs once for each slot and nowhere else in the body.
    EXPECT_EQ(saved->body.count(QStringLiteral("ov-calendar-availability-range")), listed);
}

} // namespace
} // namespace orvanta::test
