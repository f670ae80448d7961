// The Advanced pane over the demo user: what its fills show of the settings
// (and that they send nothing), what each control sends, the times of day on
// days with a clock change, and the swipe chooser over the main window.
#include "PreferencesFixture.h"
#include "PreferencesPaneInput.h"

#include "kit/KitTableView.h"
#include "kit/PopoverWindowController.h"
#include "popovers/PopoverTableViewController.h"
#include "preferences/PreferencesAdvancedViewController.h"
#include "preferences/PreferencesHooks.h"

#include "Tabs/HideListsSetting.h"
#include "User/Preferences.h"

#include "support/Outcome.h"
#include "support/QtPrinters.h"

#include <QComboBox>
#include <QJsonObject>
#include <QRadioButton>
#include <QTimeEdit>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace orvanta::test {
namespace {

// Puts the Advanced pane into a real, active window over the stores and service that the base
// fixture prepares. Tests act on the pane's controls, then compare what the controls show with
// what reached the service. The pane fills its controls in viewWillAppear, so a test that changes
// stored settings calls it again before looking. The hooks installed here report back through
// mainWindowShown and badgeRedraws.
class PreferencesAdvancedTest : public PreferencesTest {
protected:
    using PreferencesTest::PreferencesTest;

    // The base runs first because the pane is built on its stores. The hooks are in place before
    // the pane is made and shown, so nothing it does while appearing can miss them.
    void SetUp() override
    {
        PreferencesTest::SetUp();
        window = std::make_unique<QWidget>();
        PreferencesHooks hooks;
        // Reads the flag at every call, so a test can take the main window away halfway through
        // without installing the hooks again.
        hooks.mainWindow = [this]() -> QWidget * { return mainWindowShown ? window.get() : nullptr; };
        hooks.updateDockBadge = [this] { ++badgeRedraws; };
        setPreferencesHooks(std::move(hooks));
        // The pane is handed the function, not its result, so it can ask for the preferences anew
        // after a test replaces them or signs the user out.
        pane
            = std::make_unique<PreferencesAdvancedViewController>(stores->userStore(), &Preferences::sharedPreferences);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane->view());
        window->resize(900, 760);
        showActive(window.get());
        pane->viewWillAppear();
        pane->viewDidAppear();
        run(50ms);
    }
    // The layout made the pane's view a child of the window, so destroying the window first would
    // take the view away from a pane that still exists. The hooks capture this fixture and are
    // therefore emptied before it goes.
    void TearDown() override
    {
        pane.reset();
        window.reset();
        setPreferencesHooks({});
        PreferencesTest::TearDown();
    }

    // Rebuilds the list from the whole request log on each call, in the log's order. A size taken
    // before an action and back() taken after it therefore single out the event that the action
    // caused.
    std::vector<QJsonObject> tracked() const
    {
        std::vector<QJsonObject> sent;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == "POST" && request.path == QStringLiteral("/service/v1/analytics/track"))
                sent.push_back(request.json.toObject());
        }
        return sent;
    }
    // Gives the state of all four radios, not just the checked one, so a comparison also fails
    // when two are checked at once or none is.
    std::vector<bool> dockRadios()
    {
        return { pane->dockAllRadioButton()->isChecked(), pane->dockUnreadRadioButton()->isChecked(),
            pane->dockDotRadioButton()->isChecked(), pane->dockNoneRadioButton()->isChecked() };
    }
    std::vector<bool> sidebarRadios()
    {
        return { pane->lsbAllRadioButton()->isChecked(), pane->lsbUnreadRadioButton()->isChecked() };
    }
    QStringList swipeTitles()
    {
        return { pane->swipeLongLeftButton()->text(), pane->swipeShortLeftButton()->text(),
            pane->swipeShortRightButton()->text(), pane->swipeLongRightButton()->text() };
    }
    QStringList laterItems()
    {
        QStringList items;
        for (int i = 0; i < pane->laterTodayComboBox()->count(); ++i)
            items.append(pane->laterTodayComboBox()->itemText(i));
        return items;
    }
    // The list the chooser shows, if its pop-over is on screen.
    PopoverTableViewController *shownChooser()
    {
        // With several choosers open this gives the first in the pane's order, not the one opened
        // last. The result is null when nothing is open or the content is not a table list, so
        // callers assert on it before use.
        for (PopoverWindowController *popover : pane->popovers()) {
            if (popover->isShown() && !popover->isClosing())
                return dynamic_cast<PopoverTableViewController *>(popover->contentViewController());
        }
        return nullptr;
    }
    // Unlike shownChooser, this does not leave out pop-overs that are still closing, which is why
    // the tests let 400 ms pass before they expect zero.
    int popoversShown() const
    {
        return int(std::count_if(pane->popovers().begin(), pane->popovers().end(),
            [](const PopoverWindowController *popover) { return popover->isShown(); }));
    }
    // The click goes to the viewport, the widget that receives a scroll area's mouse events, at
    // the centre of the row's rectangle. The short run lets the pane handle the pick before the
    // caller goes on.
    void clickRow(PopoverTableViewController *list, int row)
    {
        KitTableView *table = list->tableView();
        click(table->viewport(), table->rectOfRow(row).center());
        run(50ms);
    }

    bool mainWindowShown = true;
    // Counts from SetUp on and is not reset within a test, so expectations on it are totals.
    int badgeRedraws = 0;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<PreferencesAdvancedViewController> pane;
};

