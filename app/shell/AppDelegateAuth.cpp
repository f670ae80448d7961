// The windows where a mail account is connected or authorised again.
#include "shell/AppDelegate.h"

#include "controls/Alert.h"
#include "kit/BaseWindowController.h"
#include "kit/ControllerFactory.h"
#include "kit/OpenURL.h"
#include "signin/AddAccountViewController.h"
#include "signin/AddImapAccountViewController.h"
#include "signin/LoginWindowController.h"
#include "signin/WebViewController.h"

#include "Base/Dispatch/TimeSource.h"
#include "Observables/Scheduler.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include <functional>

namespace orvanta {

namespace {

const QString mainStoryboard = QStringLiteral("Main");

// Returns null when the factory yields nothing or another kind of controller. Wiring happens
// before the controller is handed out, so callers cannot show a login window whose buttons lead
// nowhere.
std::shared_ptr<LoginWindowController> makeLoginWindowController(AppDelegate &delegate)
{
    std::shared_ptr<BaseWindowController> made(
        ControllerFactory::instantiateWindowController(mainStoryboard, QStringLiteral("loginWindowController")));
    auto login = std::dynamic_pointer_cast<LoginWindowController>(made);
    if (login)
        delegate.wireLoginWindow(*login);
    return login;
}

void centreAndShow(BaseWindowController &controller)
{
    QWidget *window = controller.window();
    // Both centres are taken so that the window's middle lands on the screen's. An available area
    // of 1920 by 1040 at the origin has its centre at (959, 519) and a 400 by 600 window at (199,
    // 299), so the window moves to (760, 220). Without a screen it keeps its position.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    controller.showWindow();
}

} // namespace

// The callbacks capture this, so a login controller must not run them after the delegate is gone.
// Passing no address and no account for Google selects the branch that asks the service for its
// sign-in address.
void AppDelegate::wireLoginWindow(LoginWindowController &login)
{
    login.signedIn = [this] { loadUIFromLoginState(false); };
    login.loadUIFromLoginStateWithShowCreateTeam
        = [this](bool showCreateTeam) { loadUIFromLoginState(showCreateTeam); };
    login.showGoogleAuthentication = [this] { openGoogleAuthentication(std::nullopt, nullptr); };
    login.showMicrosoftAuthenticationWindow
        = [this](const QString &url) { showMicrosoftAuthenticationWindow(url, true); };
}

void AppDelegate::showAddAccountWindow()
{
    // Replaces any earlier login controller, and leaves the field null if making the new one
    // fails.
    loginWindowController = makeLoginWindowController(*this);
    if (!loginWindowController)
        return;
    // The window makes its screens.
    loginWindowController->window();
    loginWindowController->showScreen(loginWindowController->addAccountViewController());
    centreAndShow(*loginWindowController);
}

void AppDelegate::showImapReauthenticationWindow(const std::shared_ptr<Account> &account)
{
    const auto loginShown = [this] {
        return loginWindowController && loginWindowController->isWindowLoaded()
            && loginWindowController->window()->isVisible();
    };
    // A login window already on screen wins, so a sign-in under way is not replaced by a request
    // to authorise an account again.
    if (loginShown() || !account)
        return;
    std::shared_ptr<LoginWindowController> login = makeLoginWindowController(*this);
    auto *form = dynamic_cast<AddImapAccountViewController *>(
        ControllerFactory::instantiateViewController(mainStoryboard, QStringLiteral("addImapAccountViewController")));
    // The form has not been handed to a window yet, so it is still this method's to delete, and
    // deleting null does nothing. loginWindowController is assigned only after this test, so a
    // failure leaves the earlier one in place.
    if (!login || !form) {
        delete form;
        return;
    }
    loginWindowController = login;
    // The form takes the place of the window's own screens once the window
    // is on screen, so it resets itself before it is configured.
    centreAndShow(*loginWindowController);
    login->setContentViewController(form);
    form->configureForReauthentication(account, account->mailProviderType());
}

void AppDelegate::openGoogleAuthentication(const std::optional<QString> &url, const std::shared_ptr<Account> &account)
{
    if (url) {
        const QUrl address(*url);
        // An address without a scheme, such as "accounts/login", is relative and would give the
        // browser nothing to open. The account is only required here, not used further.
        if (!address.isValid() || address.isRelative() || !account)
            return;
        // The time is noted only if the browser was really opened. It is what makes
        // browserSignInPending() true, and without it the link that finishes the sign-in would be
        // ignored.
        if (openURLWithBackgroundOption(address))
            m_browserSignInAskedAt = TimeSource::instance().currentDateTime();
        return;
    }
    m_forever.add(UserStore::sharedInstance()
                      .googleOauthLoginUrl()
                      .observeOn(Scheduler::main())
                      .subscribe(
                          [this](const QString &text) {
                              const QUrl address(text);
                              // An unusable address ends quietly with no sign-in marked as
                              // pending; only a failed request reaches the alert below.
                              if (text.isEmpty() || !address.isValid() || address.isRelative())
                                  return;
                              if (openURLWithBackgroundOption(address))
                                  m_browserSignInAskedAt = TimeSource::instance().currentDateTime();
                          },
                          [](const Error &error) {
                              Alert::show(QStringLiteral("Error Authorizing"),
                                  QStringLiteral("Could not get access to google oAuth: ") + error.description(),
                                  QStringLiteral("ok"));
                          }));
}

namespace {

// A fresh web sign-in window above the others, unless one is still shown.
WebViewController *showAuthWindow(std::shared_ptr<BaseWindowController> &field)
{
    // Null is returned both here and when no controller could be made, so callers look at the
    // field itself to tell whether there is a window.
    if (field && field->isWindowLoaded() && field->window()->isVisible())
        return nullptr;
    // Frees an earlier controller whose window is no longer visible, so each sign-in starts with a
    // new page.
    field.reset(ControllerFactory::instantiateWindowController(mainStoryboard, QStringLiteral("authWindowController")));
    if (!field)
        return nullptr;
    QWidget *window = field->window();
    // Stays above the main window while the person signs in.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->resize(480, 640);
    field->showWindow();
    // Null if the content is not a web page controller. The window is on screen by then all the
    // same, which is why the callers set its title apart from the page.
    return dynamic_cast<WebViewController *>(field->contentViewController());
}

} // namespace

void AppDelegate::showMicrosoftAuthenticationWindow(const QString &url, bool addAccount)
{
    // The Salesforce window uses the same field, so either kind blocks the other while shown. The
    // test is repeated here because a null page alone would not stop the code below from retitling
    // a window that is already in use.
    const bool wasShown
        = authWindowController && authWindowController->isWindowLoaded() && authWindowController->window()->isVisible();
    if (wasShown)
        return;
    WebViewController *page = showAuthWindow(authWindowController);
    if (page) {
        // The request and provider types are set before the address, so they are in place by the
        // time the page has something to load.
        page->requestType = addAccount ? AuthRequestType::addAccount : AuthRequestType::reauthorize;
        page->providerType = MailProviderType::outlook;
        page->setUrl(url);
        page->setTitle(QStringLiteral("Reauthorize your Account"));
    }
    if (authWindowController)
        authWindowController->window()->setWindowTitle(
            addAccount ? QStringLiteral("Add Microsoft Account") : QStringLiteral("Reauthorize your Account"));
}

void AppDelegate::showSalesforceAuthenticationWindow(const QString &url)
{
    const bool wasShown
        = authWindowController && authWindowController->isWindowLoaded() && authWindowController->window()->isVisible();
    if (wasShown)
        return;
    WebViewController *page = showAuthWindow(authWindowController);
    const QString title = QStringLiteral("Add your Salesforce account");
    if (page) {
        page->setTitle(title);
        // Goes through QUrl to get a percent-encoded form: a path holding "a b" is passed on as
        // "a%20b".
        page->setUrl(QUrl(url).toString(QUrl::FullyEncoded));
    }
    if (authWindowController)
        authWindowController->window()->setWindowTitle(title);
}

void AppDelegate::promptAuthentication(const std::shared_ptr<Account> &account, const std::optional<QString> &url)
{
    if (!account)
        return;
    // IMAP and iCloud accounts use a form and ignore the url, while Google and Office 365 do
    // nothing without one. For Google that test matters: passing no url on would start the general
    // sign-in instead of the one for this account.
    switch (account->type()) {
    case AccountType::google:
        if (url)
            openGoogleAuthentication(url, account);
        break;
    case AccountType::icloud:
    case AccountType::imap:
        showImapReauthenticationWindow(account);
        break;
    case AccountType::office365:
        if (url)
            showMicrosoftAuthenticationWindow(*url, false);
        break;
    // Listed by name instead of under a default, so a compiler can warn when a new account type is
    // left out of the switch.
    case AccountType::alias:
    case AccountType::unknown:
        break;
    }
}

} // namespace orvanta
