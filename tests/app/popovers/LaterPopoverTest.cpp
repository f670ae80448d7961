// The later pop-over offscreen in a real popover on virtual time: its rows and
// height for each kind, what a click and Return deliver, the day-and-time
// panel and its schedule button, and the keys that only move the highlight.
#include "popovers/LaterViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DatePicker.h"
#include "controls/DesignableView.h"
#include "controls/TableView.h"
#include "kit/Popover.h"

#include "SupportingFiles/DisplayDates.h"

#include "core/SupportingFiles/UserCalendar.h"
#include "support/SignIn.h"
#include "support/VirtualClock.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTimeZone>

#include <chrono>

using namespace std::chrono_literals;

namespace orvanta::test {
namespace {

// Logs every callback by name in calls, and the moment of the dated ones in dates as well. The
// unscheduling and disappearance callbacks carry no moment, so the two lists can differ in length
// and an index into one need not fit the other.
struct LaterPopoverRecorder : LaterViewControllerDelegate {
    void readLaterDateWasSelected(const QDateTime &date) override { record("read", date); }
    void sendLaterDateWasSelected(const QDateTime &date) override { record("send", date); }
    void followUpDateWasSelected(const QDateTime &date) override { record("followUp", date); }
    void sendLaterDateUnscheduled() override { calls << "sendUnscheduled"; }
    void followUpDateUnscheduled() override { calls << "followUpUnscheduled"; }
    void laterViewControllerWillDisappear() override { calls << "disappear"; }
    // The three dated callbacks share this, so a name and its moment are added together.
    void record(const char *what, const QDateTime &date)
    {
        calls << QString::fromLatin1(what);
        dates.push_back(date);
    }
    QStringList calls;
    std::vector<QDateTime> dates;
};

// Overrides a single callback. That it compiles and can be instantiated shows the others are
// optional for a delegate.
struct LaterPopoverDisappearOnly : LaterViewControllerDelegate {
    void laterViewControllerWillDisappear() override { ++disappeared; }
    int disappeared = 0;
};

class LaterPopoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(700, 700);
        // The window is its parent and deletes it, so the plain pointer needs no cleanup.
        anchor = new QWidget(&window);
        anchor->setGeometry(20, 20, 100, 20);
        showActive(&window);
    }
    void TearDown() override
    {
        // Done by hand before the members are destroyed: they go in reverse order, so the recorder
        // would otherwise be gone before the popover whose chooser still points to it.
        popover.reset();
        signIn(nullptr);
    }

    // Made as the openers make it: delegate and kind set first, shown in a
    // transient popover under the anchor, the focus on its view.
    LaterViewController *open(const LaterType &type, LaterViewControllerDelegate *delegate)
    {
        // Assigning a new popover destroys the one from the previous call, which lets a loop open
        // one chooser after another. A chooser pointer from an earlier call should not be used
        // after this.
        popover = std::make_unique<Popover>();
        auto *chooser = new LaterViewController;
        chooser->setDelegate(delegate);
        chooser->setLaterType(type);
        popover->setContentViewController(chooser);
        popover->setBehavior(Popover::Behavior::transient);
        popover->show(anchor, anchor->rect(), Popover::Edge::bottom);
        chooser->view()->setFocus(Qt::PopupFocusReason);
        // Gives the popover time to appear. The span is rounded up to whole 16 ms steps, here four
        // of them, so the virtual clock stands 64 ms later when this returns.
        run(50ms);
        // Rows need their final places before a test asks for their cells or rectangles.
        chooser->tableView()->layoutSubtreeIfNeeded();
        return chooser;
    }
    // Clicks the middle of the row in the viewport after bringing the layout up to date. It does
    // not scroll, so the row has to be in view already.
    void clickRow(LaterViewController *chooser, int row)
    {
        TableView *table = chooser->tableView();
        table->layoutSubtreeIfNeeded();
        click(table->viewport(), table->rectOfRow(row).center());
    }
    // Sends the key straight to the chooser's view, whatever widget has the focus, so the tests
    // cover the view's own key handling.
    void press(LaterViewController *chooser, Key key, KeyModifiers modifiers = {})
    {
        pressKey(chooser->view(), key, modifiers);
    }
    // Alternates between handling events and moving virtual time by 16 ms, so that timers and
    // animations advance as they would frame by frame. A span that is not a multiple of 16
    // overshoots: 600 ms takes 38 steps, or 608 ms.
    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        // Handles what the last step of the clock made due.
        QCoreApplication::processEvents();
    }
    // Reads the first label inside a cell. A missing cell or label gives an empty string, so the
    // comparison fails with a message instead of crashing.
    static QString cellText(QWidget *cell)
    {
        const QLabel *label = cell ? cell->findChild<QLabel *>() : nullptr;
        return label ? label->text() : QString();
    }
    // Turns a wall-clock time in New York into the UTC moment the chooser reports. In February the
    // zone is five hours behind, so 09:00 becomes 14:00 UTC. The zone is named here so that the
    // machine's own zone has no effect.
    QDateTime local(const QDate &day, const QTime &time) const
    {
        return QDateTime(day, time, QTimeZone("America/New_York")).toUTC();
    }
    // The day in New York, not in UTC: in February the two differ from 19:00 local time until
    // midnight.
    QDate today() const { return clock.currentDateTime().toTimeZone(QTimeZone("America/New_York")).date(); }

    // Wednesday 4 February 2026, noon in New York.
    const UserCalendar calendar { "en_US", "America/New_York" };
    // 17:00 UTC less five hours is noon in New York, which leaves room on the same day for both a
    // past and a future time.
    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2026, 2, 4), QTime(17, 0), Qt::UTC));
    QWidget window;
    QWidget *anchor = nullptr;
    std::unique_ptr<Popover> popover;
    LaterPopoverRecorder recorder;
};