// Each case replaces the stored settings, refills the pane and compares every control. A setting
// that a case leaves out must show its default and not the value of the case before: the 25-hour
// case names only laterToday, yet the dock is back on "all" after a case that stored "none".
TEST_F(PreferencesAdvancedTest, TheFillsShowTheStoredSettingsAndSendNothing)
{
    const struct {
        const char *name;
        QJsonObject preferences;
        std::vector<bool> dock; // all, unread, dot, none
        std::vector<bool> sidebar; // all, unread
        // Index in the combo box: 0 does nothing, 1 archives, 2 trashes.
        int unsubscribe;
        // Index 1 is gmail and 0 the standard set, which an unknown word such as "vim" also shows.
        int shortcuts;
        // Words are matched exactly: both "explode" and the capitalised "Archive" show as None.
        QStringList swipes; // long left, short left, short right, long right
        // Whole hours, rounded down: 5400 seconds are one and a half hours and show as 1. Results
        // outside 1 to 20 show the default 3, so 3599 seconds (0 hours) and 90000 seconds (25
        // hours) both give 3, while 72000 still gives 20.
        QString later;
        // Stored as seconds after midnight: 27000 is 7 * 3600 + 1800, so 07:30. Zero is a valid
        // time, midnight, and must not be taken for a missing value.
        QTime morning;
        // 86399 is the last second of the day and the largest value a picker can show.
        QTime evening;
    } cases[] = {
        { "the demo's", {}, { true, false, false, false }, { true, false }, 0, 0, { "None", "None", "None", "None" },
            "3", QTime(8, 0), QTime(19, 0) },
        { "unread, gmail, archive",
            { { "dockCount", "unread" }, { "leftSidebarCount", "unread" }, { "unsubscribeBehavior", "archive" },
                { "hotkeys", "gmail" }, { "swipeLongLeft", "trash" }, { "swipeShortLeft", "inbox" },
                { "swipeShortRight", "spam" }, { "swipeLongRight", "compose" }, { "laterToday", 5400 },
                { "laterMorning", 27000 }, { "laterEvening", 75600 } },
            { false, true, false, false }, { false, true }, 1, 1, { "Trash", "Inbox", "Mark as Spam", "Compose" }, "1",
            QTime(7, 30), QTime(21, 0) },
        { "a dot, trash, unknown words",
            { { "dockCount", "bool" }, { "unsubscribeBehavior", "trash" }, { "hotkeys", "vim" },
                { "swipeShortLeft", "explode" }, { "swipeLongRight", "Archive" }, { "laterToday", 72000 },
                { "laterMorning", 0 }, { "laterEvening", 86399 } },
            { false, false, true, false }, { true, false }, 2, 0, { "None", "None", "None", "None" }, "20", QTime(0, 0),
            QTime(23, 59, 59) },
        { "nothing, later past the list",
            { { "dockCount", "none" }, { "leftSidebarCount", "all" }, { "unsubscribeBehavior", "none" },
                { "swipeShortRight", "unsubscribe" }, { "swipeLongLeft", "unread" }, { "laterToday", 0 } },
            { false, false, false, true }, { true, false }, 0, 0, { "Mark as (Un)read", "None", "Unsubscribe", "None" },
            "3", QTime(8, 0), QTime(19, 0) },
        { "later of 25 hours", { { "laterToday", 90000 } }, { true, false, false, false }, { true, false }, 0, 0,
            { "None", "None", "None", "None" }, "3", QTime(8, 0), QTime(19, 0) },
        { "later of 3599 seconds", { { "laterToday", 3599 } }, { true, false, false, false }, { true, false }, 0, 0,
            { "None", "None", "None", "None" }, "3", QTime(8, 0), QTime(19, 0) },
    };
    // Taken once before all the fills and compared at the very end, after a 200 ms run, so a send
    // that a fill had merely delayed would be counted too.
    const size_t sent = sentSettings().size();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        serviceSettingsHold(c.preferences);
        pane->viewWillAppear();
        EXPECT_EQ(dockRadios(), c.dock);
        EXPECT_EQ(sidebarRadios(), c.sidebar);
        EXPECT_EQ(pane->unsubscribeComboBox()->currentIndex(), c.unsubscribe);
        EXPECT_EQ(pane->keyboardShortcutsComboBox()->currentIndex(), c.shortcuts);
        EXPECT_EQ(swipeTitles(), c.swipes);
        EXPECT_EQ(pane->laterTodayComboBox()->currentText(), c.later);
        EXPECT_EQ(pane->morningTimePicker()->time(), c.morning);
        EXPECT_EQ(pane->eveningTimePicker()->time(), c.evening);
    }
    // However often shown, the list holds 1 to 20 once each, with the hours
    // as their data.
    QStringList oneToTwenty;
    for (int hours = 1; hours <= 20; ++hours)
        oneToTwenty.append(QString::number(hours));
    pane->viewWillAppear();
    pane->viewWillAppear();
    EXPECT_EQ(laterItems(), oneToTwenty);
    // Rows count from zero, so row 4 is the fifth entry, "5".
    EXPECT_EQ(pane->laterTodayComboBox()->itemData(4).toInt(), 5);
    run(200ms);
    EXPECT_EQ(sentSettings().size(), sent);
    EXPECT_EQ(badgeRedraws, 0);
}

