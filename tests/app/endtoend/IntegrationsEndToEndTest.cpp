// After demo sign-in by typing: the integrations pane offers to connect the
// team's Salesforce link, the contact sidebar's Salesforce panel offers the
// same for Kira Novak, Connect opens the sign-in window on the local
// service's page, whose button connects; the panel then shows her records
// and the pane the link as working.
#include "EndToEndFixture.h"

#include "apps/IntegrationViewController.h"
#include "contacts/RSBHeaderViewController.h"
#include "controls/DesignableView.h"
#include "preferences/IntegrationSettingsViewController.h"
#include "preferences/PreferencesIntegrationsTableCellView.h"
#include "preferences/PreferencesIntegrationsViewController.h"
#include "preferences/PreferencesMenuViewController.h"
#include "preferences/PreferencesViewController.h"
#include "signin/WebViewController.h"

#include "Team/TeamStore.h"

#include <QLabel>
#include <QWebEngineView>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

class IntegrationsEndToEndTest : public EndToEndTest {
protected:
    // Ctrl+, then the Integrations category clicked: its Salesforce row.
    PreferencesIntegrationsTableCellView *openIntegrationsPane(BaseViewController *main)
    {
        PreferencesViewController *preferences = main->preferencesViewController();
        // Back from the sign-in window: the main window again, the list
        // holding the focus (a web page keeps its keys).
        showActive(delegate.mainWindowController->window());
        main->threadsViewController()->tableView()->setFocus();
        run(100ms);
        pressKey(main->threadsViewController()->tableView(), Key::comma, { KeyModifier::command });
        EXPECT_TRUE(waitFor([&] {
            run(50ms);
            return StateStore::sharedInstance().preferencesShown();
        }));
        PreferencesMenuViewController *menu = preferences->menuViewController();
        const std::vector<PreferenceCategory> &categories = menu->categories();
        const auto found = std::find(categories.begin(), categories.end(), PreferenceCategory::Integrations);
        EXPECT_NE(found, categories.end());
        KitTableView *rows = menu->tableView();
        click(rows->viewport(), rows->rectOfRow(int(found - categories.begin())).center());
        run(300ms);
        EXPECT_EQ(preferences->expandedItem(), PreferencesViewController::integrationsItem);
        PreferencesIntegrationsViewController *pane = preferences->integrationsViewController();
        EXPECT_TRUE(pane->view()->isVisible());
        return dynamic_cast<PreferencesIntegrationsTableCellView *>(pane->tableView()->viewAt(0, 0));
    }
    void closePreferences(BaseViewController *main)
    {
        click(main->preferencesViewController()->menuViewController()->backButton());
        ASSERT_TRUE(waitFor([&] {
            run(50ms);
            return !StateStore::sharedInstance().preferencesShown();
        }));
        run(300ms);
    }
    // Where an element of the page lies, as the page's script reports it.
    QPoint centreOf(QWebEngineView *view, const QString &id)
    {
        QPoint at(-1, -1);
        EXPECT_TRUE(waitFor([&] {
            const QVariantList box = pageValue(view,
                QStringLiteral("(function(){var e=document.getElementById('%1');if(!e)return [];"
                               "var r=e.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()")
                    .arg(id))
                                         .toList();
            if (box.size() == 2)
                at = QPoint(int(box[0].toDouble()), int(box[1].toDouble()));
            run(50ms);
            return at.x() > 0;
        }));
        return at;
    }
    bool pageShows(QWebEngineView *view, const QString &text)
    {
        return pageValue(view, QStringLiteral("document.body ? document.body.innerText : ''"))
            .toString()
            .contains(text);
    }
};