TEST_F(LaterPopoverTest, EachKindsRowsHeaderColoursAndHeightBeforeAndAfterThePanel)
{
    // Friday 6 February, 09:00 in New York. Giving a kind such a date is what adds the
    // unscheduling row to its list.
    const QDateTime scheduled = local(today().addDays(2), QTime(9, 0));
    const struct {
        const char *name;
        LaterType type;
        size_t options;
        const char *header;
        QColor headerColor;
        QColor buttonColor;
        const char *unschedule; // null: no such row
        const char *prefix;
    } cases[] = {
        { "read", LaterType::read(), 7, "Read Later", ColorPalette::orange(), ColorPalette::orange(), nullptr,
            "Read at " },
        { "send", LaterType::send(), 7, "Send Later", ColorPalette::oceanBlue(), ColorPalette::oceanBlue(), nullptr,
            "Send at " },
        { "send, scheduled", LaterType::send(scheduled), 7, "Send Later", ColorPalette::oceanBlue(),
            ColorPalette::oceanBlue(), "Unschedule", "Send at " },
        { "follow-up", LaterType::followUp(), 4, "Remind me if no one replies...", ColorPalette::pink(),
            ColorPalette::pink(), nullptr, "Remind me at " },
        { "follow-up, set", LaterType::followUp(scheduled), 4, "Remind me if no one replies...", ColorPalette::pink(),
            ColorPalette::pink(), "Remove Reminder", "Remind me at " },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LaterViewController *chooser = open(c.type, &recorder);
        ASSERT_EQ(chooser->laterObjects().size(), c.options);
        EXPECT_EQ(chooser->headerLabel()->text(), c.header);
        EXPECT_EQ(chooser->backgroundView()->backgroundColor(), c.headerColor);
        EXPECT_EQ(chooser->scheduleButton()->backgroundColor(), c.buttonColor);
        TableView *table = chooser->tableView();
        // The options are followed by the row that opens the panel and, when a date is set, by the
        // unscheduling row. A scheduled send has 7 + 2 = 9 rows, a plain follow-up 4 + 1 = 5.
        const int rows = int(c.options) + (c.unschedule ? 2 : 1);
        ASSERT_EQ(table->numberOfRows(), rows);
        // Each row is 30 high, so nine rows make 270 and five make 150. The table has no height of
        // its own beyond its rows until the panel opens.
        EXPECT_EQ(chooser->tableViewHeight(), rows * 30);
        EXPECT_EQ(table->height(), rows * 30);
        for (int row = 0; row < int(c.options); ++row) {
            // The cast checks the cell's type as well: a row of another kind gives null and stops
            // the test before its labels are read.
            auto *cell = dynamic_cast<LaterTableCellView *>(table->viewAt(0, row));
            ASSERT_TRUE(cell) << row;
            EXPECT_EQ(KitTableView::identifier(cell), "laterCell");
            EXPECT_EQ(cell->titleLabel()->text(), chooser->laterObjects()[size_t(row)].name);
            EXPECT_EQ(cell->dateLabel()->text(), toFullTimeStampString(chooser->laterObjects()[size_t(row)].date));
        }
        // The panel's row has the index just after the last option, which is why the tests use the
        // number of options as its row number.
        EXPECT_EQ(KitTableView::identifier(table->viewAt(0, int(c.options))), "pickDateCell");
        EXPECT_EQ(cellText(table->viewAt(0, int(c.options))), "Pick a Date & Time");
        if (c.unschedule) {
            EXPECT_EQ(KitTableView::identifier(table->viewAt(0, rows - 1)), "unscheduleCell");
            EXPECT_EQ(cellText(table->viewAt(0, rows - 1)), c.unschedule);
        }
        // The panel hidden, the button as laid out.
        EXPECT_TRUE(chooser->datePickerView()->isHidden());
        EXPECT_EQ(chooser->scheduleButton()->text(), "Schedule");
        // Measured while the panel is still hidden, as the base for the height expected once it is
        // open.
        const int before = popover->frame()->height();

        // Opening the panel changes the header and the table's height but is no choice, so the
        // delegate must have heard nothing by the time the animation is over.
        clickRow(chooser, int(c.options));
        run(600ms);
        EXPECT_TRUE(recorder.calls.isEmpty()) << recorder.calls.join(' ').toStdString();
        EXPECT_EQ(chooser->headerLabel()->text(), "Pick a Date & Time");
        EXPECT_TRUE(chooser->datePickerView()->isVisible());
        // The same fixed height for all kinds: a follow-up's table grows to it from 150, while a
        // scheduled send's shrinks to it from 270.
        EXPECT_EQ(chooser->tableViewHeight(), 255);
        // The popover follows the content.
        EXPECT_GE(popover->frame()->height(), before - rows * 30 + 255 + chooser->datePickerView()->height());
        // Nobody is signed in here, so the morning is 08:00 and not one from a user's preferences.
        // On 5 February that is 13:00 UTC.
        const QDateTime tomorrowMorning = local(today().addDays(1), QTime(8, 0));
        EXPECT_EQ(chooser->customDate(), tomorrowMorning);
        EXPECT_EQ(chooser->scheduleButton()->text(), c.prefix + toFullTimeStampString(tomorrowMorning));
        EXPECT_TRUE(chooser->scheduleButton()->isEnabled());
        popover->close();
        // Closing tells the delegate once, and that is the first thing it hears in each case. The
        // log is cleared afterwards because the cases share one recorder.
        EXPECT_EQ(recorder.calls, QStringList { "disappear" });
        recorder.calls.clear();
    }
}

