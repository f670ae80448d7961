// The Team pane as a user reaches it: Ctrl+, after the demo sign-in, then
// Team, shows the service's team manager page for the demo's team, signed in
// by the session cookie; a member's Remove asks natively, and Cancel keeps
// the member. Then Integrations, Connect and the local sign-in page's
// button: the integration settings pop-over with its row on, and Done
// stores the choice on the service; the pane's settings button shows it again.
#include "EndToEndFixture.h"

#include "preferences/IntegrationSettingTableCellView.h"
#include "preferences/IntegrationSettingsViewController.h"
#include "preferences/PreferencesIntegrationsTableCellView.h"
#include "preferences/PreferencesIntegrationsViewController.h"
#include "preferences/PreferencesMenuViewController.h"
#include "preferences/PreferencesTeamViewController.h"
#include "preferences/PreferencesViewController.h"
#include "signin/WebViewController.h"

#include "Team/TeamStore.h"

#include <QScrollArea>
#include <QWebEngineView>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The e-mail addresses of the team's members as the service holds them.
QStringList serviceMembers(const QString &teamId)
{
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/teams/%1/members").arg(teamId), {}));
    // A failed request gives an empty list, so a check that a member is still there fails instead
    // of passing unnoticed.
    if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
        return {};
    QStringList addresses;
    for (const QJsonValue &member : answer.values().front()->toArray())
        addresses << member.toObject().value("email").toString();
    return addresses;
}

// The CRM choice the service keeps for the signed-in user.
std::optional<bool> serviceCRMSync()
{
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/me"), {}));
    if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
        return std::nullopt;
    // Each lookup on a missing key gives an empty value, so a user without preferences ends at the
    // isBool test below and not in an error.
    const QJsonValue held
        = answer.values().front()->toObject().value("preferences").toObject().value("syncEmailsToCrm");
    // Three outcomes: true, false, or nothing when the request failed or the service holds no
    // boolean. A caller that needs a stored true therefore compares with std::optional(true).
    return held.isBool() ? std::optional(held.toBool()) : std::nullopt;
}

// The image the pop-over's row shows.
QString settingsRowImage()
{
    // The pop-over is asked for anew on each call, because a later opening brings a different one.
    // Other content in it, or no row yet, ends as an empty string, which matches no image name.
    auto *shown = dynamic_cast<IntegrationSettingsViewController *>(
        IntegrationSettingsViewController::popover()->contentViewController());
    auto *cell = shown ? dynamic_cast<IntegrationSettingTableCellView *>(shown->tableView()->viewAt(0, 0)) : nullptr;
    return cell ? cell->imageName() : QString();
}

TEST_F(EndToEndTest, TheTeamPaneShowsTheServicesTeamPageAndAsksBeforeRemovingAMember)
{
    BaseViewController *main = nullptr;
    PreferencesViewController *preferences = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPreferencesPane(QSize(1200, 760), PreferenceCategory::Team, main, preferences));
    QWidget *window = delegate.mainWindowController->window();
    ASSERT_EQ(preferences->expandedItem(), PreferencesViewController::teamItem);
    PreferencesTeamViewController *team = preferences->teamViewController();
    ASSERT_TRUE(team && team->view()->isVisible());

    // The demo user is in a team: the page, not the form.
    QWebEnginePage *page = team->webView()->page();
    const auto pageText = [&](const QString &script) { return pageValue(team->webView(), script); };
    // Polled, since the page loads on its own time. The script gives an empty string until the
    // element exists, so an unfinished page is just another failed try.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return team->webView()->url().hasQuery()
            && pageText(QStringLiteral("document.getElementById('team') ? document.getElementById('team').textContent "
                                       ": ''"))
                   .toString()
            == QLatin1String("Porthaven Studio");
    }));
    run(400ms);
    EXPECT_TRUE(team->scrollView()->isHidden());
    EXPECT_TRUE(team->webViewContainerView()->isVisible());
    // The whole list is compared, so an additional member, a missing one or another order on the
    // page fails as well.
    EXPECT_EQ(pageText(QStringLiteral("Array.from(document.querySelectorAll('.email')).map(e => e.textContent)"))
                  .toStringList(),
        QStringList(
            { "demo@orvanta.invalid", "iris.marlow@orvanta-demo.invalid", "teo.lindqvist@orvanta-demo.invalid" }));
    // The templates tip a second later, out of the shot.
    run(1200ms);
    TooltipViewController::popover().close();
    run(300ms);
    saveScreenshot(window, QStringLiteral("preferences-team-manager-page"));

    // Remove asks in Orvanta's name; Cancel keeps the member.
    QString title;
    QString asked;
    // The answer is set up before the page is told to click. The box's texts are copied out here
    // because they are compared only after the box has been answered.
    answerNextMessageBox(QStringLiteral("Cancel"), [&](QMessageBox *box) {
        title = box->text();
        asked = box->informativeText();
    });
    // runJavaScript returns before the script has run, so the result has to be waited for, unlike
    // after a click on a widget.
    page->runJavaScript(
        QStringLiteral("document.querySelector('button[data-email=\"iris.marlow@orvanta-demo.invalid\"]')"
                       ".click()"));
    // An attribute not yet set becomes an empty string, while the string "false" counts as true in
    // JavaScript and passes through the ||. The wait therefore ends on a refusal, not on a missing
    // answer.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pageText(QStringLiteral("document.getElementById('answer').dataset.confirmed || ''")).toString()
            == QLatin1String("false");
    }));
    EXPECT_EQ(title, QStringLiteral("Orvanta"));
    EXPECT_EQ(asked, QStringLiteral("Remove iris.marlow@orvanta-demo.invalid from Porthaven Studio?"));
    EXPECT_EQ(pageText(QStringLiteral("document.getElementById('answer').textContent")).toString(),
        QStringLiteral("iris.marlow@orvanta-demo.invalid stays in Porthaven Studio."));
    // The page's own text isn't enough: the service is asked separately whether the member is
    // still in the team.
    EXPECT_TRUE(serviceMembers(QStringLiteral("team-porthaven")).contains("iris.marlow@orvanta-demo.invalid"));
}

