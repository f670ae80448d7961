// The event form's rows offscreen in a window, each reporting to a recorder,
// on virtual time, the location row searching the service double's
// geocoder: what each keystroke reports and in which order, the place list
// it opens, follows and closes, choosing a place by key or click, the list's
// keys, answers that come late or are bad, the notes row that never
// searches, and the recipients row's tokens.
#include "calendar/CalendarControllers.h"
#include "calendar/CreateEventRecipientsTableCellView.h"
#include "calendar/CreateEventTextTableCellView.h"
#include "controls/ElidedLabel.h"
#include "controls/TextField.h"
#include "controls/TokenField.h"
#include "state/StateStore.h"

#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "popovers/LocationTableCellView.h"
#include "popovers/LocationsTableViewControllerDataSource.h"
#include "popovers/PopoverTableViewController.h"

#include "app/calendar/EventFormFixture.h"
#include "app/calendar/GeocoderCalendarStore.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <mutex>

using namespace std::chrono_literals;

namespace orvanta::test {
namespace {

// Puts a location, a notes and a recipients row in one window without the form around them and
// checks what each tells a shared recorder. A test first sets the geocoder's answers with serve,
// then types. The location row's requests go to the service double, whose answers fill the list in
// its popover. Those answers take real time while the rows' timers follow the virtual clock, so
// listShows waits for the one and steps the other. A mutex guards the queries, which are noted as
// requests are handled and read by the test.
struct GeocoderPlace {
    QString name;
    QString address;
};

// The places whose name holds the query, as the geocoder answers them.
HttpReply placesAnswer(const std::vector<GeocoderPlace> &places, const QString &query)
{
    // Matches the name and not the address, ignoring case: "harbour c" finds the Conference Centre
    // and the Café but not Old Harbour Steps. All places get the same coordinates, as no test here
    // looks at them.
    QJsonArray found;
    for (const GeocoderPlace &place : places) {
        if (!place.name.contains(query, Qt::CaseInsensitive))
            continue;
        QJsonObject object { { "display_name", place.address }, { "lat", "50.1" }, { "lon", "-5.5" } };
        if (!place.name.isEmpty())
            object.insert("name", place.name);
        found.append(object);
    }
    return HttpReply::json(200, found);
}

// Chosen so that the number of rows follows the query: "Har" and "Harbour" match all three,
// "Harbour C" the first two. The third has an address that does not begin with its name.
const std::vector<GeocoderPlace> harbourPlaces {
    { "Harbour Conference Centre", "Harbour Conference Centre, 1 Quay Road, Porthaven" },
    { "Harbour Café", "Harbour Café, 14 Quay Road, Porthaven" },
    { "Old Harbour Steps", "Quay Road, Porthaven" },
};

class EventRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerCalendarControllers();
        auto *layout = new QVBoxLayout(&window);
        // The layout hands each row to the window, which deletes it, so the fixture's pointers to
        // the rows own nothing.
        location = new CreateEventTextTableCellView(places.store);
        // The location and notes rows share one recorder. The word at the start of each text
        // report tells which of them sent it.
        location->configure(CreateEventProperty::location(std::nullopt), &reports);
        layout->addWidget(location);
        notes = new CreateEventTextTableCellView(places.store);
        notes->configure(CreateEventProperty::notes(std::nullopt), &reports);
        layout->addWidget(notes);
        // Not configured here, so this row adds nothing to the recorder in the tests of the other
        // two. Its own test configures it.
        recipients = new CreateEventRecipientsTableCellView(
            ContactStore::instance(), ContactGroupStore::instance(), StateStore::sharedInstance());
        layout->addWidget(recipients);
        // As high as the form's rows before they report.
        location->setFixedHeight(37);
        notes->setFixedHeight(37);
        recipients->setFixedHeight(38);
        // Takes part in the focus order below the rows, so that Tab has somewhere to go.
        other = new QLineEdit;
        layout->addWidget(other);
        layout->addStretch();
        window.resize(500, 600);
        showActive(&window);
    }
    void TearDown() override
    {
        // A test may end with the list still open, so it is closed at once, before the window and
        // the rows are destroyed. The notes row opens no list.
        if (location->popover())
            location->popover()->closeNow();
    }