TEST_F(LaterPopoverTest, ClicksAndReturnDeliverTheKindsCallbackAndTheUnscheduleRowItsOwn)
{
    const QDateTime scheduled = local(today().addDays(2), QTime(9, 0));
    const struct {
        LaterType type;
        const char *date;
        const char *unscheduled;
    } cases[] = {
        { LaterType::read(), "read", nullptr },
        { LaterType::send(scheduled), "send", "sendUnscheduled" },
        { LaterType::followUp(scheduled), "followUp", "followUpUnscheduled" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date);
        LaterViewController *chooser = open(c.type, &recorder);
        // Also the index of the row that opens the panel; n + 1 is the unscheduling row where
        // there is one.
        const int n = int(chooser->laterObjects().size());
        // A click on option 1.
        clickRow(chooser, 1);
        // The choice is reported but the popover stays open, so the same chooser can be used for
        // the steps that follow.
        EXPECT_EQ(recorder.calls, QStringList { c.date });
        ASSERT_EQ(recorder.dates.size(), 1u);
        EXPECT_EQ(recorder.dates.back(), chooser->laterObjects()[1].date);
        // Down moves to option 2, Return acts on it; a click on the
        // highlighted row acts once.
        press(chooser, Key::down);
        // The click left row 1 selected, so one step down lands on 2. The unchanged count after it
        // shows that moving the highlight reports nothing.
        EXPECT_EQ(chooser->tableView()->selectedRow(), 2);
        EXPECT_EQ(recorder.calls.size(), 1);
        press(chooser, Key::return_);
        clickRow(chooser, 2);
        // Three calls in all: the first click, Return, and the click on the row that was already
        // highlighted.
        EXPECT_EQ(recorder.calls, (QStringList { c.date, c.date, c.date }));
        ASSERT_EQ(recorder.dates.size(), 3u);
        EXPECT_EQ(recorder.dates[1], chooser->laterObjects()[2].date);
        EXPECT_EQ(recorder.dates[2], chooser->laterObjects()[2].date);
        recorder.calls.clear();
        recorder.dates.clear();

        if (c.unscheduled) {
            clickRow(chooser, n + 1);
            EXPECT_EQ(recorder.calls, QStringList { c.unscheduled });
            // One step up to the panel's row and one down again. Passing over that row neither
            // opens the panel nor reports anything; only the Return that follows acts.
            press(chooser, Key::k);
            press(chooser, Key::j);
            EXPECT_EQ(chooser->tableView()->selectedRow(), n + 1);
            press(chooser, Key::return_);
            EXPECT_EQ(recorder.calls, (QStringList { c.unscheduled, c.unscheduled }));
            // Unscheduling passes no moment, so only the names grow.
            EXPECT_TRUE(recorder.dates.empty());
            recorder.calls.clear();
        }

        // Return on the panel's row opens it; Return again schedules its moment.
        chooser->tableView()->selectRowIndexes({ n }, false);
        // The row was selected from code, which does not act on it. With the panel closed, Return
        // on it only opens the panel, so the delegate still has nothing.
        press(chooser, Key::return_);
        run(600ms);
        EXPECT_TRUE(chooser->datePickerView()->isVisible());
        EXPECT_TRUE(recorder.calls.isEmpty());
        // The highlight is still on the panel's row. Now that the panel is open, the same key
        // reports the moment in the pickers.
        press(chooser, Key::return_);
        EXPECT_EQ(recorder.calls, QStringList { c.date });
        ASSERT_EQ(recorder.dates.size(), 1u);
        EXPECT_EQ(recorder.dates[0], chooser->customDate());
        // So does the button.
        click(chooser->scheduleButton());
        EXPECT_EQ(recorder.calls.size(), 2);
        // Options still report theirs with the panel open.
        clickRow(chooser, 0);
        EXPECT_EQ(recorder.dates.back(), chooser->laterObjects()[0].date);
        popover->close();
        // Closing has just added "disappear", which must not be left in the log for the next case.
        recorder.calls.clear();
        recorder.dates.clear();
    }
}

