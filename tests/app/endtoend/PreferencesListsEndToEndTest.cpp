// The lists at the bottom of the Advanced pane as a user reaches them: Ctrl+,
// after the demo sign-in, then Advanced, shows the demo's four lists sorted;
// one renamed in place with Return reaches the service and, back in the mail,
// the sidebar; one removed after the warning goes from the pane and the
// service.
#include "EndToEndFixture.h"

#include "preferences/PreferencesAdvancedViewController.h"
#include "preferences/PreferencesListTableCellView.h"
#include "preferences/PreferencesListsViewController.h"
#include "preferences/PreferencesMenuViewController.h"
#include "preferences/PreferencesViewController.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The names of the lists the service keeps, read with the session's token.
QStringList serviceListNames()
{
    // The request counts as answered only if it ended, gave exactly one value and that value holds
    // JSON. Anything else yields an empty list, the same as an account without lists.
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/me"), {}));
    QStringList names;
    if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
        return names;
    // A missing "lists" key reads as an empty array in Qt's JSON classes, so it adds no names. The
    // order is the service's own, which is why callers ask with contains and don't compare whole
    // lists.
    for (const QJsonValue &list : answer.values().front()->toObject().value("lists").toArray())
        names.append(list.toObject().value("name").toString());
    return names;
}

QStringList paneNames(const PreferencesListsViewController *pane)
{
    // The names keep the order in which the pane holds its lists, so a comparison with a literal
    // list checks the sorting as well as the content.
    QStringList names;
    for (const std::shared_ptr<List> &list : pane->lists())
        names.append(list->name());
    return names;
}