    // Answers every search from these places, keeping each query asked.
    void serve(std::vector<GeocoderPlace> served)
    {
        // The handler keeps its own copy of the places, because it answers requests long after
        // this call has returned. Calling serve again changes the answers for later searches,
        // which several tests use halfway through.
        places.service.allow("GET", "/geocoder/search*").handle([this, served](const HttpRequest &request) {
            {
                // Held just while the query is noted, and released before the answer is built.
                std::lock_guard lock(mutex);
                queries << request.queryItem("q");
            }
            return placesAnswer(served, request.queryItem("q"));
        });
    }
    // Returns a copy made under the lock, so the caller can sort or search it while more requests
    // arrive.
    QStringList askedQueries()
    {
        std::lock_guard lock(mutex);
        return queries;
    }
    // Null until the row has opened a list. After a close the popover still holds the controller,
    // so a result here does not mean that the list shows.
    PopoverTableViewController *list() const
    {
        return dynamic_cast<PopoverTableViewController *>(location->popover()->contentViewController());
    }
    // Null when there is no list, when it is hidden and while it is closing.
    LocationsTableViewControllerDataSource *shownPlaces() const
    {
        PopoverTableViewController *shown = list();
        if (!shown || !location->popover()->isShown() || location->popover()->isClosing())
            return nullptr;
        return dynamic_cast<LocationsTableViewControllerDataSource *>(shown->dataSourceDelegate());
    }
    // Waits for the list to show these place names.
    bool listShows(const QStringList &names)
    {
        // Each poll runs one 16 ms frame of virtual time and then compares the names in order. An
        // empty argument is met by a closed list, and so also by one that has not opened yet. It
        // proves that a list closed only after the test has seen that list open.
        return waitFor([&] {
            runFrames(clock, 16ms);
            LocationsTableViewControllerDataSource *source = shownPlaces();
            if (!source)
                return names.isEmpty();
            QStringList shown;
            for (const Place &place : source->items())
                shown << place.name;
            return shown == names;
        });
    }
    TextField *field() const { return location->textField(); }
    // Types at the caret and does not clear the field first.
    void typeInLocation(const QString &text)
    {
        field()->setFocus(Qt::MouseFocusReason);
        type(field(), text);
    }

    // The first member with a reason: members are built in the order they are declared, so the
    // clock is in place before the service double and the window exist.
    VirtualClock &clock = VirtualClock::install();
    GeocoderCalendarStore places;
    RowReports reports;
    QWidget window;
    CreateEventTextTableCellView *location = nullptr;
    CreateEventTextTableCellView *notes = nullptr;
    CreateEventRecipientsTableCellView *recipients = nullptr;
    QLineEdit *other = nullptr;
    std::mutex mutex;
    QStringList queries;
};

TEST_F(EventRowTest, EachKeystrokeInTheLocationReportsItsTextThenTheHeightAndSearchesIt)
{
    serve(harbourPlaces);
    typeInLocation(QStringLiteral("Har"));
    // The height is the field's own plus the row's padding. All the text fits on one line, so the
    // same height is expected after each of the three keystrokes.
    const QString height = QStringLiteral("height %1").arg(field()->lastSize()->height() + location->padding());
    EXPECT_EQ(reports.reports, QStringList({ "location H", height, "location Ha", height, "location Har", height }));
    EXPECT_EQ(location->padding(), 13);
    ASSERT_TRUE(listShows({ "Harbour Conference Centre", "Harbour Café", "Old Harbour Steps" }));
    // Each keystroke searched its text; separate connections may bring the
    // searches to the service in any order.
    QStringList asked = askedQueries();
    asked.sort();
    EXPECT_EQ(asked, QStringList({ "H", "Ha", "Har" }));
    // The list takes no keys from the field.
    EXPECT_TRUE(field()->hasFocus());
    // Gives the list's opening time to finish before the picture is taken.
    runFrames(clock, 300ms);
    saveScreenshot(&window, QStringLiteral("calendar-location-row-list"));
}