TEST_F(LaterPopoverTest, APastMomentDisablesTheButtonYetReturnDeliversIt)
{
    LaterViewController *chooser = open(LaterType::send(), &recorder);
    clickRow(chooser, int(chooser->laterObjects().size()));
    run(600ms);
    chooser->datePicker()->setDate(today());
    // The clock stands at noon, so 11:00 today is an hour in the past, and the button should turn
    // itself off at this change.
    chooser->timePicker()->setTime(QTime(11, 0));
    const QDateTime past = local(today(), QTime(11, 0));
    EXPECT_EQ(chooser->customDate(), past);
    EXPECT_FALSE(chooser->scheduleButton()->isEnabled());
    // A disabled button swallows the click, so nothing is reported.
    click(chooser->scheduleButton());
    EXPECT_TRUE(recorder.calls.isEmpty());
    // Return does not go through the button, so its disabled state does not hold back the moment.
    // Whoever receives the callback has to expect a past date.
    press(chooser, Key::return_);
    EXPECT_EQ(recorder.calls, QStringList { "send" });
    ASSERT_EQ(recorder.dates.size(), 1u);
    EXPECT_EQ(recorder.dates[0], past);

    // The state is judged at each change only: a later time today enables
    // it, and it stays enabled as that moment passes.
    chooser->timePicker()->setTime(QTime(12, 30));
    EXPECT_TRUE(chooser->scheduleButton()->isEnabled());
    // Moves from noon to about 13:00, past the chosen 12:30, without touching a picker.
    clock.advance(std::chrono::hours(1));
    EXPECT_TRUE(chooser->scheduleButton()->isEnabled());
    // The day never goes before the moment the pop-over was made.
    chooser->datePicker()->setDate(today().addDays(-3));
    // 1 February was asked for, and the picker holds it at 4 February, the day the chooser was
    // made.
    EXPECT_EQ(chooser->datePicker()->date(), today());
}