// Bad values are treated in two ways: the hours list falls back to 3, while the pickers keep the
// last time they showed. The starting values 10, 08:30 and 18:00 all differ from the defaults 3,
// 08:00 and 19:00, so a kept value cannot be mistaken for a default.
TEST_F(PreferencesAdvancedTest, LaterValuesOutOfRangeFallBackOrKeepThePickers)
{
    serviceSettingsHold({ { "laterToday", 36000 }, { "laterMorning", 30600 }, { "laterEvening", 64800 } });
    pane->viewWillAppear();
    ASSERT_EQ(pane->laterTodayComboBox()->currentText(), QStringLiteral("10"));
    ASSERT_EQ(pane->morningTimePicker()->time(), QTime(8, 30));
    ASSERT_EQ(pane->eveningTimePicker()->time(), QTime(18, 0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The limits are probed from both sides. 86400 is one second past the last valid time of day,
    // and 3600.0 * 4e9 makes four billion hours, more than a 32-bit int holds, so the range has to
    // be checked before any conversion to int.
    const struct {
        const char *name;
        double laterToday;
        double morning;
        double evening;
    } cases[] = {
        { "not a number", nan, nan, nan },
        { "negative", -7200, -1, -28800 },
        { "huge", 1e300, 1e300, 86400 },
        { "infinite", infinity, infinity, -infinity },
        { "past int", 3600.0 * 4e9, 86400.5, 2e10 },
    };
    const size_t sent = sentSettings().size();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Written straight into the preferences and not through the service, because JSON has no
        // way to write NaN or infinity.
        UserStore::sharedInstance().currentUser()->preferences()->update([&c](Preferences::Settings &s) {
            s.laterToday = c.laterToday;
            s.laterMorning = c.morning;
            s.laterEvening = c.evening;
        });
        pane->viewWillAppear();
        EXPECT_EQ(pane->laterTodayComboBox()->currentText(), QStringLiteral("3"));
        EXPECT_EQ(pane->laterTodayComboBox()->count(), 20);
        EXPECT_EQ(pane->morningTimePicker()->time(), QTime(8, 30));
        EXPECT_EQ(pane->eveningTimePicker()->time(), QTime(18, 0));
    }
    run(100ms);
    EXPECT_EQ(sentSettings().size(), sent);
}

// Every stored value here differs from its default, so each control shows whether it falls back or
// stays. The radios, swipe buttons, hours and pickers go to their defaults; the unsubscribe and
// shortcut boxes do not move.
TEST_F(PreferencesAdvancedTest, WithoutPreferencesTheAllRadiosAndTheDefaultsShow)
{
    serviceSettingsHold({ { "dockCount", "none" }, { "leftSidebarCount", "unread" }, { "unsubscribeBehavior", "trash" },
        { "hotkeys", "gmail" }, { "swipeShortLeft", "star" }, { "laterToday", 7200 }, { "laterMorning", 25200 },
        { "laterEvening", 72000 } });
    pane->viewWillAppear();
    ASSERT_EQ(pane->unsubscribeComboBox()->currentIndex(), 2);
    ASSERT_EQ(pane->keyboardShortcutsComboBox()->currentIndex(), 1);

    // The order matters: removing the preferences needs a current user, and after clear() there is
    // none to remove them from.
    for (const bool signedOut : { false, true }) {
        SCOPED_TRACE(signedOut ? "nobody signed in" : "a user without preferences");
        if (signedOut)
            UserStore::sharedInstance().clear();
        else
            UserStore::sharedInstance().currentUser()->setPreferences(nullptr);
        pane->viewWillAppear();
        EXPECT_EQ(dockRadios(), (std::vector<bool> { true, false, false, false }));
        EXPECT_EQ(sidebarRadios(), (std::vector<bool> { true, false }));
        // The combo boxes keep what they showed.
        EXPECT_EQ(pane->unsubscribeComboBox()->currentIndex(), 2);
        EXPECT_EQ(pane->keyboardShortcutsComboBox()->currentIndex(), 1);
        EXPECT_EQ(swipeTitles(), (QStringList { "None", "None", "None", "None" }));
        EXPECT_EQ(pane->laterTodayComboBox()->currentText(), QStringLiteral("3"));
        EXPECT_EQ(pane->morningTimePicker()->time(), QTime(8, 0));
        EXPECT_EQ(pane->eveningTimePicker()->time(), QTime(19, 0));
    }
}

// Runs the cases in sequence on one pane, each starting from the state the last one left. The
// order makes every action a real change: the dock starts on "all", so "all" is chosen last, after
// the other three, and the unsubscribe box starts at 0 and goes to 1, 2 and back to 0.
TEST_F(PreferencesAdvancedTest, EachControlSendsItsSettingAndItsUsageEvent)
{
    serviceSettingsHold({});
    pane->viewWillAppear();
    const struct {
        const char *name;
        std::function<void()> act;
        const char *key;
        QJsonValue value;
        // Null for the hours list, where only the setting is checked.
        const char *event; // with its "type", the value
    } cases[] = {
        { "dock unread", [&] { click(pane->dockUnreadRadioButton()); }, "dockCount", "unread", "Set Dock Count" },
        { "dock dot", [&] { click(pane->dockDotRadioButton()); }, "dockCount", "bool", "Set Dock Count" },
        { "dock none", [&] { click(pane->dockNoneRadioButton()); }, "dockCount", "none", "Set Dock Count" },
        { "dock all", [&] { click(pane->dockAllRadioButton()); }, "dockCount", "all", "Set Dock Count" },
        { "sidebar unread", [&] { click(pane->lsbUnreadRadioButton()); }, "leftSidebarCount", "unread",
            "Set Tab Count" },
        { "sidebar all", [&] { click(pane->lsbAllRadioButton()); }, "leftSidebarCount", "all", "Set Tab Count" },
        { "unsubscribe archives", [&] { chooseInMenu(pane->unsubscribeComboBox(), 1); }, "unsubscribeBehavior",
            "archive", "Set Unsubscribe Behavior" },
        { "unsubscribe trashes", [&] { chooseInMenu(pane->unsubscribeComboBox(), 2); }, "unsubscribeBehavior", "trash",
            "Set Unsubscribe Behavior" },
        { "unsubscribe does nothing", [&] { chooseInMenu(pane->unsubscribeComboBox(), 0); }, "unsubscribeBehavior",
            "none", "Set Unsubscribe Behavior" },
        { "gmail shortcuts", [&] { chooseInMenu(pane->keyboardShortcutsComboBox(), 1); }, "hotkeys", "gmail",
            "Set Hotkeys" },
        { "standard shortcuts", [&] { chooseInMenu(pane->keyboardShortcutsComboBox(), 0); }, "hotkeys", "default",
            "Set Hotkeys" },
        { "later in 5 hours", [&] { chooseInMenu(pane->laterTodayComboBox(), QStringLiteral("5")); }, "laterToday",
            18000, nullptr },
        { "later in 20 hours", [&] { chooseInMenu(pane->laterTodayComboBox(), QStringLiteral("20")); }, "laterToday",
            72000, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = sentSettings().size();
        const size_t events = tracked().size();
        c.act();
        ASSERT_TRUE(serviceSettingHolds(c.key, c.value))
            << serviceSettings().value(c.key).toVariant().toString().toStdString();
        // The value has already arrived by now. The extra time lets a second, unwanted send show
        // up before the count is required to have grown by exactly one.
        run(50ms);
        EXPECT_EQ(sentSettings().size(), before + 1);
        if (c.event) {
            // The usage event is a request of its own and may come later than the setting, so it
            // is awaited separately.
            ASSERT_TRUE(waitFor([&] {
                run(16ms);
                return tracked().size() > events;
            }));
            EXPECT_EQ(tracked().back().value("name").toString(), QLatin1String(c.event));
            // Compares the whole object, so any property beside "type" fails the case.
            EXPECT_EQ(tracked().back().value("properties").toObject(), QJsonObject({ { "type", c.value } }));
        }
    }
    // Dock choices redraw the badge; nothing else does.
    EXPECT_EQ(badgeRedraws, 4);
}

// Pressing a radio that is already checked emits clicked but not toggled, so this holds only while
// the pane reacts to the press itself. A handler tied to the change of state would store and
// redraw nothing here.
TEST_F(PreferencesAdvancedTest, TheSelectedDockRadioPressedAgainStoresAndRedraws)
{
    serviceSettingsHold({ { "dockCount", "unread" } });
    pane->viewWillAppear();
    ASSERT_TRUE(pane->dockUnreadRadioButton()->isChecked());
    const size_t before = sentSettings().size();
    click(pane->dockUnreadRadioButton());
    // Waits on the number of sends, because the service holds "unread" from the start and a check
    // of the value would pass before anything was sent.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return sentSettings().size() > before;
    }));
    EXPECT_EQ(sentSettings().back().value("dockCount").toString(), QStringLiteral("unread"));
    EXPECT_EQ(badgeRedraws, 1);
    EXPECT_EQ(dockRadios(), (std::vector<bool> { false, true, false, false }));
    // A sender that is none of the four stores nothing and still redraws.
    QRadioButton stranger;
    const size_t now = sentSettings().size();
    pane->dockIndicatorRadioButtonPressed(&stranger);
    pane->dockIndicatorRadioButtonPressed(nullptr);
    run(100ms);
    EXPECT_EQ(sentSettings().size(), now);
    // One redraw from the click, plus one each for the unknown button and the null sender.
    EXPECT_EQ(badgeRedraws, 3);
}

