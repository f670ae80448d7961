/*
 * Drives the signed-out part of the app through its real widgets and checks what the user sees
 * against what a local demo service received. The fixture brings up the login window, and its
 * helpers open a screen by clicking, run the event loop for a while and filter the recorded
 * requests. Most tests then fill fields, press a button or key, wait for a visible change and
 * compare texts, screens and request counts. Answers arrive only while events are processed, so
 * busy states are checked straight after the press and results after a wait. The last test needs
 * no window and checks which links reach the desktop.
 */
#include "app/shell/DemoServiceFixture.h"

#include "controls/Button.h"
#include "controls/Spinner.h"
#include "controls/TextField.h"
#include "kit/BaseWindowController.h"
#include "kit/OpenURL.h"
#include "kit/ViewAlpha.h"
#include "signin/AddAccountViewController.h"
#include "signin/AddCustomIMAPAccountViewController.h"
#include "signin/EnterEmailViewController.h"
#include "signin/LoginViewController.h"
#include "signin/LoginWindowController.h"
#include "signin/SignUpViewController.h"
#include "signin/TitleViewController.h"

#include "support/LogCapture.h"
#include "support/ScriptedMachineReachability.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTcpServer>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Inline errors on the login screen begin with this warning sign and space, so the tests compare
// the whole text as this prefix plus the message. Dialog texts and the results of the sign-up
// check come without it.
const QString signInWarning = QStringLiteral("\u26A0\uFE0F ");

} // namespace

// Takes the links the desktop would have opened.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Grows in the order the links arrive. The test clears it before each case, so its size tells
    // whether that one link was handed over.
    QList<QUrl> opened;
    // Has to be invokable because QDesktopServices finds its handler by the method name, given as
    // the string "open", and calls it with the URL.
    Q_INVOKABLE void open(const QUrl &url) { opened << url; }
};

namespace {

// The login window of a signed-out launch, on screen.
class SignInTest : public DemoServiceTest {
protected:
    // The base fixture comes first, since the later steps use what it sets up. The null check
    // stands before the first use of the window, and the closing run lets the title screen settle
    // before a test clicks on it.
    void SetUp() override
    {
        DemoServiceTest::SetUp();
        stores.make();
        delegate.subscribeUserStore();
        delegate.loadUIFromLoginState(false);
        ASSERT_TRUE(delegate.loginWindowController);
        login = delegate.loginWindowController;
        showActive(login->window());
        run(400ms);
    }
    // Clicks through from the title screen, so that screen must be showing. The result is not
    // checked here; a caller that cares compares it with shownScreen().
    LoginViewController *openLogin()
    {
        click(login->titleViewController()->loginButton());
        run(600ms);
        return login->loginViewController();
    }
    // Clearing the flags first matters for signedInLoadEnded(): a value left from earlier would
    // make that wait succeed at once, with the load still under way.
    SignUpViewController *openSignUp()
    {
        // The flags the sign-in's load fetches, so that it can be waited for.
        UserStore::setOnboarding(std::nullopt);
        click(login->titleViewController()->getStartedButton());
        run(600ms);
        return login->signUpViewController();
    }
    // The load that follows a sign-in reads the user back and then fetches
    // its onboarding flags in the background: a test that ended first would
    // send that request to a service already gone.
    bool signedInLoadEnded()
    {
        // Gives false when the wait runs out, so callers put it in an expectation as their last
        // step. It tells something only after openSignUp(), which empties the value.
        return waitFor([] { return UserStore::onboarding().has_value(); });
    }
    // Entries look like "POST /service/v1/me" and keep the order of the service's record, so
    // comparing two indexes tells which call came first.
    QStringList pathsRequested() const
    {
        QStringList paths;
        for (const HttpRequest &request : service.requests())
            paths << request.method + ' ' + request.path;
        return paths;
    }
    // Matches the path exactly and ignores the method: for "/service/v1/me" both the creating POST
    // and a later GET come back. The result is a copy, which a test may filter freely.
    std::vector<HttpRequest> requestsTo(const char *path) const
    {
        std::vector<HttpRequest> found;
        for (const HttpRequest &request : service.requests()) {
            if (request.path == QLatin1String(path))
                found.push_back(request);
        }
        return found;
    }
    // The pointer is tested first because a signed-out launch may have no main window yet; that
    // counts as not shown.
    bool mainWindowShown() const
    {
        return delegate.mainWindowController && delegate.mainWindowController->window()->isVisible();
    }