TEST_F(EndToEndTest, TheListsOfTheAdvancedPaneAreRenamedAndRemovedAtTheService)
{
    BaseViewController *main = nullptr;
    PreferencesViewController *preferences = nullptr;
    // A fatal assertion inside the helper returns only from the helper. This wrapper ends the test
    // too, before the two pointers the helper fills are used while still null.
    ASSERT_NO_FATAL_FAILURE(
        openPreferencesPane(QSize(1200, 800), PreferenceCategory::Advanced, main, preferences, true));
    QWidget *window = delegate.mainWindowController->window();
    PreferencesMenuViewController *menu = preferences->menuViewController();
    ASSERT_EQ(preferences->expandedItem(), PreferencesViewController::advancedItem);
    PreferencesAdvancedViewController *advanced = preferences->advancedViewController();
    ASSERT_TRUE(advanced && advanced->view()->isVisible());
    PreferencesListsViewController *pane = nullptr;
    // The pane is found by its type, not by its place among the children, so reordering the panes
    // doesn't break the test.
    for (ViewController *child : advanced->childPanes()) {
        if (auto *lists = dynamic_cast<PreferencesListsViewController *>(child))
            pane = lists;
    }
    ASSERT_TRUE(pane);

    // At the bottom of the pane, scrolled to as the user scrolls.
    auto *scroll = qobject_cast<QScrollArea *>(advanced->view());
    ASSERT_TRUE(scroll);
    scroll->ensureWidgetVisible(pane->view(), 0, 0);
    run(300ms);
    ASSERT_TRUE(pane->view()->isVisible());
    const QStringList demo { "Clients", "Clients/Work", "Projects", "Projects/2026" };
    EXPECT_EQ(paneNames(pane), demo);
    TableView *table = pane->tableView();
    // Fatal, because the loop below reads rows 0 to 3 and the later steps rely on row 1 being
    // "Clients/Work" and row 3 "Projects/2026".
    ASSERT_EQ(table->numberOfRows(), 4);
    for (int row = 0; row < 4; ++row) {
        auto *cell = dynamic_cast<PreferencesListTableCellView *>(table->viewAt(0, row));
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->nameLabel()->text(), demo.at(row));
        EXPECT_TRUE(cell->editListButton()->isVisible());
        EXPECT_TRUE(cell->removeListButton()->isVisible());
        EXPECT_EQ(table->rectOfRow(row).height(), 20);
    }
    saveScreenshot(window, QStringLiteral("preferences-lists-pane"));

    // Edit on "Clients/Work", the new name typed, Return.
    auto *work = dynamic_cast<PreferencesListTableCellView *>(table->viewAt(0, 1));
    ASSERT_TRUE(work);
    // Kept from before the rename, so the end of the test can show that the renamed list is the
    // same one and not a new list under the new name.
    const QString workId = work->list()->id();
    click(work->editListButton());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return work->nameLabel()->hasFocus();
    }));
    // With the old name selected, the typed text replaces it; otherwise it would be inserted into
    // "Clients/Work".
    work->nameLabel()->selectAll();
    type(work->nameLabel(), QStringLiteral("Clients/Partners"));
    ASSERT_EQ(work->nameLabel()->text(), QStringLiteral("Clients/Partners"));
    run(100ms);
    saveScreenshot(window, QStringLiteral("preferences-lists-row-editing"));
    pressKey(work->nameLabel(), Key::return_);
    // Checked without a wait: the row has to offer Edit again by the time the key press returns,
    // whether or not the service has answered yet.
    EXPECT_TRUE(work->editListButton()->isVisible());
    const QStringList renamed { "Clients", "Clients/Partners", "Projects", "Projects/2026" };
    // Service and pane must agree in the same pass, since the pane alone wouldn't show that the
    // service took the name. "Clients/Partners" sorts into the place "Clients/Work" had, so the
    // row numbers stay valid for the removal below. The names after the assertion are read only if
    // it fails.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return serviceListNames().contains("Clients/Partners") && paneNames(pane) == renamed;
    })) << serviceListNames().join(", ").toStdString()
        << " / " << paneNames(pane).join(", ").toStdString();
    EXPECT_FALSE(serviceListNames().contains("Clients/Work"));

    // "Projects/2026" removed after the warning.
    auto *year = dynamic_cast<PreferencesListTableCellView *>(table->viewAt(0, 3));
    ASSERT_TRUE(year);
    // Makes sure row 3 still holds the list meant for removal before anything is clicked.
    ASSERT_EQ(year->list()->name(), QStringLiteral("Projects/2026"));
    QString warning;
    // Set up before the click, because the warning is compared right after the click returns, with
    // no wait between them.
    answerNextMessageBox(QStringLiteral("OK"), [&](QMessageBox *box) { warning = box->informativeText(); });
    click(year->removeListButton());
    EXPECT_TRUE(warning.startsWith(QStringLiteral("This will remove \"Projects/2026\" from Orvanta AND FROM GMAIL.")))
        << warning.toStdString();
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return !serviceListNames().contains("Projects/2026") && table->numberOfRows() == 3;
    })) << serviceListNames().join(", ").toStdString();
    EXPECT_EQ(paneNames(pane), (QStringList { "Clients", "Clients/Partners", "Projects" }));

    // Back in the mail, the sidebar shows the renamed list below its parent.
    click(menu->backButton());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !StateStore::sharedInstance().preferencesShown();
    }));
    LeftSideBarViewController *left = main->leftSideBarViewController();
    const std::shared_ptr<TabsDataSource> tabs = left->dataSource();
    // Goes from name to list, to tab identifier, to row, to cell. If any step finds nothing the
    // answer is false, so it can be polled while the sidebar is still changing. The cell's title
    // is compared with the display name: "Partners" for "Clients/Partners".
    const auto shownInSidebar = [&](const QString &name) {
        const std::shared_ptr<List> list = userList(name);
        const auto row = list ? tabs->position(Tab::list(list, 0).identifier()) : std::nullopt;
        auto *cell = row ? dynamic_cast<LeftSideBarTableCellView *>(left->tableView()->viewAt(0, int(*row))) : nullptr;
        return cell && cell->title() == list->displayName();
    };
    // The same lookup without the title check, giving the cell itself for clicking, or null while
    // there is none.
    const auto cellOf = [&](const QString &name) -> LeftSideBarTableCellView * {
        const std::shared_ptr<List> list = userList(name);
        const auto row = list ? tabs->position(Tab::list(list, 0).identifier()) : std::nullopt;
        return row ? dynamic_cast<LeftSideBarTableCellView *>(left->tableView()->viewAt(0, int(*row))) : nullptr;
    };
    // Below "Clients", opened as the user opens it.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return cellOf("Clients") != nullptr;
    }));
    // Clicked only if the child isn't shown yet, so a "Clients" that is already open is left
    // alone.
    if (!shownInSidebar("Clients/Partners"))
        click(cellOf("Clients")->leftDisclosureButton());
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return shownInSidebar("Clients/Partners");
    }));
    // The id from before the rename proves that the list was changed in place.
    EXPECT_EQ(userList("Clients/Partners")->id(), workId);
    EXPECT_EQ(userList("Clients/Partners")->displayName(), QStringLiteral("Partners"));
    EXPECT_FALSE(userList("Projects/2026"));
}

} // namespace
} // namespace orvanta::test
