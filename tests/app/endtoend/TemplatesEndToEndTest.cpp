// The templates pane as a user reaches it: Ctrl+, after the sign-in, the
// menu's Templates row, the list with the team's templates and their
// writers, the search narrowing and emptying it, a colleague's template
// removed at the service, and a composer's Manage Templates bringing the pane
// back after Back.
#include "EndToEndFixture.h"

#include "controls/PreferencesTemplateTableCellView.h"
#include "preferences/PreferencesMenuViewController.h"
#include "preferences/PreferencesViewController.h"
#include "templates/PreferencesTemplatesViewController.h"

#include <QLineEdit>
#include <QMessageBox>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The ids of the templates the demo team shares, as the service lists them.
QStringList serviceTeamTemplateIds()
{
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/templates"),
        QJsonObject { { QStringLiteral("team"), QStringLiteral("team-porthaven") } }));
    // Every kind of failure gives an empty list, just as a team without templates does. The test
    // therefore checks that the id is present before the removal, and not only that it is absent
    // afterwards.
    if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
        return {};
    QStringList ids;
    for (const QJsonValue &value : answer.values().front()->toArray())
        ids << value.toObject().value("id").toString();
    return ids;
}

// Names come in the order of the filtered list, so indexOf on the result gives the table's row, or
// -1 when the name is not listed.
QStringList listedNames(const PreferencesTemplatesViewController *pane)
{
    QStringList names;
    for (const MessageTemplate &listed : pane->filteredTemplates())
        names << listed.name;
    return names;
}

