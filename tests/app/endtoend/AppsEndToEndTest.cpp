// The apps section against the local service: the footer's apps item shows
// the apps menu and the campaigns, signed in; the menu's picks, a campaign
// being edited that a reselection keeps; and for a user of no team, the
// prompt whose button opens the preferences' team pane.
#include "EndToEndFixture.h"

#include "apps/AppsMenuViewController.h"
#include "controls/BlockingView.h"
#include "controls/Button.h"
#include "preferences/PreferencesTeamViewController.h"
#include "preferences/PreferencesViewController.h"

#include "support/widgets/Screenshot.h"

#include <QDirIterator>
#include <QLabel>
#include <QWebEngineView>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The helpers lean on one another. openAppsSection finds the controller that menuTable and
// pickInMenu are given, and clickInPage measures whatever page is loaded at that moment, so a
// showsPage for the right page comes before it.
class AppsEndToEndTest : public EndToEndFixture {
protected:
    // The signed-in main window at 1600 by 800, the footer's apps item
    // clicked as the user does.
    void openAppsSection(BaseViewController *&main)
    {
        // Handed back through the parameter, because gtest's ASSERT macros need a void function. A
        // failure here ends just this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
        // and sign in first.
        main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
        ASSERT_TRUE(main);
        delegate.mainWindowController->window()->resize(1600, 800);
        run(300ms);
        TooltipViewController::popover().close();
        LSBFooterViewController *footer = main->leftSideBarViewController()->lsbFooterViewController();
        ASSERT_TRUE(footer);
        const int appsItem = 1; // mail, apps, contacts, options
        // viewAt takes the column, then the row. A collapsed footer stacks its items in one
        // column, so apps is at (0, 1); an expanded one sets them side by side, so it is at (1,
        // 0).
        auto *item = dynamic_cast<LSBFooterItemTableCellView *>(
            footer->collapsed() ? footer->tableView()->viewAt(0, appsItem) : footer->tableView()->viewAt(appsItem, 0));
        ASSERT_TRUE(item);
        click(item->button());
        run(500ms);
        TooltipViewController::popover().close();
        run(100ms);
    }
    TableView *menuTable(BaseViewController *main)
    {
        return main->leftSideBarViewController()->appsMenuViewController()->tableView();
    }
    void pickInMenu(BaseViewController *main, int row)
    {
        TableView *table = menuTable(main);
        // No scroll offset is taken off the row's rectangle, which holds as long as this short
        // menu is not scrolled.
        click(table->viewport(), table->rectOfRow(row).center());
        run(100ms);
    }
    // Whether the panel's page comes to be a finished load of that path,
    // titled so.
    bool showsPage(AppsViewController *panel, const QString &path, const QString &title)
    {
        // Two waits in order: the address first, then the document. The address can match while
        // the page is still loading, so the script then asks for both state and title, for example
        // "complete|Campaigns". A timeout in either gives false.
        return waitFor([&] {
            run(50ms);
            return panel->webView() && panel->webView()->url().path() == path;
        }) && waitFor([&] {
            return pageValue(panel->webView(), QStringLiteral("document.readyState + '|' + document.title"))
                == QVariant(QStringLiteral("complete|") + title);
        });
    }
    // A click on the page's element (a CSS selector), as the user clicks.
    void clickInPage(AppsViewController *panel, const QString &selector)
    {
        // The selector lands inside a single-quoted script string, so it must hold no single quote
        // itself; the callers quote attribute values with double quotes. The centre is relative to
        // the page's visible area, so the element has to be in view.
        const QVariantList box = pageValue(panel->webView(),
            QStringLiteral("(() => { const r = document.querySelector('%1').getBoundingClientRect();"
                           " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                .arg(selector))
                                     .toList();
        ASSERT_EQ(box.size(), 2) << selector.toStdString();
        // Qt WebEngine takes mouse input in an inner widget, the view's focus proxy, and not in
        // the view itself.
        click(panel->webView()->focusProxy(), QPoint(int(box[0].toDouble()), int(box[1].toDouble())));
        run(100ms);
    }
    // The page's painting has caught up: two looks a moment apart agree.
    void letPagePaint(QWebEngineView *view)
    {
        // The first look has nothing to compare with, so at least two are taken. The time is real
        // time, since Chromium renders outside this process. After 40 looks of 100 ms or more it
        // gives up without failing the test.
        QImage last;
        for (int look = 0; look < 40; ++look) {
            QElapsedTimer real;
            real.start();
            while (real.elapsed() < 100)
                QCoreApplication::processEvents();
            const QImage now = view->grab().toImage();
            if (!last.isNull() && now == last)
                return;
            last = now;
        }
    }
};

TEST_F(AppsEndToEndTest, TheAppsItemShowsTheMenuCampaignsAndTeamAnalyticsAndKeepsACampaignBeingEdited)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openAppsSection(main));
    QWidget *window = delegate.mainWindowController->window();
    AppsViewController *panel = main->appsViewController();
    EXPECT_EQ(main->splitView()->widget(BaseViewController::mainPane), panel->view());
    TableView *menu = menuTable(main);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return menu->isVisible() && menu->numberOfRows() == 2;
    }));
    ASSERT_TRUE(showsPage(panel, QStringLiteral("/apps-web/v1/campaigns"), QStringLiteral("Campaigns")));
    EXPECT_TRUE(pageValue(panel->webView(), QStringLiteral("document.body.textContent"))
                    .toString()
                    .contains(QStringLiteral("Harbour walk launch")));
    // A complete document is loaded but not necessarily drawn, hence this wait before the
    // screenshot.
    letPagePaint(panel->webView());
    saveScreenshot(window, QStringLiteral("apps-menu-campaigns"));

    pickInMenu(main, 1);
    EXPECT_EQ(panel->currentItem(), AppsMenuItem::teamAnalytics);
    ASSERT_TRUE(showsPage(panel, QStringLiteral("/apps-web/v1/analytics/teams"), QStringLiteral("Team Analytics")));
    EXPECT_TRUE(pageValue(panel->webView(), QStringLiteral("document.body.textContent"))
                    .toString()
                    .contains(QStringLiteral("Teo Lindqvist")));
    letPagePaint(panel->webView());
    saveScreenshot(window, QStringLiteral("apps-team-analytics"));

    // A campaign's Edit, clicked, then Campaigns picked again: still the
    // campaign.
    pickInMenu(main, 0);
    // The form's action is matched as written in the page, not as resolved. From
    // /apps-web/v1/campaigns the relative action replaces the last segment and gives the path in
    // edit below.
    ASSERT_TRUE(showsPage(panel, QStringLiteral("/apps-web/v1/campaigns"), QStringLiteral("Campaigns")));
    clickInPage(panel, QStringLiteral("form[action=\"campaigns/cmp-harbour-launch/edit\"] button"));
    const QString edit = QStringLiteral("/apps-web/v1/campaigns/cmp-harbour-launch/edit");
    ASSERT_TRUE(showsPage(panel, edit, QStringLiteral("Edit campaign")));
    pickInMenu(main, 0);
    // Nothing happening cannot be waited for, so a wrong reload gets half a second to show itself
    // before the path and the form's field are read.
    run(500ms);
    EXPECT_EQ(pageValue(panel->webView(), QStringLiteral("location.pathname")).toString(), edit);
    EXPECT_EQ(pageValue(panel->webView(), QStringLiteral("document.getElementById('name').value")).toString(),
        QStringLiteral("Harbour walk launch"));

    // Back to the list by the page's own button, then its link into the
    // application: the preferences' templates.
    clickInPage(panel, QStringLiteral("form[action=\"../../campaigns\"] button"));
    // From .../campaigns/cmp-harbour-launch/edit, "../../campaigns" climbs to /apps-web/v1/ and so
    // ends at the list again.
    ASSERT_TRUE(showsPage(panel, QStringLiteral("/apps-web/v1/campaigns"), QStringLiteral("Campaigns")));
    clickInPage(panel, QStringLiteral("#templates"));
    PreferencesViewController *preferences = main->preferencesViewController();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        // isViewLoaded is asked first, so view() is not called on a pane that has not been loaded
        // yet.
        return preferences->view()->isVisible() && preferences->templatesViewController()->isViewLoaded()
            && preferences->templatesViewController()->view()->isVisible();
    }));
    // The link acted in the application alone: the web view has not navigated away from the list.
    EXPECT_EQ(pageValue(panel->webView(), QStringLiteral("location.pathname")).toString(),
        QStringLiteral("/apps-web/v1/campaigns"));
}