TEST_F(EventRowTest, TheListFollowsTheTextWhileShownAndClosesWhenTheTextIsCleared)
{
    serve(harbourPlaces);
    typeInLocation(QStringLiteral("Harbour"));
    ASSERT_TRUE(listShows({ "Harbour Conference Centre", "Harbour Café", "Old Harbour Steps" }));
    PopoverTableViewController *first = list();
    // Three rows of 47.5 make 142.5, which is rounded up. The two rows left further down make
    // exactly 95.
    EXPECT_EQ(location->popover()->frame().height(), 143); // 3 × 47.5
    EXPECT_EQ(location->popover()->frame().width(), field()->width());

    // Typing on replaces the rows and the height, in the same list.
    type(field(), QStringLiteral(" C"));
    ASSERT_TRUE(listShows({ "Harbour Conference Centre", "Harbour Café" }));
    // The same controller as before: the open list got new rows and was not replaced by another
    // one.
    EXPECT_EQ(list(), first);
    EXPECT_EQ(location->popover()->frame().height(), 95);
    EXPECT_EQ(list()->tableView()->numberOfRows(), 2);

    // Cleared: closed, the empty text reported, and no search for it.
    reports.reports.clear();
    pressKey(field(), Key::a, { KeyModifier::command });
    // With the whole text selected, one key empties the field, so the empty text is the first
    // report after the clear.
    pressKey(field(), Key::delete_);
    ASSERT_TRUE(listShows({}));
    // value(0) gives an empty string for an empty recorder, so a missing report fails this line
    // instead of reading past the end.
    EXPECT_EQ(reports.reports.value(0), "location ");
    EXPECT_FALSE(askedQueries().contains(QString()));
}