// The sidebar count and the hiding of lists are separate settings, and storing the first must not
// disturb the second. Each pass picks the radio that is not checked yet: unread with the lists
// hidden, then all with the lists shown.
TEST_F(PreferencesAdvancedTest, TheSidebarCountLeavesTheListsAsTheyAre)
{
    for (const bool hidden : { true, false }) {
        SCOPED_TRACE(hidden ? "lists hidden" : "lists shown");
        storeHideLists(hidden);
        // Counted after the hide-lists setting is stored, so that only the radio's own send falls
        // into the difference.
        const size_t before = sentSettings().size();
        click(hidden ? pane->lsbUnreadRadioButton() : pane->lsbAllRadioButton());
        ASSERT_TRUE(serviceSettingHolds("leftSidebarCount", hidden ? "unread" : "all"));
        EXPECT_EQ(sentSettings().size(), before + 1);
        run(1500ms); // past the sidebar's rebuild after the answer
        EXPECT_EQ(storedHideLists(), hidden);
    }
}

// Drives the pickers by keyboard, as a user would, and follows each change to the service as
// seconds after midnight: 07:00 is 7 * 3600 = 25200, and half an hour more makes 27000.
TEST_F(PreferencesAdvancedTest, ThePickersStoreTheirTimeOfDay)
{
    serviceSettingsHold({});
    pane->viewWillAppear();
    QTimeEdit *morning = pane->morningTimePicker();
    // Down on the hours, then the minutes typed.
    morning->setFocus();
    morning->setCurrentSection(QDateTimeEdit::HourSection);
    QTest::keyClick(morning, Qt::Key_Down);
    ASSERT_EQ(morning->time(), QTime(7, 0));
    ASSERT_TRUE(serviceSettingHolds("laterMorning", 25200));
    // Selecting the section makes the typed digits replace the minutes already there.
    morning->setSelectedSection(QDateTimeEdit::MinuteSection);
    // The two digits are separate key presses, so the number of sends is left unchecked; what
    // counts is that the last one carries the finished time.
    QTest::keyClicks(morning, QStringLiteral("30"));
    ASSERT_EQ(morning->time(), QTime(7, 30));
    ASSERT_TRUE(serviceSettingHolds("laterMorning", 27000));
    EXPECT_EQ(sentSettings().back().value("laterMorning").toDouble(), 27000);

    QTimeEdit *evening = pane->eveningTimePicker();
    evening->setFocus();
    evening->setCurrentSection(QDateTimeEdit::HourSection);
    QTest::keyClick(evening, Qt::Key_Up);
    ASSERT_TRUE(serviceSettingHolds("laterEvening", 72000));
    // The local preferences must hold the new time as well as the service: 20 * 3600 = 72000.
    EXPECT_EQ(Preferences::sharedPreferences()->settings().laterEvening, 72000);
}

