// Calendar: the calendar store over the demo's calendars, invitations in
// the reading pane and from the composer.
#include "EndToEndFixture.h"

#include "calendar/CalendarViewController.h"
#include "calendar/CreateEventRecipientsTableCellView.h"
#include "calendar/CreateEventTextTableCellView.h"
#include "calendar/CreateEventViewController.h"
#include "calendar/EditingTableView.h"
#include "calendar/grid/SCKEventHolder.h"
#include "calendar/grid/SCKEventManager.h"
#include "calendar/grid/SCKEventView.h"
#include "calendar/grid/SCKWeekView.h"
#include "controls/CalendarScrollView.h"
#include "controls/TokenField.h"
#include "popovers/CalendarAccountTableCellView.h"
#include "popovers/CalendarAccountsTableViewControllerDataSource.h"
#include "popovers/ContactsSuggestionViewController.h"
#include "popovers/LocationsTableViewControllerDataSource.h"

#include "Contacts/ContactStore.h"
#include "SupportingFiles/EmailAddressHelpers.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include <algorithm>
#include <map>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The demo's calendar folder, as scripts/start-demo.sh lays it out.
void copyDemoCalendars()
{
    // The folder and the file name both matter: the store lists Work/Team.ics as the calendar Team
    // of the source Work. As this asserts, callers wrap it in ASSERT_NO_FATAL_FAILURE.
    for (const char *file : { "Work/Team.ics", "Personal/Home.ics" }) {
        const QString target = ICalendarFolderBackend::standardFolder() + "/" + file;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        // QFile::copy fails when the target exists, so an earlier copy goes first. With none
        // there, remove returns false, which does no harm.
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANTA_DEMO_CALENDARS "/") + file, target)) << file;
    }
}

// A click on the calendar's grid at a shown day (0 the first) and time, as a
// user points: on the box there, if any, else on the grid.
void clickCalendarAt(CalendarViewController *calendar, int day, int hour, int minute = 0)
{
    // The point is the middle of the day's column: with 7 days over 700 pixels, day 2 is at 2.5 *
    // 100 = 250 from the content's left edge. Three pixels below the hour's line put it inside the
    // slot and not on its border.
    SCKWeekView *week = calendar->weekView();
    const QRectF content = week->contentRect();
    const QPoint at(int(content.x() + (day + 0.5) * content.width() / double(week->dayCount())),
        int(week->yForHour(hour, minute) + 3));
    // childAt gives null where no child widget lies, and then the grid itself takes the click. An
    // event's box at that place would take it instead, so a test that wants a new event has to
    // choose a free hour.
    QWidget *target = week->childAt(at);
    if (!target)
        target = week;
    // The point was worked out in the grid's coordinates and has to be translated into those of
    // the widget clicked. mapFrom needs the grid to be that widget or one of its ancestors, which
    // childAt guarantees.
    click(target, target->mapFrom(week, at));
}

// The titles of the events the grid shows, and how many of each.
std::map<QString, int> calendarShows(CalendarViewController *calendar)
{
    // A holder counts when it has an event, a view and a place on the grid, so an event that is
    // loaded but not laid out is left out. A repeating event adds one for each of its boxes.
    std::map<QString, int> titles;
    for (const auto &holder : calendar->eventManager().managedEventHolders()) {
        if (holder->representedObject() && holder->owningView() && holder->owningView()->isPlaced())
            ++titles[holder->representedObject()->title()];
    }
    // A title not shown has no entry. The tests read the map with operator[], which gives 0 for
    // such a title.
    return titles;
}

// Today at that time in the user's zone: the grid's first day.
QDateTime todayAt(int day, int hour)
{
    // The days are added to the date before the hour is set, so todayAt(1, 10) is 10:00 tomorrow
    // by the wall clock even when the clocks change overnight.
    return QDateTime(QDate::currentDate().addDays(day), QTime(hour, 0), Qt::LocalTime);
}

