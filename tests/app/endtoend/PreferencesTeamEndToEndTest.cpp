// The Team pane as a user reaches it: Ctrl+, after the demo sign-in, then
// Team, shows the service's team manager page for the demo's team, signed in
// by the session cookie; a member's Remove asks natively, and Cancel keeps
// the member.
#include "EndToEndFixture.h"

#include "preferences/PreferencesMenuViewController.h"
#include "preferences/PreferencesTeamViewController.h"
#include "preferences/PreferencesViewController.h"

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
    if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
        return {};
    QStringList addresses;
    for (const QJsonValue &member : answer.values().front()->toArray())
        addresses << member.toObject().value("email").toString();
    return addresses;
}

TEST_F(EndToEndTest, TheTeamPaneShowsTheServicesTeamPageAndAsksBeforeRemovingAMember)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    QWidget *window = delegate.mainWindowController->window();
    ASSERT_TRUE(syncsAtRest());
    TooltipViewController::popover().close();
    PreferencesViewController *preferences = main->preferencesViewController();
    ASSERT_TRUE(preferences);

    pressKey(main->threadsViewController()->tableView(), Key::comma, { KeyModifier::command });
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return StateStore::sharedInstance().preferencesShown();
    }));
    KitTableView *rows = preferences->menuViewController()->tableView();
    click(rows->viewport(), rows->rectOfRow(6).center());
    run(300ms);
    ASSERT_EQ(preferences->expandedItem(), PreferencesViewController::teamItem);
    PreferencesTeamViewController *team = preferences->teamViewController();
    ASSERT_TRUE(team && team->view()->isVisible());

    // The demo user is in a team: the page, not the form.
    QWebEnginePage *page = team->webView()->page();
    const auto pageText = [&](const QString &script) { return pageValue(team->webView(), script); };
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
    EXPECT_EQ(pageText(QStringLiteral("Array.from(document.querySelectorAll('.email')).map(e => e.textContent)"))
                  .toStringList(),
        QStringList({ "demo@orvanta.invalid", "iris.marlow@orvanta-demo.invalid", "teo.lindqvist@orvanta-demo.invalid" }));
    // The templates tip a second later, out of the shot.
    run(1200ms);
    TooltipViewController::popover().close();
    run(300ms);
    saveScreenshot(window, QStringLiteral("preferences-team-manager-page"));

    // Remove asks in Orvanta's name; Cancel keeps the member.
    QString title;
    QString asked;
    answerNextMessageBox(QStringLiteral("Cancel"), [&](QMessageBox *box) {
        title = box->text();
        asked = box->informativeText();
    });
    page->runJavaScript(QStringLiteral("document.querySelector('button[data-email=\"iris.marlow@orvanta-demo.invalid\"]')"
                                       ".click()"));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pageText(QStringLiteral("document.getElementById('answer').dataset.confirmed || ''")).toString()
            == QLatin1String("false");
    }));
    EXPECT_EQ(title, QStringLiteral("Orvanta"));
    EXPECT_EQ(asked, QStringLiteral("Remove iris.marlow@orvanta-demo.invalid from Porthaven Studio?"));
    EXPECT_EQ(pageText(QStringLiteral("document.getElementById('answer').textContent")).toString(),
        QStringLiteral("iris.marlow@orvanta-demo.invalid stays in Porthaven Studio."));
    EXPECT_TRUE(serviceMembers(QStringLiteral("team-porthaven")).contains("iris.marlow@orvanta-demo.invalid"));
}

} // namespace
} // namespace orvanta::test