// On the two days of 2024 with a clock change in Berlin, the times of day
// show and store as on any other day.
class PreferencesAdvancedClockChangeTest : public PreferencesAdvancedTest, public ::testing::WithParamInterface<QDate> {
protected:
    // The comma operator sets the zone before the start time is built and before any base
    // constructor runs, so the whole fixture lives in Berlin time. Both clock changes happen at
    // 01:00 UTC, so 06:00 UTC lies after them: 08:00 local time in March, 07:00 in October.
    PreferencesAdvancedClockChangeTest()
        : PreferencesAdvancedTest((setBerlinTime(), QDateTime(GetParam(), QTime(6, 0), Qt::UTC)))
    {
    }
    // Undoes the constructor's change, and so runs after TearDown. A null array means TZ was not
    // set before; it is then removed, since an empty TZ is not the same as none.
    ~PreferencesAdvancedClockChangeTest() override
    {
        if (m_zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_zone);
        tzset();
    }

private:
    // Only in this case's own process, and put back when it ends.
    static bool setBerlinTime()
    {
        m_zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library read TZ again; changing the variable alone does not promise that
        // later local-time conversions use it.
        tzset();
        return true;
    }
    // Static because it is filled before the base is constructed. An ordinary member would be
    // initialised after the base, and the saved zone would be lost.
    static inline QByteArray m_zone;
};