// Works on the store directly and opens no main window. It makes three queries in turn, the
// calendars, a week's events and a place search, and asserts that each has completed before
// reading its first value.
TEST_F(EndToEndTest, TheCalendarStoreReadsTheDemoCalendarsAndSearchesPlacesAtTheService)
{
    // The demo's calendar folder, as scripts/start-demo.sh lays it out.
    const QString calendars = ICalendarFolderBackend::standardFolder();
    // The files are laid down before the launch, so they are there whenever the store first reads
    // the folder.
    for (const char *file : { "Work/Team.ics", "Personal/Home.ics" }) {
        const QString target = calendars + "/" + file;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANTA_DEMO_CALENDARS "/") + file, target)) << file;
    }
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());

    CalendarStore &store = CalendarStore::instance();
    const auto listed = store.calendars().blockingWait();
    ASSERT_TRUE(listed.completed);
    QStringList titles;
    for (const LocalCalendar &calendar : listed.values.at(0))
        titles.append(calendar.sourceTitle + "/" + calendar.title);
    // The order is part of the check: Work comes before Personal, which is not alphabetical. The
    // names come from the paths, so Personal/Home.ics reads as Personal/Home.
    EXPECT_EQ(titles, QStringList({ "Work/Team", "Personal/Home" }));

    // This week of the user's own calendar, Monday to Monday.
    const QDate today = QDate::currentDate();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back 1 - 3 = -2 days,
    // a Sunday 6 days, and a Monday stays where it is.
    const QDateTime monday(today.addDays(1 - today.dayOfWeek()), QTime(0, 0), Qt::LocalTime);
    const auto week = store.eventsForRange(monday, monday.addDays(7)).blockingWait();
    ASSERT_TRUE(week.completed);
    EXPECT_EQ(store.status(), AccessStatus::granted);
    const std::vector<CalendarItem> &items = week.values.at(0);
    const auto meeting
        = std::find_if(items.begin(), items.end(), [](const CalendarItem &item) { return item.title == "Team sync"; });
    // Asserted before the iterator is dereferenced; a week without the meeting would leave it at
    // the end.
    ASSERT_NE(meeting, items.end());
    // Compared in the zone of Berlin, so the result does not depend on the machine's own. The same
    // instant is 08:00 UTC in summer and 09:00 in winter.
    EXPECT_EQ(meeting->start.toTimeZone(QTimeZone("Europe/Berlin")).time(), QTime(10, 0));
    EXPECT_TRUE(std::any_of(meeting->attendees.begin(), meeting->attendees.end(), [](const CalendarAttendee &attendee) {
        return attendee.isCurrentUser;
    })) << "the demo user is one of the attendees";
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const CalendarItem &item) { return item.allDay; }));

    const auto places = store.location("harbour").blockingWait();
    ASSERT_TRUE(places.completed) << (places.error ? places.error->description().toStdString() : "");
    // A completed search can still carry an empty value, so that is ruled out before the places
    // are read.
    ASSERT_TRUE(places.values.at(0));
    QStringList names;
    for (const Place &place : places.values.at(0)->places)
        names.append(place.name);
    EXPECT_EQ(names, QStringList({ "Harbour Conference Centre", "Harbour Café" }));
}

