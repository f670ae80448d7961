// The windows where accounts are connected or authorised again.
#include "DemoServiceFixture.h"

#include "compose/ComposeDraftView.h"
#include "compose/ComposeDraftWindowController.h"
#include "kit/BaseWindowController.h"
#include "signin/AddAccountViewController.h"
#include "signin/AddImapAccountViewController.h"
#include "signin/LoginWindowController.h"
#include "signin/WebViewController.h"

#include "Drafts/Draft.h"
#include "User/Account.h"

#include "support/LogCapture.h"
#include "support/widgets/ModalDialogs.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QMessageBox>

namespace orvanta::test {

// Takes the place of the desktop's browser. QDesktopServices calls the slot by its name, so open
// has to be known to the meta-object system and must take a single QUrl.
class AuthTestBrowser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
    Q_INVOKABLE void open(const QUrl &url) { opened << url; }
};

namespace {

// Nothing listens there: the pages load nothing and nothing leaves the machine.
const QString closedPage = QStringLiteral("http://127.0.0.1:9/signin");

// The helpers read the delegate afresh on each call, so after a close or a new request they give
// the current controller's window and page, not a remembered one.
class AuthWindowsTest : public DemoServiceTest {
protected:
    QWidget *authWindow() const
    {
        return delegate.authWindowController ? delegate.authWindowController->window() : nullptr;
    }
    WebViewController *page() const
    {
        // Null has two causes: there is no controller, or its content is not a web page. Tests
        // assert on it before reading the page's fields.
        return delegate.authWindowController
            ? dynamic_cast<WebViewController *>(delegate.authWindowController->contentViewController())
            : nullptr;
    }
    std::shared_ptr<Account> account(const QString &id) const
    {
        // Needs a current user, so the tests that use it call signInAndLoad() first.
        return UserStore::sharedInstance().currentUser()->accountForId(id);
    }
};

TEST_F(AuthWindowsTest, OneWebSignInWindowAtATime)
{
    // The flag decides the window title and the request type: true gives addAccount here, false
    // gives reauthorize at the end of the test.
    delegate.showMicrosoftAuthenticationWindow(closedPage, true);
    QWidget *first = authWindow();
    ASSERT_TRUE(first && first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Add Microsoft Account"));
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_TRUE(page());
    EXPECT_EQ(page()->title(), QStringLiteral("Reauthorize your Account"));
    EXPECT_EQ(page()->requestType, AuthRequestType::addAccount);
    EXPECT_EQ(page()->providerType, MailProviderType::outlook);
    EXPECT_EQ(page()->url(), closedPage);

    // Further requests are dropped while it is shown.
    delegate.showMicrosoftAuthenticationWindow(closedPage, false);
    // Both providers share the one controller, so a shown Microsoft window holds back a Salesforce
    // request too. The same pointer and the old title show that it was neither replaced nor
    // reused.
    delegate.showSalesforceAuthenticationWindow(closedPage);
    EXPECT_EQ(authWindow(), first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Add Microsoft Account"));

    // Closing the window is what lets the next request through.
    first->close();
    delegate.showSalesforceAuthenticationWindow(closedPage);
    ASSERT_NE(authWindow(), nullptr);
    EXPECT_NE(authWindow(), first);
    EXPECT_EQ(authWindow()->windowTitle(), QStringLiteral("Add your Salesforce account"));
    EXPECT_EQ(page()->title(), QStringLiteral("Add your Salesforce account"));
    // Salesforce sets only the address.
    EXPECT_EQ(page()->providerType, MailProviderType::gmail);
    EXPECT_EQ(page()->requestType, AuthRequestType::addAccount);

    authWindow()->close();
    delegate.showMicrosoftAuthenticationWindow(closedPage, false);
    EXPECT_EQ(authWindow()->windowTitle(), QStringLiteral("Reauthorize your Account"));
    EXPECT_EQ(page()->requestType, AuthRequestType::reauthorize);
    authWindow()->close();
}

TEST_F(AuthWindowsTest, LoginWindowForAddingAndForPasswords)
{
    ASSERT_TRUE(signInAndLoad());
    delegate.showAddAccountWindow();
    // Holding a shared pointer keeps the first controller alive after the delegate moves on to
    // another, so the comparison below is between two live objects and the window can still be
    // closed later.
    const std::shared_ptr<LoginWindowController> first = delegate.loginWindowController;
    ASSERT_TRUE(first && first->window()->isVisible());
    EXPECT_EQ(first->shownScreen(), static_cast<ViewController *>(first->addAccountViewController()));
    // Every call makes a fresh one.
    delegate.showAddAccountWindow();
    EXPECT_NE(delegate.loginWindowController, first);

    // A password form is not put over a shown login window.
    const std::shared_ptr<LoginWindowController> shown = delegate.loginWindowController;
    delegate.showImapReauthenticationWindow(account(QStringLiteral("imap")));
    EXPECT_EQ(delegate.loginWindowController, shown);

    // Both add-account windows are closed, so that no shown login window stands in the way of the
    // password form.
    first->close();
    shown->close();
    delegate.showImapReauthenticationWindow(account(QStringLiteral("imap")));
    ASSERT_NE(delegate.loginWindowController, shown);
    auto *form = dynamic_cast<AddImapAccountViewController *>(delegate.loginWindowController->contentViewController());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(delegate.loginWindowController->window()->isVisible());
    // The action is a variant: get_if gives null unless it holds reauthenticate, so this checks
    // the kind of action before its account is read.
    const auto *renewed = std::get_if<imapAccountAction::reauthenticate>(&form->imapAccountAction());
    ASSERT_NE(renewed, nullptr);
    EXPECT_EQ(renewed->account, account(QStringLiteral("imap")));
    EXPECT_EQ(form->provider(), account(QStringLiteral("imap"))->mailProviderType());
    delegate.loginWindowController->close();
}

TEST_F(AuthWindowsTest, GoogleSignInRunsInTheBrowser)
{
    ASSERT_TRUE(signInAndLoad());
    AuthTestBrowser browser;
    // Only the http scheme is rerouted. closedPage uses it, so its address lands in browser.opened
    // and no real browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");

    // A reauthorisation address needs its account.
    delegate.openGoogleAuthentication(closedPage, nullptr);
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_FALSE(delegate.browserSignInPending());
    // With both an address and an account the page opens at once, and the sign-in counts as
    // pending from then on.
    delegate.promptAuthentication(account(QStringLiteral("google")), closedPage);
    EXPECT_EQ(browser.opened, QList<QUrl> { QUrl(closedPage) });
    EXPECT_TRUE(delegate.browserSignInPending());

    // The service cannot give an address: the person is told.
    service.allow("POST", "/service/v3/me/accounts/login").reply(500, R"({"error": "down"})");
    ExpectLog failed(QString(), QStringLiteral("v3/me/accounts/login"));
    QString text;
    QStringList buttons;
    // Set up before the request that leads to the dialog. The callback copies out what the checks
    // need and accepts the box, so nobody has to press a button.
    onNextModal([&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        // A failed assertion leaves only the lambda; text then stays empty for the wait below to
        // notice.
        ASSERT_NE(box, nullptr);
        text = box->text() + QLatin1Char('|') + box->informativeText();
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        box->accept();
    });
    // Without an address the service is asked for one, so this call needs no account.
    delegate.openGoogleAuthentication(std::nullopt, nullptr);
    // The answer comes through the event loop. The bar put between the two texts makes text
    // non-empty as soon as any message box has been seen.
    ASSERT_TRUE(waitFor([&] { return !text.isEmpty(); }));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error Authorizing|Could not get access to google oAuth: ")));
    EXPECT_EQ(buttons, QStringList { "ok" });
    // Still the one address from promptAuthentication: the failed request opened nothing.
    EXPECT_EQ(browser.opened.size(), 1);
    // The registration holds for the whole process, so it is taken back before browser goes out of
    // scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

TEST_F(AuthWindowsTest, APoppedOutDraftGetsAFreshComposeWindow)
{
    auto draft = std::make_shared<Draft>();
    draft->subject = QStringLiteral("Plans");
    delegate.showComposeDraftWindow(draft);
    // A plain pointer that owns nothing: the delegate keeps the controller alive, and later kept
    // does.
    auto *first = dynamic_cast<ComposeDraftWindowController *>(delegate.composeDraftWindowController.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->draft(), draft);
    EXPECT_TRUE(first->window()->isVisible());
    // A new conversation keeps the window's own title; a reply is named by
    // its subject.
    EXPECT_EQ(first->window()->windowTitle(), QStringLiteral("New Message"));
    ASSERT_TRUE(first->composeDraftView());
    EXPECT_EQ(first->composeDraftView()->draft(), draft);
    EXPECT_TRUE(first->composeDraftView()->newWindow());
    EXPECT_TRUE(first->composeDraftView()->isVisible());
    // The thread id is what turns the draft into a reply. The subject was there from the start,
    // yet the title changes from "New Message" to "Plans" only once show() runs with the id set.
    draft->threadId = QStringLiteral("t1");
    first->show(draft);
    EXPECT_EQ(first->window()->windowTitle(), QStringLiteral("Plans"));
    // Showing the draft again must not leave a second compose view in the window.
    EXPECT_EQ(first->window()->findChildren<ComposeDraftView *>().size(), 1);
    const std::shared_ptr<BaseWindowController> kept = delegate.composeDraftWindowController;
    delegate.showComposeDraftWindow(std::make_shared<Draft>());
    EXPECT_NE(delegate.composeDraftWindowController, kept);
    EXPECT_EQ(delegate.composeDraftWindowController->window()->windowTitle(), QStringLiteral("New Message"));
    kept->close();
    delegate.composeDraftWindowController->close();
    // Closed windows are let go on the next turn of the event loop, their
    // pages after them.
    QCoreApplication::processEvents();
    // Outside a running event loop processEvents() leaves deleteLater() requests queued, so they
    // are delivered by hand; a null receiver means those of every object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace orvanta::test

#include "AuthWindowsTest.moc"