TEST_F(LaterPopoverTest, TheKeysMoveTheHighlightWithinTheRowsAndModifiersOrRepeatsDoNothing)
{
    LaterViewController *chooser = open(LaterType::read(), &recorder);
    TableView *table = chooser->tableView();
    // A plain read list has seven options and the panel's row, so this is row 7 and also the one
    // that opens the panel.
    const int last = table->numberOfRows() - 1;
    // Return with nothing highlighted does nothing.
    press(chooser, Key::return_);
    EXPECT_TRUE(recorder.calls.isEmpty());
    press(chooser, Key::down);
    EXPECT_EQ(table->selectedRow(), 0);
    press(chooser, Key::up);
    EXPECT_EQ(table->selectedRow(), 0);
    // Starts from row 0 and presses three times more than are needed to reach the end, so the
    // highlight has to stop there and not wrap to the top.
    for (int i = 0; i < last + 3; ++i)
        press(chooser, Key::j);
    EXPECT_EQ(table->selectedRow(), last);
    press(chooser, Key::k);
    EXPECT_EQ(table->selectedRow(), last - 1);
    // Held with a modifier, nothing matches; a repeat is not another move.
    for (KeyModifier modifier : { KeyModifier::shift, KeyModifier::command, KeyModifier::alt }) {
        // The highlighted row is an option, so a Return that was matched in spite of its modifier
        // would show up in the recorder.
        press(chooser, Key::down, { modifier });
        press(chooser, Key::return_, { modifier });
    }
    // The last argument marks the press as an automatic repeat, as when a key is held down.
    pressKey(chooser->view(), Key::down, {}, {}, true);
    EXPECT_EQ(table->selectedRow(), last - 1);
    EXPECT_TRUE(recorder.calls.isEmpty());
    // Moving never acted; the arrows' presses never reached the window.
    EXPECT_TRUE(popover->isShown());

    // With the panel open and no row highlighted, Return does nothing.
    clickRow(chooser, last);
    run(600ms);
    ASSERT_TRUE(chooser->datePickerView()->isVisible());
    // The click left the panel's row highlighted, and with it Return would report the panel's
    // moment. Clearing the selection is what makes the key do nothing.
    table->deselectAll();
    press(chooser, Key::return_);
    EXPECT_TRUE(recorder.calls.isEmpty());
}

TEST_F(LaterPopoverTest, AnOptionDeliversTheDateOfWhenTheListWasBuilt)
{
    // Taken before the chooser exists, because open() itself moves the clock on.
    const QDateTime loaded = clock.currentDateTime();
    LaterViewController *chooser = open(LaterType::read(), &recorder);
    // Separates the time of the click from the time the list was built, so the two possible
    // results differ by minutes.
    clock.advance(std::chrono::minutes(3));
    ASSERT_EQ(chooser->laterObjects()[0].name, "Later Today");
    clickRow(chooser, 0);
    ASSERT_EQ(recorder.dates.size(), 1u);
    // Three hours from noon is 15:00 exactly. A date worked out at the click would be past 15:03,
    // so the equality shows that the option kept its own.
    EXPECT_EQ(recorder.dates[0], loaded.addSecs(3 * 3600));
}

TEST_F(LaterPopoverTest, ADelegateWithOnlyTheDisappearanceGetsOnlyThat)
{
    LaterPopoverDisappearOnly delegate;
    // The date is there to give the list an unscheduling row, so that the click on n + 1 below has
    // something to hit.
    LaterViewController *chooser = open(LaterType::send(clock.currentDateTime()), &delegate);
    const int n = int(chooser->laterObjects().size());
    clickRow(chooser, 0);
    clickRow(chooser, n + 1);
    // Called directly because the panel was never opened. With the two clicks before it, an
    // option, the unscheduling row and the button have each met a delegate that does not handle
    // them.
    chooser->scheduleButtonPressed();
    EXPECT_TRUE(popover->isShown());
    EXPECT_EQ(delegate.disappeared, 0);
    popover->close();
    // Exactly one notice from closing, not one for each ignored choice.
    EXPECT_EQ(delegate.disappeared, 1);

    // Without any delegate every event is dropped.
    chooser = open(LaterType::read(), nullptr);
    clickRow(chooser, 0);
    chooser->scheduleButtonPressed();
    popover->close();
}

} // namespace
} // namespace orvanta::test