    ScreenStores stores;
    // Shares ownership, so the first window stays alive after the delegate turns to another one. A
    // test can therefore still ask whether the old window is visible and tell it from the new one.
    std::shared_ptr<LoginWindowController> login;
};

// The window from SetUp has already had time to fade in, so a second load is needed to catch the
// start. The zero alphas are read before any event runs; after that the animation could have moved
// them.
TEST_F(SignInTest, TheTitleScreenComesFirstAndFadesIn)
{
    delegate.loadUIFromLoginState(false); // a fresh window
    login = delegate.loginWindowController;
    TitleViewController *title = login->titleViewController();
    ASSERT_EQ(login->shownScreen(), title);
    // The casts give the braced list a single element type, without which the loop over different
    // widget classes would not compile.
    for (QWidget *view :
        { static_cast<QWidget *>(title->getStartedButton()), static_cast<QWidget *>(title->loginButton()),
            static_cast<QWidget *>(title->orvantaLogo()), static_cast<QWidget *>(title->orvantaIcon()) })
        EXPECT_EQ(kit::alpha(view), 0.0);
    // Longer than the fade takes, so the values below are the final ones and not a point on the
    // way.
    run(500ms);
    EXPECT_EQ(kit::alpha(title->getStartedButton()), 1.0);
    EXPECT_EQ(kit::alpha(title->orvantaIcon()), 1.0);
    EXPECT_FALSE(title->orvantaLogo()->pixmap().isNull());
    showActive(login->window());
    saveScreenshot(login->window(), QStringLiteral("signin-title"));
}

// Leaves an error and a typed address behind, cancels, and comes back. The same screen object is
// reused, so nothing but an explicit reset can empty it.
TEST_F(SignInTest, LoginCancelLoginGivesTheSameEmptiedScreen)
{
    LoginViewController *screen = openLogin();
    ASSERT_EQ(login->shownScreen(), screen);
    type(screen->emailTextField(), QStringLiteral("someone@example.com"));
    click(screen->loginButton());
    EXPECT_EQ(screen->errorLabel()->text(), signInWarning + "Please enter your password.");
    saveScreenshot(login->window(), QStringLiteral("signin-login-error"));
    click(screen->cancelButton());
    EXPECT_EQ(login->shownScreen(), login->titleViewController());
    // Equal pointers show that the screen was kept and not rebuilt, which is what gives the checks
    // after it their meaning.
    EXPECT_EQ(openLogin(), screen);
    EXPECT_TRUE(screen->emailTextField()->text().isEmpty());
    EXPECT_TRUE(screen->errorLabel()->isHidden());
    EXPECT_EQ(screen->logoTopSpace(), 30);
    EXPECT_EQ(kit::alpha(screen->loginButton()), 1.0);
}

TEST_F(SignInTest, LoginChecksItsFieldsBeforeAskingTheService)
{
    LoginViewController *screen = openLogin();
    struct Case {
        QString email;
        QString password;
        QString error; // empty: a request goes out
    };
    // With both fields empty the email is reported, so it is checked before the password. The last
    // case has a single space as email, which is not trimmed and passes as filled in.
    const Case cases[] = {
        { "", "", "Please enter your email." }, { "", "secret-1", "Please enter your email." },
        { "demo@orvanta.invalid", "", "Please enter your password." },
        { " ", "x", "" }, // a space is an address as far as this screen is concerned
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email.toStdString() + " / " + c.password.toStdString());
        screen->emailTextField()->setText(c.email);
        screen->passwordTextField()->setText(c.password);
        // Counted anew for each case, so the expected number is relative: unchanged when the
        // screen itself objects, one more when a request goes out.
        const size_t before = requestsTo("/service/v1/auth/login").size();
        if (c.error.isEmpty()) {
            // Set up before the click so that it is listening when the failure is logged. The wait
            // on it shows that the service has refused, and the wait on the button that the screen
            // is ready again.
            ExpectLog refused(QStringLiteral("orvanta.system"), QStringLiteral("auth/login"));
            click(screen->loginButton());
            ASSERT_TRUE(waitFor([&] { return refused.matched() > 0; }));
            EXPECT_TRUE(waitFor([&] { return screen->loginButton()->isEnabled(); }));
            EXPECT_EQ(requestsTo("/service/v1/auth/login").size(), before + 1);
            EXPECT_TRUE(screen->errorLabel()->text().startsWith(signInWarning));
        } else {
            click(screen->loginButton());
            EXPECT_EQ(screen->errorLabel()->text(), signInWarning + c.error);
            EXPECT_EQ(requestsTo("/service/v1/auth/login").size(), before);
        }
    }
}

