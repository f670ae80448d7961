// The preferences as a user reaches them: Ctrl+, after the demo sign-in, the
// menu with the demo team, the notifications pane writing this computer's
// record at the service, the templates pane opened from a link and from a
// composer while they show, and Back to the mail.
#include "EndToEndFixture.h"

#include "preferences/PreferencesMenuViewController.h"
#include "preferences/PreferencesNotificationsViewController.h"
#include "preferences/PreferencesViewController.h"

#include <QCheckBox>
#include <QRadioButton>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The notification settings of this computer's record, as the service holds it.
QJsonObject serviceDeviceNotifications()
{
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/me"), {}));
    if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
        return {};
    const QString thisComputer = Device::currentDevice()->deviceId;
    for (const QJsonValue &device : answer.values().front()->toObject().value("devices").toArray()) {
        if (device.toObject().value("deviceId").toString() == thisComputer)
            return device.toObject().value("notifications").toObject();
    }
    return {};
}

// The name of the user's team as the service lists it; empty without one.
QString serviceTeamName()
{
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/teams"), {}));
    if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
        return {};
    const QJsonArray teams = answer.values().front()->toArray();
    return teams.isEmpty() ? QString() : teams.first().toObject().value("name").toString();
}

TEST_F(EndToEndTest, ThePreferencesOpenWithCtrlCommaWriteTheNotificationsAndGoBackToTheMail)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    QWidget *window = delegate.mainWindowController->window();
    ASSERT_TRUE(syncsAtRest());
    TooltipViewController::popover().close();
    SplitView *split = main->splitView();
    PreferencesViewController *preferences = main->preferencesViewController();
    ASSERT_TRUE(preferences);

    pressKey(main->threadsViewController()->tableView(), Key::comma, { KeyModifier::command });
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return StateStore::sharedInstance().preferencesShown();
    }));
    PreferencesMenuViewController *menu = preferences->menuViewController();
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::preferencesPane));
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::threadsPane));
    EXPECT_EQ(preferences->expandedItem(), PreferencesViewController::generalItem);
    EXPECT_EQ(menu->tableView()->selectedRow(), 0);
    // The demo's team ("Porthaven Studio") under the categories.
    const QString team = serviceTeamName();
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return menu->teamNameLabel()->fullText() == team;
    })) << menu->teamNameLabel()->fullText().toStdString()
        << " for " << team.toStdString();
    // The templates tip a second later, out of the shot.
    run(1200ms);
    TooltipViewController::popover().close();
    run(300ms);
    saveScreenshot(window, QStringLiteral("preferences-menu"));

    // Notifications, as the user clicks its row.
    KitTableView *rows = menu->tableView();
    click(rows->viewport(), rows->rectOfRow(2).center());
    run(300ms);
    ASSERT_EQ(preferences->expandedItem(), PreferencesViewController::notificationsItem);
    PreferencesNotificationsViewController *notifications = preferences->notificationsViewController();
    ASSERT_TRUE(notifications->view()->isVisible());
    EXPECT_EQ(notifications->view()->width(), preferences->view()->width() - PreferencesMenuViewController::menuWidth);
    // The record the launch made for this computer: new mail on, first opens.
    EXPECT_TRUE(notifications->newMailNotificationsCheckbox()->isChecked());
    EXPECT_TRUE(notifications->firstTrackNotificationButton()->isChecked());
    saveScreenshot(window, QStringLiteral("preferences-notifications-pane"));

    click(notifications->noTrackNotificationButton());
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return serviceDeviceNotifications().value("tracking").toString() == QLatin1String("none");
    })) << QJsonDocument(serviceDeviceNotifications()).toJson().toStdString();
    EXPECT_EQ(serviceDeviceNotifications().value("mail").toString(), QStringLiteral("new"));

    // A link to the templates while they show keeps them shown.
    delegate.handleUrlSchemeEvent(QStringLiteral("orvanta://preferences/templates"));
    run(300ms);
    EXPECT_TRUE(StateStore::sharedInstance().preferencesShown());
    EXPECT_EQ(preferences->expandedItem(), PreferencesViewController::templatesItem);
    EXPECT_EQ(rows->selectedRow(), 4);
    click(rows->viewport(), rows->rectOfRow(1).center());
    run(200ms);
    ASSERT_EQ(preferences->expandedItem(), PreferencesViewController::accountsItem);

    // A composer's Manage Templates, in a window of its own.
    pressKey(rows, Key::n, { KeyModifier::command, KeyModifier::shift });
    ComposeDraftWindowController *compose = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        compose = dynamic_cast<ComposeDraftWindowController *>(delegate.composeDraftWindowController.get());
        return compose && compose->composeDraftView() && compose->composeDraftView()->pageReport().content;
    }));
    ComposeDraftView *composer = compose->composeDraftView();
    QWidget *composeWindow = compose->window();
    showActive(composeWindow);
    composer->makeEditorFirstResponder();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->webView()->isFirstResponder()
            && composer->webView()->isAncestorOf(composeWindow->focusWidget());
    }));
    pressKey(composeWindow, Key::o, { KeyModifier::command, KeyModifier::shift });
    PopoverWindowController &chooserPopover = TemplateChooserViewController::popover();
    TemplateChooserViewController *chooser = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        chooser = dynamic_cast<TemplateChooserViewController *>(chooserPopover.contentViewController());
        return chooser && chooserPopover.isShown();
    }));
    click(chooser->manageTemplatesButton());
    run(400ms);
    EXPECT_TRUE(StateStore::sharedInstance().preferencesShown());
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::preferencesPane));
    EXPECT_EQ(preferences->expandedItem(), PreferencesViewController::templatesItem);
    EXPECT_EQ(rows->selectedRow(), 4);
    compose->close();
    run(300ms);

    // Back shows the thread list again.
    showActive(window);
    click(menu->backButton());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !StateStore::sharedInstance().preferencesShown();
    }));
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::preferencesPane));
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::threadsPane));
    EXPECT_TRUE(main->threadsViewController()->tableView()->isVisible());
    EXPECT_GT(main->threadsViewController()->tableView()->numberOfRows(), 0);
}

} // namespace
} // namespace orvanta::test