TEST_F(EventRowTest, AChosenPlaceWritesItsAddressUnderItsNameUnlessTheAddressStartsWithIt)
{
    // The text written is the name, a line break and the address, or the address alone when it
    // already begins with the name. "Quay Hall, 2 Quay Road" is therefore written once, while "3
    // Quay Road, Porthaven" gets "Quay Inn" on a line above it. An empty address does not begin
    // with the name, so "Quay Steps" keeps its line break with nothing after it.
    const struct {
        const char *name;
        std::vector<GeocoderPlace> served;
        std::function<void(TextField *, KitTableView *)> choose;
        QString written;
    } cases[] = {
        { "Return with none selected takes the first",
            { { "Quay Hall", "Quay Hall, 2 Quay Road" }, { "Quay Inn", "Quay Inn, 3 Quay Road" } },
            [](TextField *field, KitTableView *) { pressKey(field, Key::return_); }, "Quay Hall, 2 Quay Road" },
        { "Down then Return takes the second",
            { { "Quay Hall", "Quay Hall, 2 Quay Road" }, { "Quay Inn", "3 Quay Road, Porthaven" } },
            [](TextField *field, KitTableView *) {
                // The list opens with no row selected, so the first Down goes to row 0 and the
                // second to row 1.
                pressKey(field, Key::down);
                pressKey(field, Key::down);
                pressKey(field, Key::return_);
            },
            "Quay Inn\n3 Quay Road, Porthaven" },
        { "a click on a place without an address", { { "Quay Hall", "Quay Hall, 2 Quay Road" }, { "Quay Steps", "" } },
            [](TextField *, KitTableView *table) { click(table->viewport(), table->rectOfRow(1).center()); },
            "Quay Steps\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.served);
        // The case before left its chosen place in the field, and typing would add to it.
        field()->clear();
        typeInLocation(QStringLiteral("Quay"));
        QStringList names;
        for (const GeocoderPlace &place : c.served)
            names << place.name;
        // All the names contain "Quay", so the list shows the case's places complete and in the
        // order they were given.
        ASSERT_TRUE(listShows(names));
        // Drops the reports of the typing, so the two compared below come from the choice alone.
        reports.reports.clear();
        c.choose(field(), list()->tableView());
        EXPECT_EQ(field()->toPlainText(), c.written);
        // Measured again at the field's present width, because a chosen place can take more than
        // one line.
        const int measured = field()->heightForWidth(field()->width());
        EXPECT_EQ(reports.reports,
            QStringList({ "location " + c.written, QStringLiteral("height %1").arg(measured + location->padding()) }));
        ASSERT_TRUE(listShows({}));
        // The caret at the end of the field, which has the keys again.
        EXPECT_TRUE(field()->hasFocus());
        // The line break counts as one character, so the caret stands at 11 after "Quay Steps\n".
        EXPECT_EQ(field()->textCursor().position(), c.written.size());
        // The list kept no selection from the click.
        EXPECT_TRUE(list()->tableView()->selectedRowIndexes().empty() || c.name[0] != 'a');
    }
}

TEST_F(EventRowTest, UpAndDownStopAtTheEndsTabAndEscapeCloseTheList)
{
    serve(harbourPlaces);
    typeInLocation(QStringLiteral("Harbour"));
    ASSERT_TRUE(listShows({ "Harbour Conference Centre", "Harbour Café", "Old Harbour Steps" }));
    KitTableView *table = list()->tableView();
    // With nothing selected yet, Up selects the first row. Five Downs then go to row 2, the last
    // of three, and stay there, so one Up lands on row 1.
    pressKey(field(), Key::up);
    EXPECT_EQ(table->selectedRow(), 0);
    for (int i = 0; i < 5; ++i)
        pressKey(field(), Key::down);
    EXPECT_EQ(table->selectedRow(), 2);
    pressKey(field(), Key::up);
    EXPECT_EQ(table->selectedRow(), 1);
    // The arrows moved no caret and typed nothing.
    EXPECT_EQ(field()->toPlainText(), "Harbour");

    // Escape closes it; the field keeps the keys and its text.
    pressKey(field(), Key::escape);
    ASSERT_TRUE(listShows({}));
    EXPECT_TRUE(field()->hasFocus());
    EXPECT_EQ(field()->toPlainText(), "Harbour");
    // Without a list the keys are the field's: Left moves its caret.
    pressKey(field(), Key::left);
    // The caret was at 7, the end of "Harbour". While the list showed, the arrow keys did not
    // reach the field.
    EXPECT_EQ(field()->textCursor().position(), 6);

    // Tab closes it and moves the focus on.
    field()->moveCursor(QTextCursor::End);
    // This key deletes backwards, giving "Harbou", which still matches all three places. A change
    // of the text opens the list again after Escape.
    pressKey(field(), Key::delete_);
    ASSERT_TRUE(listShows({ "Harbour Conference Centre", "Harbour Café", "Old Harbour Steps" }));
    pressKey(field(), Key::tab);
    ASSERT_TRUE(listShows({}));
    EXPECT_FALSE(field()->hasFocus());
    // Tab closes the list without choosing from it, so the text stays as typed.
    EXPECT_EQ(field()->toPlainText(), "Harbou");
}

TEST_F(EventRowTest, AnAnswerComingAfterANewerKeystrokeNeverShows)
{
    // "Harb" hangs; each later query is answered at once.
    ServiceExpectation hanging = places.service.expect("GET", "/geocoder/search?q=Harb&format=json&limit=10");
    hanging.reply(placesAnswer(harbourPlaces, QStringLiteral("Harbour"))).held();
    serve({ { "Harbour Café", "Harbour Café, 14 Quay Road, Porthaven" },
        { "Harbourside Studio", "Harbourside Studio, Quay Road" } });
    typeInLocation(QStringLiteral("Harb"));
    // Waits until the request has reached the service. Otherwise the next letters might be typed
    // before there is an answer to hold back.
    ASSERT_TRUE(waitFor([&] { return hanging.calls() == 1; }));
    // The hanging search is dropped at the next keystroke.
    type(field(), QStringLiteral("our C"));
    ASSERT_TRUE(listShows({ "Harbour Café" }));

    // Every height the list takes from now on, through its window's resizes.
    std::vector<int> heights;
    // Watches the popover's window, because a wrong list could appear and be replaced between two
    // polls. The filter returns false so that the window still gets its events.
    struct Resizes : QObject {
        std::vector<int> *heights;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Resize)
                heights->push_back(static_cast<QResizeEvent *>(event)->size().height());
            return false;
        }
    } resizes;
    resizes.heights = &heights;
    location->popover()->window()->installEventFilter(&resizes);
    hanging.release();
    // A later answer, which comes after the released one.
    type(field(), QStringLiteral("a"));
    type(field(), QStringLiteral("f"));
    ASSERT_TRUE(listShows({ "Harbour Café" }));
    // Four deletions turn "Harbour Caf" into "Harbour". The list grows to two rows, so the filter
    // is shown a real change of height.
    pressKey(field(), Key::delete_);
    pressKey(field(), Key::delete_);
    pressKey(field(), Key::delete_);
    pressKey(field(), Key::delete_);
    ASSERT_TRUE(listShows({ "Harbour Café", "Harbourside Studio" }));
    // Never the hanging answer's three places.
    const int three = 143 + 2 * PopoverWindow::shadowMargin;
    EXPECT_EQ(std::count(heights.begin(), heights.end(), three), 0);
    location->popover()->window()->removeEventFilter(&resizes);
}