TEST_F(EndToEndTest, ConnectingTheCRMOpensItsSettingsWithTheRowOnAndDoneStoresTheChoice)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    QWidget *window = delegate.mainWindowController->window();
    ASSERT_TRUE(syncsAtRest());
    // The Integrations pane is opened only once the store has a current team.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return TeamStore::sharedInstance().currentTeam().has_value();
    }));
    TooltipViewController::popover().close();
    // Either false or no stored value will do. It must not be true already, or the wait after Done
    // would pass without Done having stored anything.
    EXPECT_NE(serviceCRMSync(), std::optional(true));
    PreferencesViewController *preferences = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPreferencesPane(main, PreferenceCategory::Integrations, preferences));
    ASSERT_EQ(preferences->expandedItem(), PreferencesViewController::integrationsItem);
    // Looks the row up afresh on each use, so no row pointer is held across a wait in which the
    // table could replace its cells.
    const auto salesforceRow = [&] {
        return dynamic_cast<PreferencesIntegrationsTableCellView *>(
            preferences->integrationsViewController()->tableView()->viewAt(0, 0));
    };
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        PreferencesIntegrationsTableCellView *row = salesforceRow();
        return row && row->configureButton()->isVisible() && row->configureButton()->text() == u"Connect";
    }));

    // Connect: the local service's sign-in page, and its button.
    click(salesforceRow()->configureButton());
    // The controller may not exist yet when the click returns, so it is tested before its window.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return delegate.authWindowController && delegate.authWindowController->window()->isVisible();
    }));
    QWidget *authWindow = delegate.authWindowController->window();
    auto *signIn = dynamic_cast<WebViewController *>(delegate.authWindowController->contentViewController());
    ASSERT_TRUE(signIn && signIn->webView());
    QWebEngineView *signInView = signIn->webView();
    QPoint button(-1, -1);
    // The script returns the centre of the button within the page's viewport, or an empty list
    // until the button exists. A button at left 100 and 80 wide gives x = 140. Until then the
    // point stays at -1, and x > 0 tells that a real place was found. The title is required too,
    // so that the click lands on the intended page.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        const QVariantList box = pageValue(signInView,
            QStringLiteral("(function(){var e=document.getElementById('continue');if(!e)return [];"
                           "var r=e.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()"))
                                     .toList();
        if (box.size() == 2)
            button = QPoint(int(box[0].toDouble()), int(box[1].toDouble()));
        return signInView->title() == QStringLiteral("Connect Salesforce") && button.x() > 0;
    }));
    run(300ms);
    // A web engine view takes its input through a child widget, its focus proxy. A mouse event
    // sent to the view itself wouldn't reach the page.
    click(signInView->focusProxy(), button);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !authWindow->isVisible();
    }));

    // A new connection: the pop-over over the main window, the row on.
    PopoverWindowController *popover = nullptr;
    // Assigned within the poll, so the variable ends up holding the pop-over that met the
    // condition. It is needed again below to tell this one from the next.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        popover = IntegrationSettingsViewController::popover();
        return popover->isShown() && popover->window() && popover->window()->window() == window;
    }));
    auto *settings = dynamic_cast<IntegrationSettingsViewController *>(popover->contentViewController());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settingsRowImage(), QStringLiteral("green-check"));
    EXPECT_EQ(popover->frame().size(), QSize(500, 440));
    showActive(window);
    run(2200ms);
    // Closed after the long wait, so that a tip which appeared meanwhile stays out of the picture.
    TooltipViewController::popover().close();
    run(300ms);
    saveScreenshot(window, QStringLiteral("preferences-integration-settings"));

    click(settings->doneButton());
    // The service is polled first, as the stored choice is what Done is for; that the pop-over has
    // gone is checked after it.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return serviceCRMSync() == std::optional(true);
    }));
    run(400ms);
    EXPECT_FALSE(popover->isShown());

    // The pane's settings button shows the stored choice again.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        PreferencesIntegrationsTableCellView *row = salesforceRow();
        return row && row->settingsButton()->isVisible();
    }));
    click(salesforceRow()->settingsButton());
    // The first pop-over is closed by now, so a different pointer that is also shown means the
    // settings button opened a new one.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return IntegrationSettingsViewController::popover() != popover
            && IntegrationSettingsViewController::popover()->isShown();
    }));
    EXPECT_EQ(settingsRowImage(), QStringLiteral("green-check"));
}

} // namespace
} // namespace orvanta::test
