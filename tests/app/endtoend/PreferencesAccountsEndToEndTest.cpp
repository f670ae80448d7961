// The Accounts pane as a user reaches it: Ctrl+, after the demo sign-in, then
// Accounts, shows the demo's two mailboxes, the Gmail-style one's alias and
// automatic BCC; a new automatic BCC typed and saved with Return, and the
// alias picked as the default address, reach the service's user.
#include "EndToEndFixture.h"

#include "controls/ImageView.h"
#include "preferences/AccountAutoBccTableCellView.h"
#include "preferences/AccountRowCells.h"
#include "preferences/PreferencesAccountsViewController.h"
#include "preferences/PreferencesMenuViewController.h"
#include "preferences/PreferencesViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The user as the service holds it, read with the session's token.
QJsonObject serviceAccountsUser()
{
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/me"), {}));
    if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
        return {};
    return answer.values().front()->toObject();
}

QJsonObject serviceMailbox(const QString &id)
{
    for (const QJsonValue &account : serviceAccountsUser().value("accounts").toArray()) {
        if (account.toObject().value("id").toString() == id)
            return account.toObject();
    }
    return {};
}

TEST_F(EndToEndTest, TheAccountsPaneShowsTheDemoMailboxesAndSavesTheAutomaticBccAndTheDefaultAddress)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 900), main));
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
    run(1200ms);
    TooltipViewController::popover().close();
    KitTableView *categories = preferences->menuViewController()->tableView();
    click(categories->viewport(), categories->rectOfRow(1).center());
    run(300ms);
    ASSERT_EQ(preferences->expandedItem(), PreferencesViewController::accountsItem);
    PreferencesAccountsViewController *pane = preferences->accountsViewController();
    ASSERT_TRUE(pane && pane->view()->isVisible());

    // The two mailboxes and the add row; the Gmail-style one chosen.
    TableView *list = pane->accountListTableView();
    ASSERT_EQ(list->numberOfRows(), 3);
    auto *google = dynamic_cast<AccountListTableCellView *>(list->viewAt(0, 0));
    auto *imap = dynamic_cast<AccountListTableCellView *>(list->viewAt(0, 1));
    ASSERT_TRUE(google && imap);
    EXPECT_EQ(google->emailLabel()->fullText(), QStringLiteral("dana.demo@gmail.invalid"));
    EXPECT_EQ(imap->emailLabel()->fullText(), QStringLiteral("dana@mail.orvanta.invalid"));
    EXPECT_EQ(pane->selectedAccountIndex(), 0);
    auto *alias = dynamic_cast<PreferencesAliasTableCellView *>(pane->accountDetailTableView()->viewAt(0, 2));
    ASSERT_TRUE(alias);
    EXPECT_EQ(alias->emailLabel()->fullText(), QStringLiteral("dana@orvanta-demo.invalid"));
    auto *bcc = dynamic_cast<AccountAutoBccTableCellView *>(pane->accountDetailTableView()->viewAt(0, 4));
    ASSERT_TRUE(bcc);
    EXPECT_TRUE(bcc->checkbox()->isChecked());
    EXPECT_EQ(bcc->textField()->text(), QStringLiteral("dana.records@orvanta-demo.invalid"));
    QComboBox *defaults = pane->defaultAccountComboBox();
    ASSERT_EQ(defaults->count(), 3);
    EXPECT_EQ(defaults->currentText(), QStringLiteral("dana.demo@gmail.invalid"));
    // The pictures, and the automatic BCC tip a second after the pane came.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return !google->avatarImageView()->image().isNull() && !imap->avatarImageView()->image().isNull();
    }));
    run(1200ms);
    TooltipViewController::popover().close();
    run(300ms);
    saveScreenshot(window, QStringLiteral("preferences-accounts-pane"));

    // A new address typed brings the save button in; Return saves it.
    const QString typed = QStringLiteral("dana.archive@orvanta-demo.invalid");
    click(bcc->textField());
    bcc->textField()->selectAll();
    type(bcc->textField(), typed);
    run(400ms);
    EXPECT_TRUE(bcc->saveButton()->isVisible());
    saveScreenshot(window, QStringLiteral("preferences-accounts-auto-bcc-edited"));
    pressKey(bcc->textField(), Key::return_);
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return serviceMailbox(QStringLiteral("google")).value("autoBcc").toString() == typed;
    })) << serviceMailbox(QStringLiteral("google")).value("autoBcc").toString().toStdString();
    run(400ms);
    EXPECT_FALSE(bcc->saveButton()->isVisible());

    // The alias picked with the keys as the default address.
    defaults->setFocus(Qt::OtherFocusReason);
    pressKey(defaults, Key::down);
    pressKey(defaults, Key::down);
    ASSERT_EQ(defaults->currentText(), QStringLiteral("dana@orvanta-demo.invalid"));
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return serviceAccountsUser().value("preferences").toObject().value("defaultAccount").toString() == u"alias";
    })) << QJsonDocument(serviceAccountsUser().value("preferences").toObject()).toJson().toStdString();
}

} // namespace
} // namespace orvanta::test