TEST_F(SignInTest, FailuresShowTheServiceTextEndTheBusyLookAndKeepTheFields)
{
    LoginViewController *screen = openLogin();
    struct Case {
        const char *name;
        HttpReply reply;
        bool shown; // an inline text at all
    };
    // Each kind of failure must end in an inline text: a described refusal, one without a
    // description, a server error, a body that is not JSON and a connection closed without an
    // answer.
    const Case cases[] = {
        { "400 with description", HttpReply::json(400, QJsonObject { { "description", "Wrong <b>password</b>" } }),
            true },
        { "400 without", HttpReply::json(400, QJsonObject {}), true },
        { "500", HttpReply::json(500, QJsonObject {}), true },
        { "not JSON", HttpReply::raw(502, "<html>bad gateway</html>", "text/html"), true },
        // Closed once the request arrived: sent once, a failure all the same.
        { "dropped", HttpReply::drop(), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is queued before Return is pressed, so it answers the request of this case and
        // not the next one.
        service.expect("POST", "/service/v1/auth/login").reply(c.reply);
        screen->emailTextField()->setText(QStringLiteral("demo@orvanta.invalid"));
        screen->passwordTextField()->setText(QStringLiteral("wrong-password"));
        ExpectLog failure(QStringLiteral("orvanta.system"), QStringLiteral("auth/login"));
        pressKey(screen->passwordTextField(), Key::return_);
        // Read with no wait in between: the busy look has to begin within the key press itself,
        // before an answer can come in.
        EXPECT_FALSE(screen->loginButton()->isEnabled()); // busy
        EXPECT_TRUE(screen->loginButton()->text().isEmpty());
        click(screen->loginButton()); // a second press while busy does nothing
        ASSERT_TRUE(waitFor([&] { return screen->loginButton()->isEnabled(); }));
        EXPECT_EQ(screen->loginButton()->text(), QStringLiteral("Login"));
        EXPECT_FALSE(screen->progressIndicator()->isAnimating());
        EXPECT_EQ(!screen->errorLabel()->isHidden(), c.shown);
        EXPECT_TRUE(screen->errorLabel()->text().startsWith(signInWarning));
        // The typed password must not turn up in the message, whatever the service answered.
        EXPECT_FALSE(screen->errorLabel()->text().contains(QStringLiteral("wrong-password")));
        // The first case sends "<b>password</b>" as its description. Plain text format makes the
        // label show those tags as characters and not as bold type.
        EXPECT_EQ(screen->errorLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(screen->emailTextField()->text(), QStringLiteral("demo@orvanta.invalid"));
        EXPECT_EQ(screen->passwordTextField()->text(), QStringLiteral("wrong-password"));
    }
    // Five cases with one request each. A second request from the click while busy, or a retry
    // after the dropped connection, would push the count above five.
    EXPECT_EQ(requestsTo("/service/v1/auth/login").size(), 5u);
}

// A service nobody answers at: with the machine off the network the screen
// says so; with the network up, it is the server's failure as before.
TEST_F(SignInTest, AServiceOutOfReachReadsAsOfflineOnlyWithoutANetwork)
{
    LoginViewController *screen = openLogin();
    // Listening without naming a port makes the system pick a free one. Closing the server again
    // leaves a port number at which connections are refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    // Set when the login screen is already open, so the address has to be looked up at the time of
    // the request for the clicks below to go there.
    qputenv("ORVANTA_SERVICE_URL", QStringLiteral("http://127.0.0.1:%1/service/").arg(port).toUtf8());
    struct Case {
        const char *name;
        ReachabilityStatus machine;
        QString shown;
    };
    const Case cases[] = {
        { "offline", ReachabilityStatus::notReachable,
            QStringLiteral("No internet! Please check your connection and try again!") },
        { "online", ReachabilityStatus::reachableViaEthernetOrWiFi, QStringLiteral("Server error, please try again.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop, so the scripted network state covers the click and its
        // answer and ends before the next case sets its own.
        ScriptedMachineReachability machine(c.machine);
        screen->emailTextField()->setText(demoEmail);
        screen->passwordTextField()->setText(demoPassword);
        ExpectLog failure(QStringLiteral("orvanta.system"), QStringLiteral("auth/login"));
        click(screen->loginButton());
        ASSERT_TRUE(waitFor([&] { return screen->loginButton()->isEnabled(); }));
        EXPECT_FALSE(screen->errorLabel()->isHidden());
        EXPECT_EQ(screen->errorLabel()->text(), signInWarning + c.shown);
        EXPECT_FALSE(mainWindowShown());
        if (c.machine == ReachabilityStatus::notReachable)
            saveScreenshot(login->window(), QStringLiteral("signin-offline"));
    }
    // Shows that the attempts really went to the closed port: one that reached the demo service
    // would have been counted here.
    EXPECT_EQ(service.requestCount(), 0);
}

TEST_F(SignInTest, TypingTheDemoCredentialsAndReturnOpensTheMainWindow)
{
    LoginViewController *screen = openLogin();
    // The screen must put the focus in the email field by itself, as the test has not clicked
    // there.
    ASSERT_EQ(QApplication::focusWidget(), screen->emailTextField());
    type(screen->emailTextField(), demoEmail);
    pressRawKey(screen->emailTextField(), 23, Qt::Key_Tab, {}); // Tab to the password
    type(screen->passwordTextField(), demoPassword);
    EXPECT_EQ(screen->passwordTextField()->echoMode(), QLineEdit::Password);
    pressKey(screen->passwordTextField(), Key::return_);
    ASSERT_TRUE(waitFor([&] { return mainWindowShown(); }));
    EXPECT_FALSE(login->window()->isVisible());
    const std::vector<HttpRequest> logins = requestsTo("/service/v1/auth/login");
    // Exactly one login request, so Return did not submit twice. A plain login carries no invite
    // code.
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_FALSE(logins.front().json.toObject().contains(QStringLiteral("inviteCode")));
    EXPECT_EQ(logins.front().json.toObject().value("email").toString(), demoEmail);
}

TEST_F(SignInTest, APasswordResetIsAskedOnlyAfterOk)
{
    LoginViewController *screen = openLogin();
    // With no address the screen answers with its inline warning; no dialog is arranged for this
    // click.
    click(screen->forgotPasswordButton());
    EXPECT_EQ(screen->errorLabel()->text(), signInWarning + "Please enter your email");

    screen->emailTextField()->setText(QStringLiteral("<b>demo@orvanta.invalid</b>"));
    // The answer is arranged before the click because the click is what brings the dialog up.
    // After Cancel the short run gives a wrongly sent request time to arrive, so that the empty
    // list means something.
    clickInNextModal(QStringLiteral("Cancel"));
    click(screen->forgotPasswordButton());
    run(100ms);
    EXPECT_TRUE(requestsTo("/service/v1/auth/reset").empty());

    screen->emailTextField()->setText(demoEmail);
    QString sentText;
    clickInNextModal(QStringLiteral("OK"));
    click(screen->forgotPasswordButton());
    // Takes the second dialog, the one confirming the mail, and is set before the wait that lets
    // it appear. Its text is copied out before the box is accepted, and the wait ends once that
    // copy is filled.
    onNextModal([&](QWidget *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            sentText = box->informativeText();
            box->accept();
        }
    });
    ASSERT_TRUE(waitFor([&] { return !sentText.isEmpty(); }));
    EXPECT_EQ(sentText,
        "An email to reset your password has been sent to " + demoEmail + " The link will be valid for 1 hour.");
    // One request in total: the cancelled attempt added none and OK added a single one.
    EXPECT_EQ(requestsTo("/service/v1/auth/reset").size(), 1u);
}

TEST_F(SignInTest, SignUpChecksInTheirOrder)
{
    // One visible character made of three emoji joined by two zero-width joiners: five code
    // points, or eight UTF-16 units in a QString.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    struct Case {
        QString email, confirmation, password;
        std::optional<QString> problem;
    };
    // The first case is wrong in all three ways and reports the email, so that check comes first.
    // Addresses differing in case do not match, but an accented letter written as one code point
    // or two does. Password length counts visible characters: "12345" plus the family makes 6 and
    // is too short, though the string holds 13 units; "123456" plus the family makes 7 and passes.
    const Case cases[] = {
        { "", "other", "123", "Please enter a valid email." },
        { "Ann@x.io", "ann@x.io", "1234567", "Please enter matching emails." },
        { "  ", "  ", "1234567", std::nullopt },
        { QStringLiteral("jose\u0301@x.io"), QStringLiteral("jos\u00E9@x.io"), "1234567", std::nullopt },
        { "a@x.io", "a@x.io", "12345" + family, "Password must be at least 7 characters long." },
        { "a@x.io", "a@x.io", "123456" + family, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email.toStdString() + " | " + c.password.toStdString());
        // The check is static and returns the first problem found, or nullopt when there is none,
        // so no form has to be filled in.
        EXPECT_EQ(SignUpViewController::check(c.email, c.confirmation, c.password), c.problem);
    }
}

TEST_F(SignInTest, SignUpCreatesTheUserThenSignsInAndCancelMidRequestStillDoes)
{
    SignUpViewController *form = openSignUp();
    EXPECT_EQ(form->headerLabel()->text(), QStringLiteral("Create your Orvanta account!"));
    EXPECT_TRUE(form->disclosureCopyTextField()->text().contains("/account-web/legal/tos"));
    saveScreenshot(login->window(), QStringLiteral("signin-signup"));
    type(form->emailTextField(), QStringLiteral("new@orvanta.invalid"));
    form->confirmEmailTextField()->setText(QStringLiteral("new@orvanta.invalid"));
    form->passwordTextField()->setText(QStringLiteral("a-long-password"));
    click(form->signUpButton());
    EXPECT_FALSE(form->signUpButton()->isEnabled());
    EXPECT_TRUE(form->signUpButton()->text().isEmpty());
    // The title screen returns at once, while the creation and the login that follows it carry on
    // without the form.
    click(form->cancelButton()); // leaving, before any answer, does not stop the request
    EXPECT_EQ(login->shownScreen(), login->titleViewController());
    // The new user is signed in and, without a mailbox, gets no main window.
    ASSERT_TRUE(waitFor([&] { return !requestsTo("/service/v1/auth/login").empty(); }));
    ASSERT_TRUE(waitFor([&] { return UserStore::isLoggedIn(); }));
    const QStringList calls = pathsRequested();
    // The user has to exist before the login can succeed, so the creating call must stand earlier
    // in the list.
    EXPECT_LT(calls.indexOf(QStringLiteral("POST /service/v1/me")),
        calls.indexOf(QStringLiteral("POST /service/v1/auth/login")));
    {
        // The service's data is read under its mutex. The inner block releases it before the waits
        // below, during which the service may need that data again.
        std::lock_guard lock(state->mutex);
        EXPECT_TRUE(state->userByEmail(QStringLiteral("new@orvanta.invalid")));
    }
    EXPECT_TRUE(waitFor([&] { return !login->window()->isVisible(); }));
    // It is asked for a first mailbox in a fresh login window.
    ASSERT_TRUE(waitFor([&] {
        // The old window is still held by login, so a different pointer here really means a new
        // window and not a reused address.
        return delegate.loginWindowController != login && delegate.loginWindowController
            && delegate.loginWindowController->window()->isVisible();
    }));
    EXPECT_EQ(delegate.loginWindowController->shownScreen(),
        static_cast<ViewController *>(delegate.loginWindowController->addAccountViewController()));
    EXPECT_FALSE(mainWindowShown());
    for (const HttpRequest &request : requestsTo("/service/v1/auth/login"))
        EXPECT_FALSE(request.json.toObject().contains(QStringLiteral("inviteCode")));
    for (const HttpRequest &request : requestsTo("/service/v1/me"))
        EXPECT_FALSE(request.json.toObject().contains(QStringLiteral("inviteCode")));
    EXPECT_TRUE(signedInLoadEnded());
}

TEST_F(SignInTest, AnInviteCodeGoesWithTheCreationOnly)
{
    SignUpViewController *form = openSignUp();
    // The markup characters show that the code travels in the JSON body unchanged, neither escaped
    // nor stripped.
    form->inviteCode = QStringLiteral("spring-<b>&</b>");
    type(form->emailTextField(), QStringLiteral("invited@orvanta.invalid"));
    form->confirmEmailTextField()->setText(QStringLiteral("invited@orvanta.invalid"));
    form->passwordTextField()->setText(QStringLiteral("a-long-password"));
    click(form->signUpButton());
    ASSERT_TRUE(waitFor([&] { return UserStore::isLoggedIn(); }));
    // Once signed in, the program may already be reading the user back (GET).
    std::vector<HttpRequest> creations = requestsTo("/service/v1/me");
    // Keeps just the creating calls, so a GET that happened to arrive in time cannot upset the
    // count of one.
    std::erase_if(creations, [](const HttpRequest &request) { return request.method != "POST"; });
    ASSERT_EQ(creations.size(), 1u);
    const QJsonObject body = creations.front().json.toObject();
    EXPECT_EQ(body.value(QLatin1String("inviteCode")).toString(), QStringLiteral("spring-<b>&</b>"));
    EXPECT_EQ(body.value(QLatin1String("email")).toString(), QStringLiteral("invited@orvanta.invalid"));
    const std::vector<HttpRequest> logins = requestsTo("/service/v1/auth/login");
    ASSERT_FALSE(logins.empty());
    for (const HttpRequest &request : logins)
        EXPECT_FALSE(request.json.toObject().contains(QStringLiteral("inviteCode")));
    EXPECT_TRUE(signedInLoadEnded());
}

TEST_F(SignInTest, TheEmailStepTakesReturnAsContinue)
{
    BaseWindowController host;
    auto *step = new EnterEmailViewController;
    host.setContentViewController(step);
    showActive(host.window());

    // Empty: an alert, the step stays.
    QString alerted;
    // Set before the key press, since Return on the empty field is what raises the alert.
    onNextModal([&](QWidget *dialog) {
        alerted = qobject_cast<QMessageBox *>(dialog)->informativeText();
        qobject_cast<QMessageBox *>(dialog)->accept();
    });
    step->emailTextField()->setFocus();
    pressKey(step->emailTextField(), Key::return_);
    EXPECT_EQ(alerted, QStringLiteral("Please enter a valid email address"));
    EXPECT_EQ(host.contentViewController(), step);

    // An address but no provider: nothing.
    type(step->emailTextField(), QStringLiteral(" "));
    // A space is enough to pass the check for an empty address, but without a provider the step
    // has no form to go to and stays.
    pressKey(step->emailTextField(), Key::return_);
    run(100ms);
    EXPECT_EQ(host.contentViewController(), step);

    // With the provider: the form gets the address as typed, a single space.
    step->provider = MailProviderType::imap;
    pressKey(step->emailTextField(), Key::return_);
    run(100ms);
    // The cast yields null for any other screen, and the assertion stops the test before the form
    // is used. The address has to fill the general, IMAP and SMTP email fields alike.
    auto *form = dynamic_cast<AddCustomIMAPAccountViewController *>(host.contentViewController());
    ASSERT_TRUE(form);
    for (QLineEdit *field : { form->emailTextField(), form->imapEmailTextField(), form->smtpEmailTextField() })
        EXPECT_EQ(field->text(), QStringLiteral(" "));
    EXPECT_EQ(form->provider(), MailProviderType::imap);

    // Cancel on a new step brings a new chooser.
    auto *again = new EnterEmailViewController;
    host.setContentViewController(again);
    again->cancelButtonPressed();
    run(100ms);
    EXPECT_TRUE(dynamic_cast<AddAccountViewController *>(host.contentViewController()));
}

TEST(OpenURL, HandsTheDesktopOnlyWebAndMailLinks)
{
    UrlRecorder recorder;
    // The schemes that must be refused get a handler too. If one were let through it would show up
    // in the recorder instead of going to the real desktop.
    for (const char *scheme : { "http", "https", "mailto", "file", "javascript", "orvanta-x" })
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    struct Case {
        const char *url;
        bool opened;
    };
    const Case cases[] = {
        { "http://example.com/a", true },
        { "https://example.com/b", true },
        { "mailto:ann@example.com", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "orvanta-x://do/something", false },
        { "", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        recorder.opened.clear();
        // Checks both the reported result and what was actually handed over, so a function that
        // returned false but still opened the link would fail.
        EXPECT_EQ(openURLWithBackgroundOption(QUrl(QString::fromLatin1(c.url))), c.opened);
        EXPECT_EQ(recorder.opened.size(), c.opened ? 1 : 0);
    }
    // URL handlers are global to the process, while the recorder lives only in this test. They are
    // removed before it goes out of scope, so later tests do not meet them.
    for (const char *scheme : { "http", "https", "mailto", "file", "javascript", "orvanta-x" })
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

} // namespace
} // namespace orvanta::test

#include "SignInTest.moc"
