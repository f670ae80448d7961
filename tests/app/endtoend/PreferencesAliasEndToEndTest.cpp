// The alias window and the automatic reply row as a user reaches them: Ctrl+,
// after the demo sign-in, then Accounts; "Add Alias" under the Gmail-style
// mailbox opens the window, an address typed and added shows in the pane, and
// the reply ticked and typed reaches the service's mailbox.
#include "EndToEndFixture.h"

#include "controls/DesignableView.h"
#include "kit/BaseWindowController.h"
#include "preferences/AccountRowCells.h"
#include "preferences/AddAliasViewController.h"
#include "preferences/AutoReplyTableCellView.h"
#include "preferences/EmbeddedHTMLEditor.h"
#include "preferences/PreferencesAccountsViewController.h"
#include "preferences/PreferencesMenuViewController.h"
#include "preferences/PreferencesViewController.h"

#include <QCheckBox>
#include <QLineEdit>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

QJsonObject aliasSheetServiceMailbox(const QString &id)
{
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/me"), {}));
    // Each way the request can fall short ends in an empty object, the same answer as for an
    // unknown id. The lookups chained on it then give false or an empty string, which keeps the
    // waits below polling.
    if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
        return {};
    for (const QJsonValue &account : answer.values().front()->toObject().value("accounts").toArray()) {
        if (account.toObject().value("id").toString() == id)
            return account.toObject();
    }
    return {};
}

TEST_F(EndToEndTest, TheAliasWindowAddsAnAliasAndTheReplyRowSavesTheReply)
{
    BaseViewController *main = nullptr;
    PreferencesViewController *preferences = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        openPreferencesPane(QSize(1400, 1000), PreferenceCategory::Accounts, main, preferences, true));
    QWidget *window = delegate.mainWindowController->window();
    PreferencesAccountsViewController *pane = preferences->accountsViewController();
    ASSERT_TRUE(pane && pane->view()->isVisible());
    // A tip comes up about a second after the pane does. It is waited for and closed here so that
    // it cannot cover the rows or take a click later.
    run(1200ms);
    TooltipViewController::popover().close();

    // Row 3 holds the add button only while the mailbox has one alias, in row 2. The new alias
    // will take this row and push the button down.
    auto *buttons = dynamic_cast<AccountAddAliasTableCellView *>(pane->accountDetailTableView()->viewAt(0, 3));
    ASSERT_TRUE(buttons);
    click(buttons->addAliasButton());
    BaseWindowController *controller = pane->addAliasWindowController();
    ASSERT_TRUE(controller);
    auto *sheet = dynamic_cast<AddAliasViewController *>(controller->contentViewController());
    ASSERT_TRUE(sheet);
    // The body has no value until the editor can report one, so the window is used only after
    // that.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return sheet->editor()->bodyHtml().has_value();
    }));
    run(500ms);
    QWidget *sheetWindow = controller->window();
    EXPECT_TRUE(sheetWindow->isVisible());
    const QString typed = QStringLiteral("dana.travel@orvanta-demo.invalid");
    click(sheet->nameTextField());
    type(sheet->nameTextField(), QStringLiteral("Dana Travel"));
    click(sheet->emailTextField());
    type(sheet->emailTextField(), typed);
    run(300ms);
    saveScreenshot(sheetWindow, QStringLiteral("preferences-alias-sheet"));
    click(sheet->addAliasButton());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        // Until the table has its new row, the view here is still the button's and the cast gives
        // null, so the wait goes on. The address is compared too, as a row of the right type could
        // be another alias.
        auto *added = dynamic_cast<PreferencesAliasTableCellView *>(pane->accountDetailTableView()->viewAt(0, 3));
        return added && added->emailLabel()->fullText() == typed;
    }));
    EXPECT_FALSE(sheetWindow->isVisible());

    // The reply row is the detail table's last row.
    TableView *details = pane->accountDetailTableView();
    // The index is worked out after the alias was added, since the extra row moved the reply down
    // by one.
    auto *reply = dynamic_cast<AutoReplyTableCellView *>(details->viewAt(0, details->numberOfRows() - 1));
    ASSERT_TRUE(reply);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return reply->editor()->bodyHtml().has_value();
    }));
    // The click lands 8 pixels from the left edge, on the box itself. The default middle of a
    // widget stretched wider than its label could miss the part that reacts.
    click(reply->checkbox(), QPoint(8, reply->checkbox()->height() / 2));
    // The tick is seen at the service before any typing, so a failure here points to the checkbox
    // and one further down to the text.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return aliasSheetServiceMailbox(QStringLiteral("google"))
            .value("autoReply")
            .toObject()
            .value("enabled")
            .toBool();
    }));
    run(500ms);
    MessageWebView *view = reply->editor()->webView();
    ASSERT_TRUE(view);
    // Input goes to the view's focus proxy, the widget that receives it for the page. A click near
    // the right edge of the first line puts the caret at that line's end, so the typed words
    // follow what is there.
    click(view->focusProxy(), QPoint(view->width() - 10, 12));
    type(view->focusProxy(), QStringLiteral(" Back on Monday."));
    run(1500ms);
    // The match leaves out the typed leading space, which an editable page may keep as a
    // non-breaking one, and allows for the markup and earlier words around the sentence.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return aliasSheetServiceMailbox(QStringLiteral("google"))
            .value("autoReply")
            .toObject()
            .value("body")
            .toString()
            .contains(QStringLiteral("Back on Monday."));
    })) << QJsonDocument(aliasSheetServiceMailbox(QStringLiteral("google"))).toJson().toStdString();
    run(300ms);
    saveScreenshot(window, QStringLiteral("preferences-accounts-auto-reply"));
}

} // namespace
} // namespace orvanta::test