// The Gmail-style invitation to an event only Google Calendar holds: the
// card under the header shows its name and time; Preview shows the file in
// the preview window; Accept sends the reply, which the service's event then
// holds, and the thread goes to the archive.
TEST_F(ReadingPaneActionsEndToEndTest, AnInvitationsCardShowsItsEventAndAcceptArchivesTheThread)
{
    // The demo's calendar folder, as scripts/start-demo.sh lays it out.
    for (const char *file : { "Work/Team.ics", "Personal/Home.ics" }) {
        const QString target = ICalendarFolderBackend::standardFolder() + "/" + file;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANTA_DEMO_CALENDARS "/") + file, target)) << file;
    }
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1440, 820), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(syncsAtRest());

    const QString invitation = QStringLiteral("invitethread000000000002");
    const QString uid = QStringLiteral("demo-invitation-budget-check-in@orvanta.invalid");
    // The Google Calendar's copy of the event, read with the mailbox's token.
    const auto serviceEvent = [&uid] {
        // Asks the service itself and not the application's store: first for a token, then for the
        // event. Any failure gives an empty object, from which selfReply makes an empty string, so
        // a polling caller simply tries again.
        Outcome<QString> token;
        token.subscribe(UserStore::sharedInstance().fetchToken(QStringLiteral("google")));
        if (!token.waitForEnd() || token.values().size() != 1)
            return QJsonObject();
        Outcome<std::optional<QJsonValue>> answer;
        answer.subscribe(API::create()->googleCalendarRequest(HTTPMethod::get,
            QStringLiteral("v3/calendars/primary/events"), token.values().front(), QJsonObject { { "iCalUID", uid } }));
        if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
            return QJsonObject();
        // An answer without a matching event has an empty items array. Its first() is then an
        // undefined value, and toObject makes an empty object of that.
        return answer.values().front()->toObject().value("items").toArray().first().toObject();
    };
    const auto selfReply = [](const QJsonObject &event) {
        // Google marks the mailbox's own entry among the attendees with self, and that entry's
        // status is the one Accept should change.
        for (const QJsonValue &attendee : event.value("attendees").toArray()) {
            if (attendee.toObject().value("self").toBool())
                return attendee.toObject().value("responseStatus").toString();
        }
        return QString();
    };
    // The starting point is pinned down, so that "accepted" further on can be put down to the
    // click.
    ASSERT_EQ(selfReply(serviceEvent()), "needsAction");
    // One card controller serves the threads opened below. It is fetched once and changes its
    // content, so each wait has to name something that belongs to the newly opened thread.
    CalendarInviteViewController *card = pane->calendarInviteViewController();

    // The invitation to an event of the local calendar shows that event; a
    // reply to the user's own meeting shows no card.
    ASSERT_NO_FATAL_FAILURE(openListedThread(main, QStringLiteral("invitethread000000000001")));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return card->view()->height() == CalendarInviteViewController::cardHeight && card->calendarEvent();
    })) << "no card for the local calendar's event";
    EXPECT_EQ(card->nameLabel()->fullText(), "Quarterly review");
    EXPECT_TRUE(card->timeLabel()->fullText().endsWith("(1h 30m)")) << card->timeLabel()->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(openListedThread(main, QStringLiteral("invitethread000000000003")));
    // A height of 0 alone would prove nothing, as the card might not have looked at the file yet.
    // So the test waits until the reply's own attachment is saved, then gives a card that should
    // not come half a second to appear.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return card->attachment() && card->attachment()->name == QLatin1String("reply.ics")
            && card->attachment()->saved();
    }));
    run(500ms);
    EXPECT_EQ(card->view()->height(), 0);
    // With no event held here, the next wait cannot be met by what an earlier thread left in the
    // card.
    EXPECT_FALSE(card->calendarEvent());

    ASSERT_NO_FATAL_FAILURE(openListedThread(main, invitation));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return card->view()->height() == CalendarInviteViewController::cardHeight && card->calendarEvent();
    })) << "no card for the invitation";
    EXPECT_EQ(card->nameLabel()->fullText(), "Budget check-in");
    // fullText is what the label was given and text what it displays. Their being equal means that
    // the name was not shortened to fit; the time is checked in the same way below.
    EXPECT_EQ(card->nameLabel()->text(), "Budget check-in");
    EXPECT_EQ(card->timeLabel()->fullText(), card->calendarEvent()->timestamp());
    EXPECT_EQ(card->timeLabel()->text(), card->timeLabel()->fullText());
    EXPECT_TRUE(card->timeLabel()->fullText().endsWith("(45m)")) << card->timeLabel()->text().toStdString();
    // The constant's value is pinned too, since the waits compare the height with cardHeight and
    // would follow any change to it.
    EXPECT_EQ(card->view()->height(), 50);
    // The messages start below the card.
    EXPECT_GE(pane->tableView()->geometry().top(), card->view()->geometry().bottom());
    // The condition is elapsed real time and nothing else: 1.5 seconds in which run keeps events
    // handled, so that painting is done before the screenshot. The timer is restarted for the
    // later pictures.
    QElapsedTimer painting;
    painting.start();
    waitFor([&] {
        run(20ms);
        return painting.elapsed() >= 1500;
    });
    saveScreenshot(window, QStringLiteral("invitation-card-event"));

    // Preview: the file's text in the preview window, then closed.
    QFile ics(card->attachment()->expectedFilePath());
    ASSERT_TRUE(ics.open(QIODevice::ReadOnly));
    // iCalendar files end their lines with CR LF, while the text widget gives back its lines with
    // LF alone, so the file's text is brought to the same form before the two are compared.
    const QString icsText = QString::fromUtf8(ics.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ASSERT_TRUE(icsText.contains(uid)) << icsText.toStdString();
    click(card->previewButton());
    kit::PreviewPanel *panel = kit::PreviewPanel::shared();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return panel->isVisible() && panel->content() == kit::PreviewPanel::Content::text;
    })) << int(panel->content());
    EXPECT_EQ(panel->textView()->toPlainText(), icsText);
    EXPECT_EQ(panel->controller(), card);
    painting.restart();
    waitFor([&] {
        run(20ms);
        return painting.elapsed() >= 1000;
    });
    saveScreenshot(panel, QStringLiteral("invitation-card-preview"));
    panel->close();
    // The panel is shared by the application, so closing it has to let go of the card as both
    // controller and data source.
    EXPECT_EQ(panel->controller(), nullptr);
    EXPECT_EQ(panel->dataSource(), nullptr);

    // The reply goes out, and the archive takes the thread out of the list.
    click(card->replyButton(CalendarEventStatus::accepted));
    // The service is polled, since a click returns before the reply has arrived there. Each look
    // makes a token and an event request, hence the longer step. EXPECT lets the archive be
    // checked even if the reply fails.
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return selfReply(serviceEvent()) == QLatin1String("accepted");
    }));
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBox(invitation) == QLatin1String("archive");
    })) << serviceBox(invitation).toStdString();
    // The archive is opened after the syncs have settled, so the list is not read in the middle of
    // the thread's move.
    ASSERT_TRUE(syncsAtRest());

    // In the archive the card shows the reply given.
    ASSERT_NO_FATAL_FAILURE(clickSidebarTab(main, Tab::archive()));
    ASSERT_NO_FATAL_FAILURE(openListedThread(main, invitation));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return card->view()->height() == CalendarInviteViewController::cardHeight && card->calendarEvent()
            && card->replyButton(CalendarEventStatus::accepted)->text() == QLatin1String("Accepted");
    })) << card->messageLabel()->text().toStdString();
    // The reply given turns its button's label into "Accepted", while the other keeps the wording
    // of an offer.
    EXPECT_EQ(card->replyButton(CalendarEventStatus::declined)->text(), "Decline");
    painting.restart();
    waitFor([&] {
        run(20ms);
        return painting.elapsed() >= 1500;
    });
    saveScreenshot(window, QStringLiteral("invitation-card-accepted"));
    ASSERT_TRUE(syncsAtRest());
}