// Guards against working out the time by adding seconds to midnight. On these days midnight plus
// 28800 seconds is 09:00 in March and 07:00 in October, while the setting means 08:00 on the clock
// face.
TEST_P(PreferencesAdvancedClockChangeTest, EightOClockIsTwentyEightThousandEightHundredSeconds)
{
    ASSERT_EQ(clock.currentDateTime().date(), GetParam());
    // The zone is in force: that day has 23 or 25 hours.
    const QDateTime midnight(GetParam(), QTime(0, 0), Qt::LocalTime);
    // March 31 lasts 82800 seconds and October 27 lasts 90000. Were the zone not applied, the day
    // would have 86400 and the checks below would pass without proving anything.
    ASSERT_NE(midnight.secsTo(midnight.addDays(1)), 86400);

    serviceSettingsHold({ { "laterMorning", 28800 }, { "laterEvening", 68400 } });
    pane->viewWillAppear();
    EXPECT_EQ(pane->morningTimePicker()->time(), QTime(8, 0));
    EXPECT_EQ(pane->eveningTimePicker()->time(), QTime(19, 0));

    // Set to 07:00 and back to 08:00 by the user.
    QTimeEdit *morning = pane->morningTimePicker();
    morning->setFocus();
    morning->setCurrentSection(QDateTimeEdit::HourSection);
    // The picker already shows 08:00 and a fill sends nothing, so the time has to move away and
    // come back for 28800 to be sent by the pane.
    QTest::keyClick(morning, Qt::Key_Down);
    ASSERT_TRUE(serviceSettingHolds("laterMorning", 25200));
    QTest::keyClick(morning, Qt::Key_Up);
    ASSERT_TRUE(serviceSettingHolds("laterMorning", 28800));
    EXPECT_EQ(sentSettings().back().value("laterMorning").toDouble(), 28800);
}

INSTANTIATE_TEST_SUITE_P(ClockChanges, PreferencesAdvancedClockChangeTest,
    ::testing::Values(QDate(2024, 3, 31), QDate(2024, 10, 27)),
    [](const ::testing::TestParamInfo<QDate> &info) { return info.param.month() == 3 ? "March" : "October"; });