TEST_F(EventRowTest, BadAnswersAndHostilePlacesShowNothingOrPlainElidedTextAndLoseNothing)
{
    // An answer that is no list: no list, the text kept.
    places.service.allow("GET", "/geocoder/search?q=x&format=json&limit=10")
        .reply(HttpReply::jsonText(200, R"({"places": []})"));
    {
        // The log capture is limited to this block. The wait ends when the message appears, which
        // shows that the answer was handled before the checks below look for a list.
        const ExpectLog logged("orvanta.system", "not a list of places");
        typeInLocation(QStringLiteral("x"));
        ASSERT_TRUE(waitFor([&] {
            runFrames(clock, 16ms);
            return logged.matched() > 0;
        }));
    }
    EXPECT_FALSE(shownPlaces());
    EXPECT_EQ(field()->toPlainText(), "x");

    // Ten places, the geocoder's most: five rows high, the rest scrolled to.
    std::vector<GeocoderPlace> many;
    for (int i = 0; i < 10; ++i)
        many.push_back({ QStringLiteral("Place %1").arg(i), QStringLiteral("%1 Long Road").arg(i) });
    // Markup, right to left, 100,000 characters: plain text, cut to the row.
    const QString huge = QStringLiteral("P ") + QString(100000, QLatin1Char('w'));
    std::vector<GeocoderPlace> hostile { { "P <b>bold</b> &amp; <img src=x>", "<i>addr</i>" },
        { QStringLiteral("P \u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627"), "\u202Eevil" }, { huge, huge } };
    serve(many);
    field()->clear();
    typeInLocation(QStringLiteral("P"));
    QStringList names;
    for (const GeocoderPlace &place : many)
        names << place.name;
    ASSERT_TRUE(listShows(names));
    // Five rows of 47.5 make 237.5, rounded up to 238. The list holds ten, so its scroll bar has a
    // range.
    EXPECT_EQ(location->popover()->frame().height(), 238); // 5 × 47.5
    KitTableView *table = list()->tableView();
    EXPECT_GT(table->verticalScrollBar()->maximum(), 0);
    table->scrollRowToVisible(9);
    // Row 9 has a view once it is scrolled into sight, so the last place can be reached.
    EXPECT_NE(table->viewAt(0, 9), nullptr);

    serve(hostile);
    // The query becomes "P ", with the space. All three new names contain it and none of "Place 0"
    // to "Place 9" does, so the old rows must all be gone.
    type(field(), QStringLiteral(" "));
    ASSERT_TRUE(listShows({ hostile[0].name, hostile[1].name, huge }));
    for (int row = 0; row < 3; ++row) {
        auto *cell = dynamic_cast<LocationTableCellView *>(table->viewAt(0, row));
        ASSERT_TRUE(cell) << row;
        // fullText is the whole name as the service sent it, and text further down is the cut
        // version on show. Plain text format keeps the tags in the first name visible as
        // characters instead of turning them into bold type and an image.
        EXPECT_EQ(cell->nameTextField()->fullText(), hostile[size_t(row)].name);
        EXPECT_EQ(cell->nameTextField()->textFormat(), Qt::PlainText);
        EXPECT_LE(cell->nameTextField()->width(), table->viewport()->width());
    }
    auto *longest = dynamic_cast<LocationTableCellView *>(table->viewAt(0, 2));
    // The full name has 100,002 characters. The label must hold a far shorter string, not just
    // hide the rest of a long one.
    EXPECT_LT(longest->nameTextField()->text().size(), 1000);
    runFrames(clock, 300ms);
    saveScreenshot(&window, QStringLiteral("calendar-location-row-hostile-places"));
    // Chosen, the whole place goes into the field.
    table->selectRowIndexes({ 2 }, false);
    pressKey(field(), Key::return_);
    EXPECT_EQ(field()->toPlainText(), huge);
}

