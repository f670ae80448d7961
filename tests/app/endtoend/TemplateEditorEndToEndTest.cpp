// The template editor as a user reaches it: Ctrl+, after the sign-in, the
// menu's Templates row, the demo's "Thanks": a word typed into its subject
// is saved at the service; a new template typed into a blank form becomes a
// row of the list; a private template's banner shares it with the team.
#include "EndToEndFixture.h"

#include "controls/Button.h"
#include "controls/DesignableView.h"
#include "controls/MessageTemplateViewController.h"
#include "controls/MessageWebView.h"
#include "controls/TableView.h"
#include "preferences/PreferencesMenuViewController.h"
#include "preferences/PreferencesViewController.h"
#include "templates/PreferencesTemplatesViewController.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The service's own record of a template, the user's or the team's, asked
// for as the client asks.
std::optional<QJsonObject> serviceTemplate(const QString &id, const std::optional<QString> &team = std::nullopt)
{
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/templates"),
        team ? QJsonObject { { QStringLiteral("team"), *team } } : QJsonObject {}));
    if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
        return std::nullopt;
    for (const QJsonValue &value : answer.values().front()->toArray()) {
        if (value.toObject().value("id").toString() == id)
            return value.toObject();
    }
    return std::nullopt;
}

int rowNamed(const PreferencesTemplatesViewController *pane, const QString &name)
{
    for (size_t row = 0; row < pane->filteredTemplates().size(); ++row) {
        if (pane->filteredTemplates()[row].name == name)
            return int(row);
    }
    return -1;
}

// The body's renderer paints in real time: the editor once two looks a
// moment apart agree.
void waitForPainting(QWidget *view)
{
    QImage shown = view->grab().toImage();
    QElapsedTimer painting;
    painting.start();
    int agreeing = 0;
    while (agreeing < 2 && painting.elapsed() < 5000) {
        QElapsedTimer moment;
        moment.start();
        waitFor([&] { return moment.elapsed() >= 250; });
        const QImage now = view->grab().toImage();
        agreeing = now == shown ? agreeing + 1 : 0;
        shown = now;
    }
}

// The templates pane of the signed-in main window, reached by Ctrl+, and the
// menu's Templates row.
class TemplateEditorEndToEndTest : public EndToEndFixture {
protected:
    void openTemplatesPane(BaseViewController *&main, PreferencesTemplatesViewController *&pane)
    {
        ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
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
        click(rows->viewport(), rows->rectOfRow(4).center());
        run(300ms);
        ASSERT_EQ(preferences->expandedItem(), PreferencesViewController::templatesItem);
        pane = dynamic_cast<PreferencesTemplatesViewController *>(preferences->templatesViewController());
        ASSERT_TRUE(pane);
    }
};

TEST_F(EndToEndTest, TheTemplateEditorSavesWhatIsTypedAndABlankFormBecomesATemplate)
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
    click(rows->viewport(), rows->rectOfRow(4).center());
    run(300ms);
    ASSERT_EQ(preferences->expandedItem(), PreferencesViewController::templatesItem);
    auto *pane = dynamic_cast<PreferencesTemplatesViewController *>(preferences->templatesViewController());
    ASSERT_TRUE(pane);
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return rowNamed(pane, QStringLiteral("Thanks")) >= 0;
    }));
    TableView *table = pane->tableView();
    const int thanks = rowNamed(pane, QStringLiteral("Thanks"));
    table->scrollRowToVisible(thanks);
    table->layoutSubtreeIfNeeded();
    click(table->viewport(), table->rectOfRow(thanks).translated(0, -table->verticalScrollBar()->value()).center());
    run(400ms);
    MessageTemplateViewController *editor = pane->messageTemplateViewController();
    ASSERT_TRUE(editor->template_());
    ASSERT_EQ(editor->template_()->id, "tpl-thanks");

    QLineEdit *subject = editor->subjectField();
    click(subject);
    subject->end(false);
    type(subject, QStringLiteral(" kindly"));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return editor->saveStatusLabel()->text() == "Saved!" && editor->saveStatusLabel()->isVisible();
    })) << editor->saveStatusLabel()->text().toStdString();
    const std::optional<QJsonObject> saved = serviceTemplate(QStringLiteral("tpl-thanks"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->value("subject").toString(), "Thank you kindly");
    EXPECT_TRUE(saved->value("body").toString().contains("get back to you shortly"));
    TooltipViewController::popover().close();
    waitForPainting(editor->view());
    saveScreenshot(window, QStringLiteral("template-editor-saved"));

    // A blank form typed into is created, and the list shows it.
    click(pane->createTemplateButton());
    run(400ms);
    QLineEdit *name = editor->nameTextField();
    click(name);
    type(name, QStringLiteral("Follow-up"));
    click(subject);
    type(subject, QStringLiteral("Checking in"));
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return rowNamed(pane, QStringLiteral("Follow-up")) >= 0 && editor->template_()
            && !editor->template_()->id.isEmpty();
    }));
    const std::optional<QJsonObject> created = serviceTemplate(editor->template_()->id);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->value("name").toString(), "Follow-up");
    EXPECT_EQ(created->value("subject").toString(), "Checking in");
    run(2000ms);
    TooltipViewController::popover().close();
    waitForPainting(editor->view());
    saveScreenshot(window, QStringLiteral("template-editor-new"));
}

TEST_F(TemplateEditorEndToEndTest, APrivateTemplatesBannerSharesItWithTheTeam)
{
    BaseViewController *main = nullptr;
    PreferencesTemplatesViewController *pane = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTemplatesPane(main, pane));
    QWidget *window = delegate.mainWindowController->window();
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return rowNamed(pane, QStringLiteral("Thanks")) >= 0;
    }));
    TableView *table = pane->tableView();
    const int thanks = rowNamed(pane, QStringLiteral("Thanks"));
    table->scrollRowToVisible(thanks);
    table->layoutSubtreeIfNeeded();
    click(table->viewport(), table->rectOfRow(thanks).translated(0, -table->verticalScrollBar()->value()).center());
    run(400ms);
    MessageTemplateViewController *editor = pane->messageTemplateViewController();
    ASSERT_TRUE(editor->template_());
    ASSERT_FALSE(editor->template_()->teamId);
    ASSERT_TRUE(editor->bodyView());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return editor->bodyView()->lastState().has_value();
    }));
    ASSERT_TRUE(editor->bannerView()->isVisible());
    EXPECT_EQ(editor->bannerLabel()->text(), "This Template is private to you.");
    EXPECT_EQ(editor->shareButton()->text(), "Share with Porthaven Studio");
    TooltipViewController::popover().close();
    waitForPainting(editor->view());
    saveScreenshot(window, QStringLiteral("template-editor-private-banner"));

    click(editor->shareButton());
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return editor->template_() && editor->template_()->teamId && !editor->bannerView()->isVisible();
    }));
    EXPECT_EQ(*editor->template_()->teamId, "team-porthaven");
    const std::optional<QJsonObject> shared
        = serviceTemplate(QStringLiteral("tpl-thanks"), QStringLiteral("team-porthaven"));
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->value("team").toString(), "team-porthaven");
    // The list shows it among the team's, under its writer.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        const int row = rowNamed(pane, QStringLiteral("Thanks"));
        return row >= 0 && pane->filteredTemplates()[size_t(row)].teamId;
    }));
    run(1000ms);
    TooltipViewController::popover().close();
    waitForPainting(editor->view());
    saveScreenshot(window, QStringLiteral("template-editor-shared"));
}

} // namespace
} // namespace orvanta::test