// Follows a pick from the click on a swipe button, through the chooser, to the stored setting and
// the button's new title. It starts from the settings SetUp's own fill showed, without replacing
// them.
TEST_F(PreferencesAdvancedTest, TheChooserStoresTheRowPickedForItsGesture)
{
    // The demo's: short left archive.
    ASSERT_EQ(swipeTitles(), (QStringList { "Trash", "Archive", "Read Later", "Move to List" }));
    click(pane->swipeShortLeftButton());
    run(300ms);
    ASSERT_EQ(pane->popovers().size(), 1u);
    PopoverTableViewController *list = shownChooser();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->selectedIndex(), 0);
    EXPECT_EQ(pane->activeSwipeButton(), pane->swipeShortLeftButton());
    // The rows, as the picks in these tests show them: 0 archive, 1 trash, 2 read later, 3 move to
    // list, 4 (un)read, 5 star, 6 none.
    ASSERT_EQ(list->dataSourceDelegate()->numberOfRows(list->tableView()), 7);

    const size_t before = sentSettings().size();
    clickRow(list, 5); // "Star"
    ASSERT_TRUE(serviceSettingHolds("swipeShortLeft", "star"));
    EXPECT_EQ(sentSettings().size(), before + 1);
    EXPECT_EQ(pane->swipeShortLeftButton()->text(), QStringLiteral("Star"));
    run(400ms);
    EXPECT_EQ(popoversShown(), 0);

    // Opened again on the stored row; the same row stores again.
    click(pane->swipeShortLeftButton());
    run(300ms);
    list = shownChooser();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->selectedIndex(), 5);
    // Still one: the hidden pop-over from the first round is used again.
    EXPECT_EQ(pane->popovers().size(), 1u);
    clickRow(list, 5);
    // The service already holds "star", so only the count can prove that picking the same row
    // sends again.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return sentSettings().size() == before + 2;
    }));
    EXPECT_EQ(sentSettings().back().value("swipeShortLeft").toString(), QStringLiteral("star"));
    run(400ms);
    EXPECT_EQ(popoversShown(), 0);

    // Each gesture's own setting.
    const struct {
        Button *button;
        const char *key;
        int row;
        const char *value;
        const char *title;
    } gestures[] = {
        { pane->swipeLongLeftButton(), "swipeLongLeft", 3, "list", "Move to List" },
        { pane->swipeShortRightButton(), "swipeShortRight", 4, "unread", "Mark as (Un)read" },
        { pane->swipeLongRightButton(), "swipeLongRight", 6, "none", "None" },
    };
    for (const auto &g : gestures) {
        SCOPED_TRACE(g.key);
        click(g.button);
        run(300ms);
        list = shownChooser();
        ASSERT_TRUE(list);
        clickRow(list, g.row);
        ASSERT_TRUE(serviceSettingHolds(g.key, g.value));
        EXPECT_EQ(g.button->text(), QLatin1String(g.title));
        // Lets the chooser finish closing before the next gesture's button is clicked.
        run(400ms);
    }
    // Three picks for other gestures later, the first one's setting is untouched.
    EXPECT_EQ(serviceSettings().value("swipeShortLeft").toString(), QStringLiteral("star"));
}

// Leaving the chooser by Escape must change neither the service nor the button's title.
TEST_F(PreferencesAdvancedTest, EscapeClosesTheChooserAndStoresNothing)
{
    click(pane->swipeShortRightButton());
    run(300ms);
    PopoverTableViewController *list = shownChooser();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->selectedIndex(), 2); // read later
    const size_t before = sentSettings().size();
    pressKey(list->tableView(), Key::escape);
    run(400ms);
    EXPECT_EQ(popoversShown(), 0);
    EXPECT_EQ(pane->swipeShortRightButton()->text(), QStringLiteral("Read Later"));

    // Rows outside the seven, or a pick with the chooser gone, store nothing.
    for (const int row : { -1, 7, 1000 })
        pane->popoverTableViewControllerIndexSelected(row);
    // Calls the pane's handler directly, since the list itself has no such rows to click. The
    // valid ones are 0 to 6, so 7 is the first past the end.
    run(200ms);
    EXPECT_EQ(sentSettings().size(), before);
    EXPECT_EQ(pane->swipeShortRightButton()->text(), QStringLiteral("Read Later"));
}

// "Inbox" can be stored and has a title, but it is not among the chooser's seven rows, so there is
// no row to select and nothing opens. Even then the pressed button becomes the active one, and no
// pop-over controller is created.
TEST_F(PreferencesAdvancedTest, NothingOpensForAnActionNotOfferedOrWithoutTheMainWindow)
{
    serviceSettingsHold({ { "swipeShortLeft", "inbox" }, { "swipeLongLeft", "archive" } });
    pane->viewWillAppear();
    EXPECT_EQ(pane->swipeShortLeftButton()->text(), QStringLiteral("Inbox"));
    click(pane->swipeShortLeftButton());
    run(300ms);
    EXPECT_TRUE(pane->popovers().empty());
    EXPECT_EQ(pane->activeSwipeButton(), pane->swipeShortLeftButton());

    mainWindowShown = false;
    // This button holds "archive", which the chooser does offer, so the missing main window is the
    // only thing left to stop it.
    click(pane->swipeLongLeftButton());
    run(300ms);
    EXPECT_TRUE(pane->popovers().empty());
    EXPECT_EQ(pane->activeSwipeButton(), pane->swipeLongLeftButton());
    // The hook unset is the same as no window.
    setPreferencesHooks({});
    click(pane->swipeLongLeftButton());
    run(300ms);
    EXPECT_TRUE(pane->popovers().empty());
}