TEST_F(EventRowTest, TheNotesRowReportsItsTextThenTheHeightAndNeverSearches)
{
    notes->textField()->setFocus(Qt::MouseFocusReason);
    type(notes->textField(), QStringLiteral("Hi"));
    const QString height = QStringLiteral("height %1").arg(notes->textField()->lastSize()->height() + notes->padding());
    EXPECT_EQ(reports.reports, QStringList({ "notes H", height, "notes Hi", height }));
    // The Return the field ends its editing with is no choice.
    pressKey(notes->textField(), Key::return_);
    runFrames(clock, 100ms);
    // The frames before this line give a delayed search the chance to start, and not one request
    // has reached the service.
    EXPECT_EQ(places.service.requestCount(), 0);
    // The popover was not given any content, so no list was prepared for the notes either.
    EXPECT_EQ(notes->popover()->contentViewController(), nullptr);
}

TEST_F(EventRowTest, EveryReportedTextIsTheFieldsWholeTextWhateverTheEdit)
{
    TextField *text = notes->textField();
    text->setFocus(Qt::MouseFocusReason);
    // The edits run in this order on one field, each starting from the text the last one left.
    // Undo and redo therefore work on the paste before them, and the deletion on the text set by
    // configure.
    const struct {
        const char *name;
        std::function<void()> edit;
    } edits[] = {
        { "typed", [&] { type(text, QStringLiteral("First")); } },
        { "pasted lines over a selection",
            [&] {
                QApplication::clipboard()->setText(QStringLiteral("one\ntwo\r\nthree"));
                // Selects characters 1 and 2, the "ir" of "First", so the paste replaces text in
                // the middle and has some on either side.
                QTextCursor cursor = text->textCursor();
                cursor.setPosition(1);
                cursor.setPosition(3, QTextCursor::KeepAnchor);
                text->setTextCursor(cursor);
                pressKey(text, Key::v, { KeyModifier::command });
            } },
        { "undone", [&] { pressKey(text, Key::z, { KeyModifier::command }); } },
        { "redone",
            [&] {
                pressKey(text, Key::z, { KeyModifier::command, KeyModifier::shift });
            } },
        { "a no-break space typed", [&] { pressRawKey(text, 0, Qt::Key_nobreakspace, {}, QStringLiteral("\u00A0")); } },
        { "a no-break space from the input method",
            [&] {
                QInputMethodEvent composed;
                composed.setCommitString(QStringLiteral("a\u00A0b"));
                QCoreApplication::sendEvent(text, &composed);
            } },
        { "set by code, then typed",
            [&] {
                // Configuring sends no report itself. The typed "!" does, and its report must hold
                // the text set by code as well.
                notes->configure(CreateEventProperty::notes(QStringLiteral("Agenda\nItems")), &reports);
                text->moveCursor(QTextCursor::End);
                type(text, QStringLiteral("!"));
            } },
        { "all deleted",
            [&] {
                pressKey(text, Key::a, { KeyModifier::command });
                pressKey(text, Key::delete_);
            } },
        { "typed again", [&] { type(text, QStringLiteral("Again")); } },
    };
    for (const auto &c : edits) {
        SCOPED_TRACE(c.name);
        reports.reports.clear();
        c.edit();
        // An edit reports the text and then the height, so the newest text is last but one. Typing
        // a word leaves a pair for each letter and just the final pair is compared. The size check
        // keeps the index from going below zero.
        ASSERT_GE(reports.reports.size(), 2);
        EXPECT_EQ(reports.reports[reports.reports.size() - 2], QStringLiteral("notes ") + text->toPlainText());
    }
}