// Reply in a Gmail-style demo thread, then the composer's calendar button:
// the demo's own week beside the event form; a click on the grid and a title
// typed make the invitation, whose card Create puts into the body; proposed
// times clicked on the grid then replace it, the chooser hides a calendar,
// and the service's copy of the draft holds the times Send handed over.
TEST_F(EndToEndTest, TheComposersCalendarButtonPutsAnInvitationThenProposedTimesIntoAReply)
{
    // Locale and zone are set before the window opens, so that the grid's days and hours do not
    // hang on the machine's settings. The object has a name because a temporary would be destroyed
    // at the end of this statement.
    const UserCalendar calendar("en_US", "UTC");
    ASSERT_NO_FATAL_FAILURE(copyDemoCalendars());
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 900), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(syncsAtRest());
    KitTableView *table = pane->tableView();
    // QIcon has no comparison by content, so both icons are drawn at 20 pixels and the images
    // compared.
    const auto iconIs = [](ComposeDraftView *composer, const QString &name) {
        return composer->calendarInviteButton()->icon().pixmap(20).toImage()
            == QIcon(kit::namedImage(name)).pixmap(20).toImage();
    };
    // The calendar button clicked and a row of its menu: the calendar shown.
    const auto openCalendar = [&](ComposeDraftView *composer, int row, const char *screenshot) {
        click(composer->calendarInviteButton());
        run(100ms);
        MenuViewController *menu = MenuViewController::current();
        EXPECT_TRUE(menu && MenuViewController::popover().isShown());
        // The lambda returns a pointer, so it cannot use ASSERT, which returns nothing; it gives
        // null and the caller asserts. The cast is there because the returns of a lambda must
        // deduce to the same type.
        if (!menu)
            return static_cast<CalendarViewController *>(nullptr);
        if (screenshot) {
            run(300ms);
            saveScreenshot(window, QString::fromLatin1(screenshot));
        }
        // Row 0 is the invitation and row 1 the proposed times, whatever their labels say at the
        // moment.
        click(menu->tableView()->viewport(), menu->tableView()->rectOfRow(row).center());
        run(400ms);
        PopoverWindowController *shown = CalendarViewController::popover();
        return shown && shown->isShown() ? dynamic_cast<CalendarViewController *>(shown->contentViewController())
                                         : nullptr;
    };
    // Weekdays among the shown days, and Tuesdays and Thursdays.
    const auto weekdays = [](int days) {
        // Depends on the day of the run: four days from a Thursday hold Thursday and Friday, so 2,
        // while from a Monday they hold 4. Seven days always give 5.
        int count = 0;
        for (int i = 0; i < days; ++i)
            count += QDate::currentDate().addDays(i).dayOfWeek() <= 5 ? 1 : 0;
        return count;
    };
    const auto reviewDays = [](int days) {
        // Four days from a Monday hold a Tuesday and a Thursday, so 2; four from a Friday hold
        // neither, and the expected count is then 0.
        int count = 0;
        for (int i = 0; i < days; ++i) {
            const int weekday = QDate::currentDate().addDays(i).dayOfWeek();
            count += weekday == 2 || weekday == 4 ? 1 : 0;
        }
        return count;
    };

    ComposeDraftView *composer = replyInPane(main, pane, oneCorrespondent);
    ASSERT_TRUE(composer);
    // The id is kept apart from the composer, which is looked up again after each popover; the
    // service's copy is found by it at the end.
    const QString draftId = composer->draft()->id;
    // Gray while the draft has neither an invitation nor times. The later checks for the blue icon
    // need this as their contrast.
    EXPECT_TRUE(iconIs(composer, QStringLiteral("SendInviteIcon-Gray-20")));
    table->scrollToEnd();
    run(400ms);
    pointerAwayFromPane(window, pane);

    // The invitation: four days from today, 6:00 to 24:00, the demo's events
    // in their calendars' colours beside the form.
    EXPECT_EQ(composer->calendarMenuItems(), QStringList({ "Send a calendar invite", "Propose times to meet" }));
    CalendarViewController *form = openCalendar(composer, 0, "composer-calendar-menu");
    ASSERT_TRUE(form);
    CreateEventViewController *event = form->createEventViewController();
    ASSERT_TRUE(event);
    EXPECT_TRUE(form->option().isNew());
    EXPECT_EQ(form->weekView()->dayCount(), 4);
    EXPECT_EQ(form->weekView()->startDate(), todayAt(0, 0).toUTC());
    EXPECT_EQ(form->weekView()->firstHour(), 6);
    EXPECT_EQ(form->weekView()->hourCount(), 18);
    std::map<QString, int> shows = calendarShows(form);
    EXPECT_EQ(shows["Stand-up"], weekdays(4));
    EXPECT_EQ(shows["School run"], weekdays(4));
    EXPECT_EQ(shows["Design review"], reviewDays(4));
    ASSERT_TRUE(event->titleTextField()->hasFocus());
    run(300ms);
    saveScreenshot(window, QStringLiteral("calendar-popover-invitation"));

    // 10:00 on the second day, a title typed: the box takes it.
    clickCalendarAt(form, 1, 10);
    // The click on the grid may have moved the focus, so the title is clicked again before typing.
    click(event->titleTextField()->viewport());
    type(event->titleTextField(), QStringLiteral("Project kick-off"));
    ASSERT_EQ(form->ownEvents().size(), 1u);
    EXPECT_EQ(form->ownEvents()[0]->title(), QStringLiteral("Project kick-off"));
    // The click went 3 pixels below the line of 10:00, yet the event starts at 10:00 exactly: the
    // grid rounds the point to a time.
    EXPECT_EQ(form->ownEvents()[0]->scheduledDate(), todayAt(1, 10));
    run(300ms);
    saveScreenshot(window, QStringLiteral("calendar-popover-new-event"));
    click(event->createButton());
    run(500ms);
    // Looked up again and not reused, so that what follows holds even if the pane has built a new
    // composer meanwhile.
    composer = paneComposer(pane);
    ASSERT_TRUE(composer);
    // The page reports on its own time, so the card is waited for, while the draft's own fields
    // can be read straight after.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->pageReport().calendarInvite;
    })) << "no card in the page";
    ASSERT_TRUE(composer->draft()->calendarInvite);
    EXPECT_EQ(composer->draft()->calendarInvite->name, QStringLiteral("Project kick-off"));
    EXPECT_EQ(composer->draft()->calendarInvite->start, todayAt(1, 10));
    // A single click gives an event of one hour, here from 10:00 to 11:00.
    EXPECT_EQ(composer->draft()->calendarInvite->end, todayAt(1, 11));
    EXPECT_TRUE(iconIs(composer, QStringLiteral("SendInviteIcon-Blue-20")));
    EXPECT_FALSE(composer->recipientsView()->expanded());
    table->scrollToEnd();
    run(1000ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("composer-calendar-invite-card"));

    // Proposed times: seven days, the duration and Send; two clicks.
    EXPECT_EQ(composer->calendarMenuItems(), QStringList({ "Edit Calendar Invite", "Propose times to meet" }));
    CalendarViewController *times = openCalendar(composer, 1, nullptr);
    ASSERT_TRUE(times);
    EXPECT_EQ(times->weekView()->dayCount(), 7);
    EXPECT_TRUE(times->sendButton()->isVisible());
    EXPECT_TRUE(times->durationPopUpButton()->isVisible());
    // Both hours are free in the demo's calendars; a click on an event's box would not add a time.
    clickCalendarAt(times, 0, 11);
    clickCalendarAt(times, 2, 12);
    ASSERT_EQ(times->ownEvents().size(), 2u);
    EXPECT_EQ(times->helperTextLabel()->text(), QStringLiteral("2 available times selected"));
    run(300ms);
    saveScreenshot(window, QStringLiteral("calendar-popover-proposed-times"));

    // The chooser: Home switched off, its events gone.
    click(times->calendarAccountsButton());
    run(400ms);
    auto *list = dynamic_cast<PopoverTableViewController *>(times->calendarsPopover()->contentViewController());
    ASSERT_TRUE(list && times->calendarsPopover()->isShown());
    auto *calendars = dynamic_cast<CalendarAccountsTableViewControllerDataSource *>(list->dataSourceDelegate());
    ASSERT_TRUE(calendars);
    // The chooser lists the calendars in the store's order, Team and then Home, so the row 1
    // clicked and inspected below is Home.
    ASSERT_EQ(calendars->items().size(), 2u);
    EXPECT_EQ(calendars->items()[1].title, QStringLiteral("Home"));
    EXPECT_EQ(calendarShows(times)["School run"], weekdays(7));
    saveScreenshot(window, QStringLiteral("calendar-popover-calendar-chooser"));
    click(list->tableView()->viewport(), list->tableView()->rectOfRow(1).center());
    run(300ms);
    shows = calendarShows(times);
    // School run belongs to Home and was counted just before the click. Stand-up keeping its full
    // count shows that the other calendar was not hidden along with it.
    EXPECT_EQ(shows["School run"], 0);
    EXPECT_EQ(shows["Stand-up"], weekdays(7));
    auto *homeRow = dynamic_cast<CalendarAccountTableCellView *>(list->tableView()->viewAt(0, 1));
    ASSERT_TRUE(homeRow);
    EXPECT_FALSE(homeRow->calendarAccountButton()->isChecked());
    // The proposed times belong to no calendar of the list, so switching one off must leave them
    // alone.
    EXPECT_EQ(times->ownEvents().size(), 2u);
    times->calendarsPopover()->close();
    run(400ms);

    click(times->sendButton());
    run(500ms);
    composer = paneComposer(pane);
    ASSERT_TRUE(composer);
    // Both halves are needed: the page has to gain the times and also lose the card, as the
    // proposal replaces the invitation.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->pageReport().calendarAvailability && !composer->pageReport().calendarInvite;
    })) << "no offered times in the page";
    EXPECT_FALSE(composer->draft()->calendarInvite);
    ASSERT_EQ(composer->availabilities().size(), 2u);
    EXPECT_EQ(composer->availabilities()[0]->scheduledDate(), todayAt(0, 11));
    EXPECT_EQ(composer->availabilities()[1]->scheduledDate(), todayAt(2, 12));
    EXPECT_TRUE(iconIs(composer, QStringLiteral("SendInviteIcon-Blue-20")));
    // The labels follow the draft: with the invitation gone the first row offers to send one
    // again, and the second now edits.
    EXPECT_EQ(composer->calendarMenuItems(), QStringList({ "Send a calendar invite", "Edit times to meet" }));
    table->scrollToEnd();
    run(1000ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("composer-offered-times"));
    // The same reply with its proposed times.
    saveScreenshot(window, QStringLiteral("composer-proposed-times"));

    // The service's copy of the draft holds the times and no card.
    ASSERT_TRUE(draftGivenToService(draftId));
    QJsonObject held;
    ASSERT_NO_FATAL_FAILURE(readServiceDraft(draftId, held));
    const QString body = held.value(QStringLiteral("body")).toString();
    // The closing quote matters. Without it the search would also be met by the longer class name
    // ending in -range.
    EXPECT_TRUE(body.contains(QStringLiteral("class=\"ov-calendar-availability\""))) << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("ov-calendar-invite"))) << body.toStdString();
    // One range for each time clicked, so the two clicks give 2.
    EXPECT_EQ(body.count(QStringLiteral("ov-calendar-availability-range")), 2);
    ASSERT_TRUE(syncsAtRest());
}