TEST_F(IntegrationsEndToEndTest, ConnectingSalesforceShowsAContactsRecordsInThePanel)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 800), main));
    ASSERT_TRUE(demoContactsSynced());
    ASSERT_TRUE(syncsAtRest());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return TeamStore::sharedInstance().currentTeam().has_value();
    }));
    TooltipViewController::popover().close();
    QWidget *window = delegate.mainWindowController->window();

    // The demo team's link is ready: the pane offers to connect it.
    PreferencesIntegrationsTableCellView *row = openIntegrationsPane(main);
    ASSERT_TRUE(row);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return row->configureButton()->isVisible() && row->configureButton()->text() == QStringLiteral("Connect");
    }));
    EXPECT_TRUE(row->enabledView()->isVisible());
    EXPECT_FALSE(row->settingsButton()->isVisible());
    EXPECT_EQ(row->titleLabel()->text(), QStringLiteral("Salesforce"));
    run(1200ms);
    TooltipViewController::popover().close();
    run(300ms);
    saveScreenshot(window, QStringLiteral("preferences-integrations-ready"));
    ASSERT_NO_FATAL_FAILURE(closePreferences(main));

    // Kira Novak's thread, then the sidebar's Salesforce segment.
    const QString kira = QStringLiteral("kira.novak@tailspin.invalid");
    ASSERT_NO_FATAL_FAILURE(showResourcesOf(main, kira));
    RightSideBarViewController *sidebar = main->rightSideBarViewController();
    RSBHeaderViewController *header = sidebar->rsbHeaderViewController();
    ASSERT_EQ(header->items().size(), 3u);
    click(header->collectionView()->item(2));
    run(400ms);
    IntegrationViewController *panel = sidebar->integrationViewController();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return panel->authenticateButton()->isVisible();
    }));
    EXPECT_EQ(panel->authenticationLabel()->text(), QStringLiteral("Connect to Salesforce"));
    EXPECT_FALSE(panel->webView()->isVisible());
    saveScreenshot(window, QStringLiteral("integration-panel-connect"));

    // Connect: the shell's sign-in window on the local service's page.
    click(panel->authenticateButton());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return delegate.authWindowController && delegate.authWindowController->window()->isVisible();
    }));
    QWidget *authWindow = delegate.authWindowController->window();
    EXPECT_EQ(authWindow->windowTitle(), QStringLiteral("Add your Salesforce account"));
    auto *signIn = dynamic_cast<WebViewController *>(delegate.authWindowController->contentViewController());
    ASSERT_TRUE(signIn && signIn->webView());
    QWebEngineView *signInView = signIn->webView();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return signInView->title() == QStringLiteral("Connect Salesforce");
    }));
    const QPoint button = centreOf(signInView, QStringLiteral("continue"));
    run(300ms);
    saveScreenshot(authWindow, QStringLiteral("integration-signin-window"));

    // The page's button connects; the team's history brings "ok", and the
    // panel loads Kira's records.
    click(signInView->focusProxy(), button);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !authWindow->isVisible();
    }));
    // A new connection opens its settings over the window; Done puts them away.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return IntegrationSettingsViewController::popover()->isShown();
    }));
    auto *settings = dynamic_cast<IntegrationSettingsViewController *>(
        IntegrationSettingsViewController::popover()->contentViewController());
    ASSERT_TRUE(settings);
    click(settings->doneButton());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !IntegrationSettingsViewController::popover()->isShown();
    }));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return panel->webView() && panel->webView()->isVisible()
            && pageShows(panel->webView(), QStringLiteral("Tailspin Toys annual renewal"));
    }));
    EXPECT_TRUE(pageShows(panel->webView(), QStringLiteral("Kira Novak")));
    run(600ms);
    saveScreenshot(window, QStringLiteral("integration-panel-records"));

    // The pane: the badge and the settings.
    row = openIntegrationsPane(main);
    ASSERT_TRUE(row);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return row->settingsButton()->isVisible();
    }));
    EXPECT_TRUE(row->enabledView()->isVisible());
    EXPECT_FALSE(row->configureButton()->isVisible());
    run(300ms);
    TooltipViewController::popover().close();
    run(300ms);
    saveScreenshot(window, QStringLiteral("preferences-integrations-connected"));
    click(row->settingsButton());
    EXPECT_EQ(IntegrationSettingsViewController::lastCreated(), std::optional<bool>(false));
}

} // namespace
} // namespace orvanta::test