// The pane keeps its pop-overs and searches them from the back for a hidden one, making another
// only when all are on screen. The steps below go from one to two, reuse the second, then the
// first, and only then reach three.
TEST_F(PreferencesAdvancedTest, PopoversGrowOnlyWhileAllAreShown)
{
    click(pane->swipeShortLeftButton());
    run(300ms);
    ASSERT_EQ(pane->popovers().size(), 1u);
    // The pane's list holds pointers, so this one stays usable while the list grows.
    PopoverWindowController *first = pane->popovers()[0];
    ASSERT_TRUE(first->isShown());
    // A second chooser opened by code while the first is on screen.
    pane->swipePreferenceButtonPressed(pane->swipeLongLeftButton());
    run(300ms);
    ASSERT_EQ(pane->popovers().size(), 2u);
    PopoverWindowController *second = pane->popovers()[1];
    EXPECT_TRUE(second->isShown());
    EXPECT_EQ(pane->activeSwipeButton(), pane->swipeLongLeftButton());

    // Escape closes both; the next press reuses the last hidden one.
    pressKey(shownChooser()->tableView(), Key::escape);
    run(400ms);
    ASSERT_EQ(popoversShown(), 0);
    click(pane->swipeShortRightButton());
    run(300ms);
    EXPECT_EQ(pane->popovers().size(), 2u);
    EXPECT_TRUE(second->isShown());
    EXPECT_FALSE(first->isShown());
    // With the last one shown, the first hidden one serves the next.
    pane->swipePreferenceButtonPressed(pane->swipeLongRightButton());
    run(300ms);
    EXPECT_EQ(pane->popovers().size(), 2u);
    EXPECT_TRUE(first->isShown());
    // Now both are shown: a third is made.
    pane->swipePreferenceButtonPressed(pane->swipeShortLeftButton());
    run(300ms);
    EXPECT_EQ(pane->popovers().size(), 3u);
    EXPECT_EQ(popoversShown(), 3);
    // The pick goes to the button pressed last and closes all three.
    clickRow(shownChooser(), 1);
    ASSERT_TRUE(serviceSettingHolds("swipeShortLeft", "trash"));
    run(400ms);
    EXPECT_EQ(popoversShown(), 0);
}

// Checks the three things a child pane relies on: its place in the layout, the forwarded
// viewDidAppear, and being owned by the pane.
TEST_F(PreferencesAdvancedTest, ChildPanesSitAtTheBottomAndAreToldOfTheAppearance)
{
    class Child : public ViewController {
    public:
        void viewDidAppear() override { ++appeared; }
        int appeared = 0;
    };
    auto *child = new Child;
    // A QPointer turns null when its object is destroyed, so it can tell at the end whether the
    // child went with the pane.
    QPointer<Child> kept(child);
    pane->addChildPane(child);
    EXPECT_EQ(child->parent(), pane.get());
    ASSERT_EQ(pane->childPanes().size(), 1u);
    EXPECT_EQ(pane->childPanesLayout()->indexOf(child->view()), 0);
    // Below the later times.
    window->layout()->activate();
    // Positions are only meaningful once the layout has been applied, so it is forced before they
    // are compared. Both are mapped to the pane's view, where a larger y lies further down.
    QCoreApplication::processEvents();
    EXPECT_GT(child->view()->mapTo(pane->view(), QPoint(0, 0)).y(),
        pane->eveningTimePicker()->mapTo(pane->view(), QPoint(0, 0)).y());
    pane->viewWillAppear();
    pane->viewDidAppear();
    pane->viewDidAppear();
    // The appearance in SetUp came before the child was added and viewWillAppear is not counted,
    // which leaves the two calls just made.
    EXPECT_EQ(child->appeared, 2);
    // Destroying the pane must delete the child at once, with no pass of the event loop in
    // between. TearDown's own reset then finds the pointer empty and does nothing.
    pane.reset();
    EXPECT_TRUE(kept.isNull());
}

} // namespace
} // namespace orvanta::test