// Reply in a Gmail-style demo thread, the calendar button, "Send a calendar
// invite": the event form; "Harbour" typed into its location lists the
// places the local service's geocoder finds; Down and Return take the first,
// notes are typed, and Create puts the place and the notes into the draft's
// invitation and its card into the body.
TEST_F(EndToEndTest, TheEventFormsLocationSuggestsTheServicesPlacesAndTheDraftTakesThePlaceAndNotes)
{
    const UserCalendar calendar("en_US", "UTC");
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 900), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(syncsAtRest());
    ComposeDraftView *composer = replyInPane(main, pane, oneCorrespondent);
    ASSERT_TRUE(composer);
    pane->tableView()->scrollToEnd();
    run(400ms);
    pointerAwayFromPane(window, pane);

    click(composer->calendarInviteButton());
    run(100ms);
    MenuViewController *menu = MenuViewController::current();
    ASSERT_TRUE(menu);
    // value(0) gives an empty string for an empty list, so a menu without items fails the
    // comparison and does not index out of range.
    ASSERT_EQ(menu->items().value(0), "Send a calendar invite");
    click(menu->tableView()->viewport(), menu->tableView()->rectOfRow(0).center());
    run(400ms);
    PopoverWindowController *shown = CalendarViewController::popover();
    ASSERT_TRUE(shown && shown->isShown());
    auto *popover = dynamic_cast<CalendarViewController *>(shown->contentViewController());
    ASSERT_TRUE(popover);
    CreateEventViewController *form = popover->createEventViewController();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->createButton()->text(), "Create Event");
    type(form->titleTextField(), QStringLiteral("Harbour walk-through"));
    run(300ms);
    saveScreenshot(window, QStringLiteral("calendar-event-form"));

    // The form's table has the location in row 0, the recipients in row 1 and the notes in row 2.
    // Location and notes use the same cell class, so the cast would not notice a mixed-up index.
    auto *locationRow = dynamic_cast<CreateEventTextTableCellView *>(form->tableView()->viewAt(0, 0));
    ASSERT_TRUE(locationRow);
    click(locationRow->textField()->viewport());
    type(locationRow->textField(), QStringLiteral("Harbour"));
    // Gives an empty list until the popover is up with the places in it, so the wait below can
    // call it at any moment and its message shows what was there.
    const auto listed = [&] {
        auto *list = dynamic_cast<PopoverTableViewController *>(locationRow->popover()->contentViewController());
        auto *places
            = list ? dynamic_cast<LocationsTableViewControllerDataSource *>(list->dataSourceDelegate()) : nullptr;
        QStringList names;
        if (places && locationRow->popover()->isShown()) {
            for (const Place &place : places->items())
                names << place.name;
        }
        return names;
    };
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return listed() == QStringList({ "Harbour Conference Centre", "Harbour Café" });
    })) << listed().join(", ").toStdString()
        << " in a field of " << locationRow->textField()->toPlainText().toStdString();
    run(300ms);
    saveScreenshot(window, QStringLiteral("calendar-event-form-location-suggestions"));

    // No place is highlighted when the list appears, so one Down reaches the first row and Return
    // takes it.
    pressKey(locationRow->textField(), Key::down);
    pressKey(locationRow->textField(), Key::return_);
    // The field takes the place's name together with its address, and the draft's location is
    // compared with this same string later.
    const QString place = QStringLiteral("Harbour Conference Centre, 1 Quay Road, Porthaven");
    EXPECT_EQ(locationRow->textField()->toPlainText(), place);
    run(400ms);
    EXPECT_FALSE(locationRow->popover()->isShown());
    EXPECT_TRUE(locationRow->textField()->hasFocus());

    auto *notesRow = dynamic_cast<CreateEventTextTableCellView *>(form->tableView()->viewAt(0, 2));
    ASSERT_TRUE(notesRow);
    click(notesRow->textField()->viewport());
    type(notesRow->textField(), QStringLiteral("Bring the floor plans"));
    // Noon on the second day, free in the demo's calendars, for the hour a
    // click gives.
    clickCalendarAt(popover, 1, 12);
    // The same day and hour as the click above; the two have to be changed together.
    const QDateTime meeting = todayAt(1, 12);
    // The composer's draft changes only when the form hands it over.
    EXPECT_FALSE(composer->draft()->calendarInvite);
    click(form->createButton());
    run(500ms);

    composer = paneComposer(pane);
    ASSERT_TRUE(composer);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->pageReport().calendarInvite;
    })) << "no card in the page";
    ASSERT_TRUE(composer->draft()->calendarInvite);
    // A reference into the draft's optional, so it is bound after the assertion that there is an
    // invitation and read before anything replaces it.
    const DraftCalendarInvite &invite = *composer->draft()->calendarInvite;
    EXPECT_EQ(invite.name, QStringLiteral("Harbour walk-through"));
    EXPECT_EQ(invite.location, place);
    EXPECT_EQ(invite.notes, QStringLiteral("Bring the floor plans"));
    EXPECT_EQ(invite.start, meeting);
    // The fallbacks in the script turn a missing card into an empty string, so the checks below
    // fail with a readable message and not with a script error.
    const QString card = pageValue(
        composer->webView(), QStringLiteral("(document.querySelector('.ov-calendar-invite') || {}).innerText || ''"))
                             .toString();
    EXPECT_TRUE(card.contains(QStringLiteral("Harbour Conference Centre, 1 Quay Road"))) << card.toStdString();
    EXPECT_TRUE(card.contains(QStringLiteral("Bring the floor plans"))) << card.toStdString();
    pane->tableView()->scrollToEnd();
    run(1000ms);
    pointerAwayFromPane(window, pane);
    saveScreenshot(window, QStringLiteral("calendar-event-form-created-card"));
    ASSERT_TRUE(syncsAtRest());
}