TEST_F(EndToEndTest, TheTemplatesPaneListsSearchesAndRemovesATeamTemplateAndComesBackFromAComposer)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    QWidget *window = delegate.mainWindowController->window();
    // The first syncs are over before the shortcut is pressed, so the start is not still at work
    // while the pane is tested.
    ASSERT_TRUE(syncsAtRest());
    TooltipViewController::popover().close();
    PreferencesViewController *preferences = main->preferencesViewController();
    ASSERT_TRUE(preferences);

    pressKey(main->threadsViewController()->tableView(), Key::comma, { KeyModifier::command });
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return StateStore::sharedInstance().preferencesShown();
    }));
    // Preferences open on General. This makes the check after the click meaningful, since the
    // Templates item was not open already.
    ASSERT_EQ(preferences->expandedItem(), PreferencesViewController::generalItem);
    PreferencesMenuViewController *menu = preferences->menuViewController();
    KitTableView *rows = menu->tableView();
    // Templates is the fifth category.
    click(rows->viewport(), rows->rectOfRow(4).center());
    run(300ms);
    ASSERT_EQ(preferences->expandedItem(), PreferencesViewController::templatesItem);
    auto *pane = dynamic_cast<PreferencesTemplatesViewController *>(preferences->templatesViewController());
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->view()->isVisible());

    // The user's seven and the team's two, Iris's with her name.
    const QString handover = QStringLiteral("Client handover");
    // Seven and two make nine. The total covers both lists, and the name shows that the team's
    // part has arrived, so the row looked up below cannot be -1.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return pane->allTemplates().size() == 9 && listedNames(pane).contains(handover);
    })) << listedNames(pane).join(", ").toStdString();
    // The number in the placeholder counts all templates, so it must drop to 8 after the removal
    // further down.
    EXPECT_EQ(pane->searchTextField()->placeholderText(), "Search 9 Templates");
    const int handoverRow = int(listedNames(pane).indexOf(handover));
    TableView *table = pane->tableView();
    // The row is brought into view and laid out before its cell is asked for; the cast then
    // confirms the cell's type.
    table->scrollRowToVisible(handoverRow);
    table->layoutSubtreeIfNeeded();
    auto *handoverCell = dynamic_cast<PreferencesTemplateTableCellView *>(table->viewAt(0, handoverRow));
    ASSERT_TRUE(handoverCell);
    // A team's template is shown in a cell of its own kind, told apart by this identifier, with
    // the writer's full name in the owner label.
    EXPECT_EQ(KitTableView::identifier(handoverCell), "teamTemplateTableCellView");
    EXPECT_EQ(handoverCell->ownerLabel()->fullText(), "Iris Marlow");
    ASSERT_TRUE(handoverCell->imageView());
    // The pictures of the two writers come from the service.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return !handoverCell->imageView()->image().isNull();
    }));
    // The team's rows, at the end, in the shot.
    table->scrollRowToVisible(table->numberOfRows() - 1);
    run(300ms);
    TooltipViewController::popover().close();
    run(200ms);
    saveScreenshot(window, QStringLiteral("templates-pane-list"));

    // Typed into the search field as a user types.
    QLineEdit *field = pane->searchTextField();
    click(field);
    type(field, QStringLiteral("meet"));
    run(400ms);
    // The lower-case "meet" finds "Meeting request", so the search ignores case. It narrows the
    // nine templates to one.
    EXPECT_EQ(listedNames(pane), QStringList { "Meeting request" });
    // Nothing was clicked: the search alone moves the editor to the template that is left.
    EXPECT_EQ(pane->messageTemplateViewController()->nameTextField()->text(), "Meeting request");
    EXPECT_TRUE(pane->messageTemplateViewController()->view()->isVisible());
    // The editor shows the body, drawn by the web engine.
    MessageWebView *body = pane->messageTemplateViewController()->bodyView();
    ASSERT_TRUE(body);
    QString shown;
    // toPlainText answers through a callback, at some later time, so each round asks again and
    // then tests whatever text has arrived. The string is declared outside the loop so that a late
    // answer still has a live variable to write to.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        body->page()->toPlainText([&](const QString &text) { shown = text; });
        return shown.contains("30 minutes next week");
    }));
    EXPECT_GT(body->width(), 300);
    run(600ms);
    saveScreenshot(window, QStringLiteral("templates-pane-search"));

    // Selecting the old text first makes the typing replace it; otherwise the search would be for
    // "meetzzz".
    field->selectAll();
    type(field, QStringLiteral("zzz"));
    run(400ms);
    EXPECT_TRUE(listedNames(pane).isEmpty());
    table->layoutSubtreeIfNeeded();
    // With no match the filtered list is empty, but the table still has a row 0, which carries the
    // message. The table's row count and the list's size differ in this one state.
    auto *empty = dynamic_cast<PreferencesTemplateTableCellView *>(table->viewAt(0, 0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->nameLabel()->fullText(), "No templates found.");
    // With no template left to show, the editor is hidden as a whole.
    EXPECT_FALSE(pane->messageTemplateViewController()->view()->isVisible());
    saveScreenshot(window, QStringLiteral("templates-pane-no-match"));

    // Cleared with Escape, then the colleague's template clicked and removed.
    pressKey(field, Key::escape);
    run(400ms);
    // Escape in the field drops the filter, so all nine are listed again.
    ASSERT_EQ(pane->filteredTemplates().size(), 9u);
    // Looked up again, because the list was narrowed and refilled since the first lookup.
    const int row = int(listedNames(pane).indexOf(handover));
    table->scrollRowToVisible(row);
    table->layoutSubtreeIfNeeded();
    click(table->viewport(), table->rectOfRow(row).translated(0, -table->verticalScrollBar()->value()).center());
    run(400ms);
    ASSERT_TRUE(pane->messageTemplateViewController()->template_());
    // Confirms which template is open before the remove button is pressed, as the deletion acts on
    // the service.
    ASSERT_EQ(pane->messageTemplateViewController()->template_()->name, handover);
    ASSERT_TRUE(serviceTeamTemplateIds().contains("tpl-team-handover"));
    QString asked;
    // Set up before the click, because the prompt is answered while the click is still being
    // handled: the text is compared straight after it, with no wait in between.
    answerNextMessageBox(QStringLiteral("Ok"), [&](QMessageBox *box) { asked = box->text(); });
    click(pane->removeButton());
    EXPECT_EQ(asked, "Delete This Template?");
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return !listedNames(pane).contains(handover);
    }));
    // Asked once, after the row has gone: by then the service must have dropped the template too.
    EXPECT_FALSE(serviceTeamTemplateIds().contains("tpl-team-handover"));
    EXPECT_EQ(pane->searchTextField()->placeholderText(), "Search 8 Templates");

    // Back to the mail, then a new message's Manage Templates.
    click(menu->backButton());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !StateStore::sharedInstance().preferencesShown();
    }));
    pressKey(main->threadsViewController()->tableView(), Key::n, { KeyModifier::command, KeyModifier::shift });
    ComposeDraftWindowController *compose = nullptr;
    // The window and its page come up step by step, so each round fetches the controller anew and
    // tests each part before using the next. The page's report of its content comes last.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        compose = dynamic_cast<ComposeDraftWindowController *>(delegate.composeDraftWindowController.get());
        return compose && compose->composeDraftView() && compose->composeDraftView()->pageReport().content;
    }));
    ComposeDraftView *composer = compose->composeDraftView();
    QWidget *composeWindow = compose->window();
    // The window is made active first, since a widget gets the keyboard focus only in an active
    // window.
    showActive(composeWindow);
    composer->makeEditorFirstResponder();
    // The web view passes its focus to an inner widget, so the test asks whether the focused
    // widget lies inside the view and not whether it is the view.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return composer->webView()->isFirstResponder()
            && composer->webView()->isAncestorOf(composeWindow->focusWidget());
    }));
    pressKey(composeWindow, Key::o, { KeyModifier::command, KeyModifier::shift });
    PopoverWindowController &chooserPopover = TemplateChooserViewController::popover();
    TemplateChooserViewController *chooser = nullptr;
    // The popover is asked for its content in each round, and the cast leaves the pointer null
    // until that content is a template chooser.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        chooser = dynamic_cast<TemplateChooserViewController *>(chooserPopover.contentViewController());
        return chooser && chooserPopover.isShown();
    }));
    click(chooser->manageTemplatesButton());
    // Here the preferences must open on Templates directly, unlike the shortcut above, which
    // opened them on General.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return StateStore::sharedInstance().preferencesShown()
            && preferences->expandedItem() == PreferencesViewController::templatesItem;
    }));
    run(300ms);
    EXPECT_TRUE(pane->view()->isVisible());
    // The pane's window came to the front with the search field taking keys.
    EXPECT_EQ(QApplication::activeWindow(), window);
    EXPECT_EQ(QApplication::focusWidget(), pane->searchTextField());
    // Eight shows two things: the removed template has not come back, and no search is left over
    // from before.
    EXPECT_EQ(pane->filteredTemplates().size(), 8u);
    compose->close();
    run(300ms);
}

} // namespace
} // namespace orvanta::test
