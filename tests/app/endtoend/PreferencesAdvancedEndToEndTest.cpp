// The Advanced and Composing panes as a user reaches them: Ctrl+, after the
// demo sign-in, then Advanced shows the demo's swipes; the short-left swipe's
// chooser stores "Star" with the service; Composing's font menu stores
// Georgia's family list there.
#include "EndToEndFixture.h"

#include "kit/KitTableView.h"
#include "kit/PopoverWindowController.h"
#include "popovers/PopoverTableViewController.h"
#include "preferences/PreferencesAdvancedViewController.h"
#include "preferences/PreferencesComposingViewController.h"
#include "preferences/PreferencesMenuViewController.h"
#include "preferences/PreferencesViewController.h"

#include "SupportingFiles/WebSafeFonts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The settings as the service holds them, read with the session's token.
QJsonObject serviceSettings()
{
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/me"), {}));
    // A failed or unfinished request, a missing answer or a null one gives an empty object. A
    // lookup in that yields an empty string, so a polling caller tries again instead of crashing
    // on front().
    if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
        return {};
    return answer.values().front()->toObject().value(QStringLiteral("preferences")).toObject();
}

TEST_F(EndToEndTest, TheAdvancedPaneStoresASwipeAndTheComposingPaneAFont)
{
    BaseViewController *main = nullptr;
    PreferencesViewController *preferences = nullptr;
    // A fatal failure inside the helper returns only from the helper. This wrapper ends the test
    // as well, before the two pointers, still null, are used below.
    ASSERT_NO_FATAL_FAILURE(
        openPreferencesPane(QSize(1400, 900), PreferenceCategory::Advanced, main, preferences, true));
    QWidget *window = delegate.mainWindowController->window();
    KitTableView *categories = preferences->menuViewController()->tableView();
    ASSERT_EQ(preferences->expandedItem(), PreferencesViewController::advancedItem);
    PreferencesAdvancedViewController *advanced = preferences->advancedViewController();
    ASSERT_TRUE(advanced && advanced->view()->isVisible());
    EXPECT_EQ(advanced->swipeShortLeftButton()->text(), QStringLiteral("Archive"));
    EXPECT_EQ(advanced->swipeLongLeftButton()->text(), QStringLiteral("Trash"));
    EXPECT_EQ(advanced->swipeShortRightButton()->text(), QStringLiteral("Read Later"));
    EXPECT_EQ(advanced->swipeLongRightButton()->text(), QStringLiteral("Move to List"));
    EXPECT_TRUE(advanced->dockAllRadioButton()->isChecked());
    EXPECT_TRUE(advanced->lsbAllRadioButton()->isChecked());
    EXPECT_EQ(advanced->laterTodayComboBox()->currentText(), QStringLiteral("3"));
    EXPECT_EQ(advanced->morningTimePicker()->time(), QTime(8, 0));
    EXPECT_EQ(advanced->eveningTimePicker()->time(), QTime(19, 0));
    saveScreenshot(window, QStringLiteral("preferences-advanced-pane"));

    // The chooser opens over the main window on the stored row.
    click(advanced->swipeShortLeftButton());
    run(400ms);
    // The size is asserted first, since front() on an empty list is undefined.
    ASSERT_EQ(advanced->popovers().size(), 1u);
    PopoverWindowController *popover = advanced->popovers().front();
    ASSERT_TRUE(popover->isShown());
    auto *list = dynamic_cast<PopoverTableViewController *>(popover->contentViewController());
    ASSERT_TRUE(list);
    // Row 0 belongs to "Archive", the action the button showed above, so the chooser starts on the
    // stored choice and not merely on a default.
    EXPECT_EQ(list->selectedIndex(), 0);
    saveScreenshot(window, QStringLiteral("preferences-advanced-swipe-chooser"));

    KitTableView *rows = list->tableView();
    // rectOfRow gives the row's place in the list's viewport, so the click is sent to the viewport
    // and not to the table around it. Row 5 counts from zero and is tied to the chooser's order: a
    // new action placed above "Star" would make this click store something else.
    click(rows->viewport(), rows->rectOfRow(5).center()); // "Star"
    // The save runs on its own after the click, so the service is asked again on each turn until
    // it holds the new value. The button's text alone would not show that the choice had left the
    // app.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return serviceSettings().value("swipeShortLeft").toString() == QLatin1String("star");
    })) << serviceSettings().value("swipeShortLeft").toString().toStdString();
    EXPECT_EQ(advanced->swipeShortLeftButton()->text(), QStringLiteral("Star"));
    run(400ms);
    EXPECT_FALSE(popover->isShown());

    // Composing: Georgia from the font menu, by the keyboard in its list.
    click(categories->viewport(), categories->rectOfRow(3).center());
    run(300ms);
    // Row 3 above is a place in the category menu. This check stops the test if that order
    // changes, before the pane's controls are used.
    ASSERT_EQ(preferences->expandedItem(), PreferencesViewController::composingItem);
    PreferencesComposingViewController *composing = preferences->composingViewController();
    ASSERT_TRUE(composing && composing->view()->isVisible());
    QComboBox *fonts = composing->fontPopUpButton();
    EXPECT_EQ(fonts->currentText(), QStringLiteral("Default"));
    EXPECT_TRUE(composing->linkPreviewsCheckbox()->isChecked());
    saveScreenshot(window, QStringLiteral("preferences-composing-pane"));

    click(fonts);
    run(100ms);
    QAbstractItemView *menu = fonts->view();
    ASSERT_TRUE(menu->isVisible());
    const int georgia = fonts->findText(QStringLiteral("Georgia"));
    // The loop below can only move down. If Georgia were missing, findText would give -1, and if
    // it stood at or above the current entry no key would be sent; Return would then pick the
    // current font again.
    ASSERT_GT(georgia, fonts->currentIndex());
    // One Down for each row between the two entries: from row 0 to a Georgia at row 4 the loop
    // runs for 0, 1, 2 and 3, four presses. This counts on every entry between them being
    // selectable, as Down skips those that are not.
    for (int row = fonts->currentIndex(); row < georgia; ++row)
        QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        // The service keeps the family list and not the menu's title, so the expected value is
        // looked up in the same table by the title "Georgia".
        return serviceSettings().value("composeFontFamily").toString() == WebSafeFonts().value("Georgia");
    })) << serviceSettings().value("composeFontFamily").toString().toStdString();
    EXPECT_EQ(fonts->currentText(), QStringLiteral("Georgia"));
    // Saving the font must leave the swipe stored earlier as it was; a save that sent stale
    // settings along would show here.
    EXPECT_EQ(serviceSettings().value("swipeShortLeft").toString(), QStringLiteral("star"));
}

} // namespace
} // namespace orvanta::test