// The event form's recipients row over the demo's synced contacts: "kir"
// lists both Kiras, Return takes the highlighted one; "boa" offers the
// group Board, whose choice adds its members; Create puts them all, once
// each, into the draft's invitation.
TEST_F(EndToEndTest, TheEventFormsRecipientsSuggestDemoContactsAndAddTheBoardGroup)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1300, 900), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadDetailViewController *pane = main->threadDetailViewController();
    ASSERT_TRUE(pane);
    // The suggestions come from the contacts stored locally, so these have to be in before
    // anything is typed.
    ASSERT_TRUE(demoContactsSynced());
    ASSERT_TRUE(syncsAtRest());
    ComposeDraftView *composer = replyInPane(main, pane, oneCorrespondent);
    ASSERT_TRUE(composer);
    pane->tableView()->scrollToEnd();
    run(400ms);
    pointerAwayFromPane(window, pane);

    click(composer->calendarInviteButton());
    run(100ms);
    MenuViewController *menu = MenuViewController::current();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items().value(0), "Send a calendar invite");
    click(menu->tableView()->viewport(), menu->tableView()->rectOfRow(0).center());
    run(400ms);
    PopoverWindowController *shown = CalendarViewController::popover();
    ASSERT_TRUE(shown && shown->isShown());
    auto *popover = dynamic_cast<CalendarViewController *>(shown->contentViewController());
    ASSERT_TRUE(popover);
    CreateEventViewController *form = popover->createEventViewController();
    ASSERT_TRUE(form);
    type(form->titleTextField(), QStringLiteral("Board review"));
    run(200ms);

    auto *row = dynamic_cast<CreateEventRecipientsTableCellView *>(form->tableView()->viewAt(0, 1));
    ASSERT_TRUE(row);
    TokenField *field = row->tokenField();
    // The reply's correspondent is invited already.
    const QStringList replied = field->tokens();
    // The tokens already there are the baseline for the checks below, which an empty list would
    // make worthless.
    ASSERT_FALSE(replied.isEmpty());
    click(field);
    type(field, QStringLiteral("kir"));
    ContactsSuggestionViewController *suggestions = row->suggestionController();
    ASSERT_TRUE(suggestions);
    // Sorted, so the wait does not depend on which Kira comes first. A group stands as "group",
    // and a hidden popover gives an empty list.
    const auto names = [&] {
        QStringList found;
        if (row->popover()->isShown()) {
            for (const ContactItem &item : suggestions->items())
                found << (item.suggestedContact() ? item.suggestedContact()->fullName : QStringLiteral("group"));
        }
        found.sort();
        return found;
    };
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return names() == QStringList({ "Kira Murphy", "Kira Novak" });
    })) << names().join(", ").toStdString();
    // Here the first row is highlighted from the start, so Return needs no Down before it, unlike
    // in the location's list.
    EXPECT_EQ(suggestions->tableView()->selectedRow(), 0);
    // Copied, because the list is filled anew by the next typing. Which Kira leads is left open,
    // and the expected token is built from whichever it is.
    const SuggestedContact first = *suggestions->items().front().suggestedContact();
    run(300ms);
    saveScreenshot(window, QStringLiteral("calendar-event-form-recipient-suggestions"));

    pressKey(field, Key::return_);
    run(200ms);
    const QString kira = first.fullName + QStringLiteral(" <") + first.email + QLatin1Char('>');
    EXPECT_EQ(field->tokens(), replied + QStringList { kira });
    // A popover on its way out can still count as shown, so closing is accepted as well as closed.
    EXPECT_TRUE(!row->popover()->isShown() || row->popover()->isClosing());

    type(field, QStringLiteral("boa"));
    // The list may still hold the people found for "kir", so the wait asks for a group in front,
    // and checks for an empty list before calling front().
    ASSERT_TRUE(waitFor([&] {
        run(20ms);
        return row->popover()->isShown() && !suggestions->items().empty() && suggestions->items().front().group();
    }));
    EXPECT_EQ(suggestions->items().front().group()->name, QStringLiteral("Board"));
    // The members are read from the store, to compare with the invitation afterwards.
    const std::vector<Contact> board = ContactStore::instance().fetch(*suggestions->items().front().group());
    EXPECT_EQ(board.size(), 9u);
    pressKey(field, Key::return_);
    run(400ms);
    saveScreenshot(window, QStringLiteral("calendar-event-form-recipients"));

    // The meeting's time, a click on the grid: Create asks for one.
    clickCalendarAt(popover, 1, 12);
    click(form->createButton());
    run(500ms);
    composer = paneComposer(pane);
    ASSERT_TRUE(composer);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->draft() && composer->draft()->calendarInvite;
    }));
    const QStringList invited = composer->draft()->calendarInvite->recipients;
    // The recipients already there keep their place at the head, in their order; what was added
    // comes after them.
    EXPECT_EQ(invited.mid(0, replied.size()), replied) << invited.join(", ").toStdString();
    // Exactly one, whether or not the group brings her in a second time.
    EXPECT_EQ(invited.count(kira), 1) << invited.join(", ").toStdString();
    for (const Contact &member : board) {
        // Tokens can carry a name beside the address, so the bare address is taken out of each and
        // compared with the member's in lower case. A count of 1 rules out both a missing member
        // and a doubled one.
        const QString address = member.email.toLower();
        const auto sameAddress = [&address](const QString &token) { return extractEmailString(token) == address; };
        EXPECT_EQ(std::count_if(invited.begin(), invited.end(), sameAddress), 1) << address.toStdString();
    }
    ASSERT_TRUE(syncsAtRest());
}

} // namespace
} // namespace orvanta::test
