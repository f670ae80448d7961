// The Accounts pane as a user reaches it: Ctrl+, after the demo sign-in, then
// Accounts, shows the demo's two mailboxes, the Gmail-style one's alias and
// automatic BCC; a new automatic BCC typed and saved with Return, and the
// alias picked as the default address, reach the service's user. The
// IMAP-style mailbox's signature shows its picture, and one pasted into it
// reaches the service as a record and in the saved signature.
#include "EndToEndFixture.h"

#include "controls/ImageView.h"
#include "preferences/AccountAutoBccTableCellView.h"
#include "preferences/AccountDetailTableCellView.h"
#include "preferences/AccountRowCells.h"
#include "preferences/EmbeddedHTMLEditor.h"
#include "preferences/PreferencesAccountsViewController.h"
#include "preferences/PreferencesMenuViewController.h"
#include "preferences/PreferencesViewController.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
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
    PreferencesViewController *preferences = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        openPreferencesPane(QSize(1400, 900), PreferenceCategory::Accounts, main, preferences, true));
    QWidget *window = delegate.mainWindowController->window();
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

TEST_F(EndToEndTest, TheImapMailboxsSignatureShowsItsPictureAndAPastedOneReachesTheService)
{
    BaseViewController *main = nullptr;
    PreferencesViewController *preferences = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        openPreferencesPane(QSize(1400, 900), PreferenceCategory::Accounts, main, preferences, true));
    QWidget *window = delegate.mainWindowController->window();
    PreferencesAccountsViewController *pane = preferences->accountsViewController();
    ASSERT_TRUE(pane && pane->view()->isVisible());
    run(1200ms);
    TooltipViewController::popover().close();

    // The IMAP-style mailbox, chosen in the list: its detail row first.
    TableView *list = pane->accountListTableView();
    click(list->viewport(), list->rectOfRow(1).center());
    run(300ms);
    ASSERT_EQ(pane->selectedAccountIndex(), 1);
    auto *detail = dynamic_cast<AccountDetailTableCellView *>(pane->accountDetailTableView()->viewAt(0, 0));
    ASSERT_TRUE(detail && detail->webView());
    EXPECT_EQ(detail->emailLabel()->fullText(), QStringLiteral("dana@mail.orvanta.invalid"));
    EXPECT_EQ(detail->nameTextField()->text(), QStringLiteral("Dana Demo"));
    MessageWebView *view = detail->webView();
    // The width of the page's picture of that image id, once loaded.
    const auto pictureWidth = [&](const QString &id) {
        return pageValue(view,
            QStringLiteral("(function(){var i=document.querySelector('#ov-content "
                           "[data-ov-signature-image-id=\"%1\"]');return i&&i.complete?i.naturalWidth:0;})()")
                .arg(id))
            .toInt();
    };
    // The demo's picture, downloaded into the mailbox's signature folder at
    // sign-in, shown from there.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pictureWidth(QStringLiteral("sig-imap-logo")) > 0;
    }));
    run(300ms);
    saveScreenshot(window, QStringLiteral("preferences-accounts-signature"));

    // A picture pasted after the signature's words.
    QImage picture(64, 28, QImage::Format_ARGB32);
    picture.fill(QColor(QStringLiteral("#ff7383")));
    QGuiApplication::clipboard()->setImage(picture);
    pageValue(view,
        QStringLiteral("(function(){var c=document.getElementById('ov-content');c.focus();"
                       "var r=document.createRange();r.selectNodeContents(c);r.collapse(false);"
                       "var s=getSelection();s.removeAllRanges();s.addRange(r);return 1;})()"));
    view->setFocus();
    run(100ms);
    pressKey(view->focusProxy(), Key::v, { KeyModifier::command });

    // After the pause and the wait for its upload: the record at the
    // service, and the saved signature naming it by its id.
    QString id;
    ASSERT_TRUE(waitFor([&] {
        run(200ms);
        const QJsonObject imap = serviceMailbox(QStringLiteral("imap"));
        const QJsonArray images = imap.value("signatureImages").toArray();
        if (images.size() != 2)
            return false;
        id = images.last().toObject().value("id").toString();
        return imap.value("signature")
            .toString()
            .contains(QStringLiteral("data-ov-signature-image-id=\"%1\" src=\"%1\"").arg(id));
    })) << QJsonDocument(serviceMailbox(QStringLiteral("imap"))).toJson().toStdString();
    const QJsonObject imap = serviceMailbox(QStringLiteral("imap"));
    EXPECT_EQ(imap.value("signatureImages").toArray().last().toObject().value("filename").toString(),
        id + QStringLiteral(".png"));
    EXPECT_TRUE(imap.value("signature").toString().contains(QStringLiteral("src=\"sig-imap-logo\"")));
    EXPECT_FALSE(imap.value("signature").toString().contains(QStringLiteral("/signatures/")));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pictureWidth(id) == picture.width();
    }));
    run(300ms);
    saveScreenshot(window, QStringLiteral("preferences-accounts-signature-image"));
}

} // namespace
} // namespace orvanta::test