// A local service on a copy of the demo files without team.json: its user
// has no team.
class AppsWithoutTeamEndToEndTest : public AppsEndToEndTest {
protected:
    AppsWithoutTeamEndToEndTest()
    {
        // The copy is made in the constructor, which gtest runs before SetUp, so the folder and
        // the arguments naming it are ready early.
        const QString source = QFileInfo(QStringLiteral(ORVANTA_DEMO_ADDRESS_BOOK)).absolutePath();
        const QString copy = folder.filePath(QStringLiteral("demo"));
        QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString relative = QDir(source).relativeFilePath(file);
            // The whole relative path is compared, so a team.json in a subfolder would still be
            // copied.
            if (relative == QLatin1String("team.json"))
                continue;
            const QString target = copy + '/' + relative;
            // QFile::copy does not create missing folders.
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(file, target);
        }
        serviceArguments = { "--demo-dir", copy };
    }
};

TEST_F(AppsWithoutTeamEndToEndTest, TeamAnalyticsPromptToCreateATeamAndTheButtonOpensTheTeamPane)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openAppsSection(main));
    QWidget *window = delegate.mainWindowController->window();
    AppsViewController *panel = main->appsViewController();
    // The campaigns page needs no team. Waiting for it also makes sure there is a web view, which
    // the check after the prompt dereferences.
    ASSERT_TRUE(showsPage(panel, QStringLiteral("/apps-web/v1/campaigns"), QStringLiteral("Campaigns")));

    pickInMenu(main, 1);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return panel->overlayView() && panel->overlayView()->isVisible();
    }));
    // The web view still exists but has been taken out of the widget tree while the prompt stands
    // in its place.
    EXPECT_FALSE(panel->webView()->parentWidget());
    EXPECT_EQ(panel->promptHeaderLabel()->text(), QStringLiteral("See how your team's emails perform"));
    EXPECT_EQ(panel->createTeamButton()->text(), QStringLiteral("Create a Team"));
    run(300ms);
    saveScreenshot(window, QStringLiteral("apps-team-analytics-prompt"));

    click(panel->createTeamButton());
    PreferencesViewController *preferences = main->preferencesViewController();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return preferences->view()->isVisible() && preferences->teamViewController()->isViewLoaded()
            && preferences->teamViewController()->view()->isVisible();
    }));
    EXPECT_FALSE(panel->view()->isVisible());
}

} // namespace
} // namespace orvanta::test