TEST_F(EventRowTest, ConfiguringFillsTheFieldWithoutAReportAndNoValueKeepsTheText)
{
    location->configure(CreateEventProperty::location(QStringLiteral("Room 4")), &reports);
    notes->configure(CreateEventProperty::notes(QStringLiteral("Agenda")), &reports);
    EXPECT_EQ(field()->toPlainText(), "Room 4");
    EXPECT_EQ(notes->textField()->toPlainText(), "Agenda");
    // Configuring with no value differs from configuring with an empty one: it leaves the field's
    // text as it is.
    location->configure(CreateEventProperty::location(std::nullopt), &reports);
    notes->configure(CreateEventProperty::notes(std::nullopt), &reports);
    EXPECT_EQ(field()->toPlainText(), "Room 4");
    EXPECT_EQ(notes->textField()->toPlainText(), "Agenda");
    // Time for a delayed report or search to turn up before both are found missing.
    runFrames(clock, 100ms);
    EXPECT_TRUE(reports.reports.isEmpty());
    EXPECT_EQ(places.service.requestCount(), 0);
}

TEST_F(EventRowTest, RecipientsAreTheFieldsTokensEachChangeReportedHeightThenList)
{
    recipients->configure({ "ann@example.com", "bo@example.com", "cy@example.com" }, &reports);
    TokenField *tokens = recipients->tokenField();
    // Shown at once, reported 0.1 s later.
    EXPECT_EQ(tokens->tokens().size(), 3);
    EXPECT_TRUE(reports.reports.isEmpty());
    // One millisecond short of the delay, so nothing may be reported. The frame that follows takes
    // the clock past 100 ms.
    clock.advance(99ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(reports.reports.isEmpty());
    runFrames(clock, 16ms);
    const auto height
        = [&] { return QStringLiteral("height %1").arg(tokens->intrinsicHeight() + recipients->padding()); };
    EXPECT_EQ(reports.reports, QStringList({ height(), "recipients ann@example.com|bo@example.com|cy@example.com" }));

    // Typed text ended by "," or Return is a token; Backspace deletes one.
    reports.reports.clear();
    tokens->setFocus(Qt::MouseFocusReason);
    type(tokens, QStringLiteral("dee"));
    EXPECT_TRUE(reports.reports.isEmpty());
    pressKey(tokens, Key::return_);
    // Added tokens reach the list once the field holds them.
    runFrames(clock, 16ms);
    // Kept now, since the next token may change the height and the reports are compared at the
    // end.
    const QString withDee = height();
    type(tokens, QStringLiteral("eve@example.com,"));
    runFrames(clock, 16ms);
    const QString withEve = height();
    // No frames are run after the deletion. Removed tokens are reported at once, while the added
    // ones above needed a frame.
    pressKey(tokens, Key::delete_);
    EXPECT_EQ(reports.reports,
        QStringList({ withDee, "recipients ann@example.com|bo@example.com|cy@example.com|dee", withEve,
            "recipients ann@example.com|bo@example.com|cy@example.com|dee|eve@example.com", height(),
            "recipients ann@example.com|bo@example.com|cy@example.com|dee" }));

    // 5,000 pasted addresses: one report of them all.
    reports.reports.clear();
    QStringList many;
    for (int i = 0; i < 5000; ++i)
        many << QStringLiteral("p%1@example.com").arg(i);
    // The comma at the end closes the last address as well, which would otherwise stay behind as
    // typed text.
    QApplication::clipboard()->setText(many.join(QStringLiteral(", ")) + QStringLiteral(","));
    pressKey(tokens, Key::v, { KeyModifier::command });
    runFrames(clock, 16ms);
    ASSERT_EQ(reports.reports.size(), 2);
    // Four tokens were left, the three configured and "dee". With the 5,000 pasted they make
    // 5,004, joined by 5,003 bars. Two reports in all mean that the paste was handled as one
    // change.
    EXPECT_EQ(reports.reports[1].count(u'|'), 5003);
    EXPECT_EQ(recipients->recipients().size(), 5004);
}

} // namespace
} // namespace orvanta::test
