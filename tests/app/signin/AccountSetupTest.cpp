// Connecting a mailbox after sign-in: the provider chooser, the password form
// and the custom IMAP form, driven by clicks and typing in offscreen windows,
// against the local service's demo state through the service double.
#include "app/shell/DemoServiceFixture.h"

#include "controls/Button.h"
#include "controls/Spinner.h"
#include "controls/TableRowView.h"
#include "controls/TextField.h"
#include "kit/KitTableView.h"
#include "kit/PopoverWindowController.h"
#include "signin/AddAccountViewController.h"
#include "signin/AddCustomIMAPAccountViewController.h"
#include "signin/AddImapAccountViewController.h"
#include "signin/AppPasswordViewController.h"
#include "signin/EnterEmailViewController.h"
#include "signin/LoginWindowController.h"

#include "Base/Network/API.h"
#include "User/Account.h"

#include "support/HttpReply.h"
#include "support/LogCapture.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>

#include <mutex>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The forms put this prefix before a message in their error line. The alert shows the same message
// without it, so the two are compared separately.
const QString setupWarning = QStringLiteral("\u26A0\uFE0F ");
// A POST to this path adds a mailbox; a PATCH to the path followed by a mailbox's id renews its
// password.
const QString accountsPath = QStringLiteral("/service/v1/me/accounts");

// What an alert showed, and whether it rendered its texts as typed.
struct AlertSeen {
    QString text;
    QString informativeText;
    bool plainText = true;
};

// Has to be called before the click that raises the alert, because the handler runs while the
// modal dialog is open. The optional is held by reference and must live until then. It stays empty
// if no dialog came or if the dialog was not a message box, so callers can assert that an alert
// was shown.
void answerNextAlert(std::optional<AlertSeen> &seen)
{
    onNextModal([&seen](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box)
            return;
        AlertSeen alert { box->text(), box->informativeText(), true };
        // Each label with text must be set to plain text explicitly. Qt's automatic format counts
        // as a failure too, since it would render a message such as <b>bold</b> as markup. Labels
        // without text are passed over.
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (!label->text().isEmpty() && label->textFormat() != Qt::PlainText)
                alert.plainText = false;
        }
        // The texts are recorded before accept, which ends the dialog and lets the code that
        // raised it go on.
        seen = alert;
        box->accept();
    });
}

// Signed in as the demo user, with the add-account window's hooks recorded
// in place of the shell's.
class AccountSetupTest : public DemoServiceTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the sign-in needs the service it sets up. A failed
        // assertion here keeps the test body from running.
        DemoServiceTest::SetUp();
        stores.make();
        ASSERT_TRUE(signInAndLoad());
    }
    // The prompt is reached through a static function and not through the fixture, so it is closed
    // here and not carried into the next test. The windows are hidden before the base fixture
    // takes down what they work against.
    void TearDown() override
    {
        if (PopoverWindowController *prompt = AppPasswordViewController::popover())
            prompt->closeNow();
        for (LoginWindowController *login : opened) {
            if (login && login->isWindowLoaded())
                login->window()->hide();
        }
        DemoServiceTest::TearDown();
    }

    // The hooks are replaced after the delegate has made the controller and before anything is
    // clicked, so no choice made by a test reaches the shell's own handlers. The pointer returned
    // stays owned by the delegate; callers must not delete it.
    LoginWindowController *openAddAccountWindow()
    {
        delegate.showAddAccountWindow();
        LoginWindowController *login = delegate.loginWindowController.get();
        opened.push_back(login);
        login->loadUIFromLoginStateWithShowCreateTeam
            = [this](bool showCreateTeam) { handedOver.push_back(showCreateTeam); };
        login->showGoogleAuthentication = [this] { ++googleSignIns; };
        login->showMicrosoftAuthenticationWindow = [this](const QString &url) { microsoftSignIns << url; };
        showActive(login->window());
        run(300ms);
        return login;
    }
    // Clicks the row of a chooser where a person would see it.
    void clickRow(AddAccountViewController *chooser, int row)
    {
        KitTableView *table = chooser->tableView();
        table->scrollRowToVisible(row);
        // The row's rectangle is in the table's content coordinates, while the click is in those
        // of the viewport, so the scroll offset is taken off. A row centred at y 520 with the bar
        // at 200 is clicked at y 320. The offset must be read after scrollRowToVisible, which may
        // change it.
        const QPoint at = table->rectOfRow(row).center() - QPoint(0, table->verticalScrollBar()->value());
        click(table->viewport(), at);
        run(400ms);
    }
    template<class T> T *content(LoginWindowController *login)
    {
        // Gives null when the window's content is of another type, and also while the first
        // chooser is up, because that one is not held as the content controller. Callers therefore
        // assert the result before using it.
        return dynamic_cast<T *>(login->contentViewController());
    }
    // Looks the provider up in the chooser's own list, so callers do not depend on the order of
    // rows. The provider must be in that list: otherwise the search ends one past the last row.
    // The app-password prompt is closed so that typing goes to the form. Returns null if the click
    // did not lead to a password form.
    AddImapAccountViewController *openPasswordForm(MailProviderType provider)
    {
        LoginWindowController *login = openAddAccountWindow();
        AddAccountViewController *chooser = login->addAccountViewController();
        const auto row = std::find(chooser->providers.begin(), chooser->providers.end(), provider);
        clickRow(chooser, int(row - chooser->providers.begin()));
        if (PopoverWindowController *prompt = AppPasswordViewController::popover())
            prompt->closeNow();
        return content<AddImapAccountViewController>(login);
    }
    AddCustomIMAPAccountViewController *openCustomForm(const QString &email)
    {
        LoginWindowController *login = openAddAccountWindow();
        // Row 6 is the last of the chooser's seven, the one for custom IMAP, which asks for the
        // address before it shows the form.
        clickRow(login->addAccountViewController(), 6);
        auto *step = content<EnterEmailViewController>(login);
        if (!step)
            return nullptr;
        const bool typeable = email.size() < 100 && std::all_of(email.begin(), email.end(), [](QChar ch) {
            return ch.unicode() >= 0x20 && ch.unicode() < 0x7f;
        });
        if (typeable)
            type(step->emailTextField(), email);
        else
            step->emailTextField()->setPlainText(email);
        click(step->continueButton());
        run(400ms);
        return content<AddCustomIMAPAccountViewController>(login);
    }
    // Matches method and path exactly, so a PATCH to a single mailbox is not counted under the
    // collection's path. The result is a copy of what had arrived by the time of the call; tests
    // take its size before an action and compare afterwards.
    std::vector<HttpRequest> requestsTo(const QString &method, const QString &path) const
    {
        std::vector<HttpRequest> found;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == method.toLatin1() && request.path == path)
                found.push_back(request);
        }
        return found;
    }
    QJsonArray storedAccounts() const
    {
        // The state is shared with the service, so it is read under its mutex, and the array is
        // returned by value for use after the lock is gone. The demo user must exist, as the
        // lookup is not checked.
        std::lock_guard lock(state->mutex);
        return state->userByEmail(demoEmail)->user.value(QLatin1String("accounts")).toArray();
    }
    // Gives the whole user record as JSON text, so that a search for a password covers every field
    // and not just those where one would be expected.
    QByteArray storedUser() const
    {
        std::lock_guard lock(state->mutex);
        return QJsonDocument(state->userByEmail(demoEmail)->user).toJson();
    }
    QJsonObject lastAccountAddedEvent() const
    {
        std::lock_guard lock(state->mutex);
        // Searches from the newest event back, so a test that adds several mailboxes gets the
        // latest one. An empty object means that no such event was recorded, which some tests
        // assert.
        for (qsizetype i = state->analytics.size() - 1; i >= 0; --i) {
            const QJsonObject event = state->analytics.at(i).toObject();
            if (event.value(QLatin1String("name")).toString() == QLatin1String("Account Added"))
                return event;
        }
        return {};
    }
    // The demo user's mailboxes (whose "team" is the user's) as the service
    // holds them, loaded again into the session.
    void setDemoUser(const QJsonArray &accounts)
    {
        {
            // The inner block ends the lock before the refresh. The refresh is answered from this
            // same state, so the mutex must not be held while the test waits for it.
            std::lock_guard lock(state->mutex);
            state->userByEmail(demoEmail)->user.insert(QStringLiteral("accounts"), accounts);
        }
        Outcome<std::shared_ptr<User>> user;
        user.subscribe(UserStore::sharedInstance().refresh());
        ASSERT_TRUE(user.waitForEnd());
        // Confirms that the session has taken over the new list, since the chooser's title and the
        // team offer depend on it. A failed assertion leaves only this helper, not the test that
        // called it.
        ASSERT_EQ(UserStore::sharedInstance().currentUser()->accounts().size(), accounts.size());
    }

    ScreenStores stores;
    // The delegate owns the controllers, and one may be deleted before TearDown. The guarded
    // pointers then read null and are skipped.
    std::vector<QPointer<LoginWindowController>> opened;
    // Gets one entry each time a form finishes and hands over to the shell; the value tells
    // whether creating a team is to be offered. Tests wait for this list to grow as the sign that
    // the request succeeded.
    std::vector<bool> handedOver;
    int googleSignIns = 0;
    QStringList microsoftSignIns;
};

TEST_F(AccountSetupTest, EachRowOfTheChooserLeadsToItsProvider)
{
    struct Case {
        const char *cell;
        MailProviderType provider;
        enum { google, microsoft, passwordForm, emailStep } leadsTo;
        const char *promptTitle; // of the app-password panel
    };
    // The order is that of the rows: the loop uses the row number as index into this table, so a
    // new provider needs its entry at the same position. Office 365 has a row of its own but takes
    // the same Microsoft route as Outlook.
    const Case cases[] = {
        { "gmailCell", MailProviderType::gmail, Case::google, nullptr },
        { "outlookCell", MailProviderType::outlook, Case::microsoft, nullptr },
        { "iCloudCell", MailProviderType::icloud, Case::passwordForm, "Create an App Password for iCloud" },
        { "yahooCell", MailProviderType::yahoo, Case::passwordForm, "Create an App Password for Yahoo" },
        { "office365Cell", MailProviderType::office365, Case::microsoft, nullptr },
        { "fastMailCell", MailProviderType::fastMail, Case::passwordForm, "Create an App Password for Fastmail" },
        { "imapCell", MailProviderType::imap, Case::emailStep, nullptr },
    };
    const QString microsoftPage = API::addAccountUrl() + QStringLiteral("?deviceType=mac&accountType=microsoft");
    for (int row = 0; row < 7; ++row) {
        const Case &c = cases[row];
        SCOPED_TRACE(c.cell);
        LoginWindowController *login = openAddAccountWindow();
        AddAccountViewController *chooser = login->addAccountViewController();
        ASSERT_EQ(login->shownScreen(), chooser);
        KitTableView *table = chooser->tableView();
        ASSERT_EQ(table->numberOfRows(), 7);
        EXPECT_EQ(chooser->providers[std::size_t(row)], c.provider);
        EXPECT_EQ(table->rectOfRow(row).height(), 80);
        table->scrollRowToVisible(row);
        ASSERT_TRUE(table->viewAt(0, row));
        EXPECT_EQ(table->viewAt(0, row)->property("orvanta-cell-identifier").toString(), QString::fromLatin1(c.cell));
        EXPECT_TRUE(dynamic_cast<TableRowView *>(table->rowViewAt(row)));
        // The counters run on over all seven rows, so each pass compares differences. Google is
        // chosen once and Microsoft twice, and a total would not show which row was responsible.
        const int googleBefore = googleSignIns;
        const qsizetype microsoftBefore = microsoftSignIns.size();
        // The guarded pointer turns null if an earlier prompt is deleted meanwhile. Rows that need
        // no app password must leave the popover as it was, while password rows must bring a new
        // one.
        QPointer<PopoverWindowController> promptBefore = AppPasswordViewController::popover();

        clickRow(chooser, row);
        EXPECT_EQ(table->selectedRow(), row);
        EXPECT_EQ(googleSignIns - googleBefore, c.leadsTo == Case::google ? 1 : 0);
        EXPECT_EQ(microsoftSignIns.size() - microsoftBefore, c.leadsTo == Case::microsoft ? 1 : 0);
        if (c.leadsTo == Case::microsoft) {
            EXPECT_EQ(microsoftSignIns.back(), microsoftPage);
        }
        switch (c.leadsTo) {
        case Case::google:
        case Case::microsoft:
            // The chooser stays where it is.
            EXPECT_EQ(login->shownScreen(), chooser);
            // The first chooser is known to the window as its shown screen and not as its content
            // controller. Choosing a password provider reverses this: the shown screen becomes
            // null and the form is the content.
            EXPECT_EQ(login->contentViewController(), nullptr);
            EXPECT_EQ(AppPasswordViewController::popover(), promptBefore.data());
            break;
        case Case::passwordForm: {
            auto *form = content<AddImapAccountViewController>(login);
            ASSERT_TRUE(form);
            EXPECT_EQ(login->shownScreen(), nullptr);
            EXPECT_FALSE(chooser->view()->isVisible());
            EXPECT_EQ(form->provider(), c.provider);
            EXPECT_EQ(form->addAccountButton()->text(),
                QStringLiteral("Add ") + displayName(c.provider) + QStringLiteral(" Account"));
            EXPECT_TRUE(form->addAccountButton()->isEnabled());
            EXPECT_FALSE(form->providerLogo()->pixmap().isNull());
            PopoverWindowController *prompt = AppPasswordViewController::popover();
            ASSERT_TRUE(prompt);
            ASSERT_NE(prompt, promptBefore.data());
            // The static cast relies on this popover being used for the app-password panel alone,
            // as its accessor belongs to that class.
            auto *panel = static_cast<AppPasswordViewController *>(prompt->contentViewController());
            EXPECT_EQ(panel->titleString(), QString::fromLatin1(c.promptTitle));
            EXPECT_EQ(panel->buttonString(), QStringLiteral("Create Password"));
            EXPECT_TRUE(panel->url().startsWith(QStringLiteral("https://")));
            EXPECT_EQ(panel->url(), AddImapAccountViewController::appPasswordHelpUrl(c.provider));
            // Closed at once, so the prompt does not stay over the window opened for the next row.
            prompt->closeNow();
            break;
        }
        case Case::emailStep: {
            auto *step = content<EnterEmailViewController>(login);
            ASSERT_TRUE(step);
            EXPECT_EQ(step->provider, MailProviderType::imap);
            EXPECT_TRUE(step->view()->isVisible());
            break;
        }
        }
    }
}

TEST_F(AccountSetupTest, TheChooserIgnoresTypingAndTitlesItselfByTheUsersMailboxes)
{
    LoginWindowController *login = openAddAccountWindow();
    AddAccountViewController *chooser = login->addAccountViewController();
    // The demo user has mailboxes.
    EXPECT_EQ(chooser->titleLabel()->text(), QStringLiteral("Add an Account"));
    EXPECT_EQ(chooser->descriptionLabel()->text(), QStringLiteral("Please select the provider of your email account"));
    // Letters that begin rows' names jump to none.
    chooser->tableView()->setFocus();
    for (const char *letters : { "o", "i", "y", "f", "g" })
        type(chooser->tableView(), QString::fromLatin1(letters));
    run(300ms);
    // A selected row of -1 means none.
    EXPECT_EQ(chooser->tableView()->selectedRow(), -1);
    EXPECT_EQ(login->shownScreen(), chooser);
    EXPECT_EQ(googleSignIns, 0);
    EXPECT_TRUE(microsoftSignIns.isEmpty());

    // An empty list stands for a user who has not connected a mailbox yet. A new window is opened
    // afterwards, and the texts are read from its chooser.
    setDemoUser({});
    AddAccountViewController *fresh = openAddAccountWindow()->addAccountViewController();
    EXPECT_EQ(fresh->titleLabel()->text(), QStringLiteral("Connect your email"));
    EXPECT_NE(fresh->descriptionLabel()->text(), QStringLiteral("Please select the provider of your email account"));
}

TEST_F(AccountSetupTest, CancelBringsAFreshChooserAndAFreshForm)
{
    LoginWindowController *login = openAddAccountWindow();
    AddAccountViewController *first = login->addAccountViewController();
    // Row 2 is iCloud, and row 3 further down is Yahoo. Using two providers shows that nothing of
    // the first form is left in the second.
    clickRow(first, 2);
    // Held by a guarded pointer because the test asserts that the form is deleted, not just
    // hidden, once Cancel has swapped it out.
    QPointer<AddImapAccountViewController> icloud = content<AddImapAccountViewController>(login);
    ASSERT_TRUE(icloud);
    EXPECT_EQ(icloud->provider(), MailProviderType::icloud);
    AppPasswordViewController::popover()->closeNow();

    click(icloud->cancelButton());
    run(300ms);
    EXPECT_FALSE(icloud); // gone with the swap
    // After Cancel the chooser is the window's content, unlike the first one, so it is found
    // through the content controller. It is deleted in turn when the next provider is chosen.
    QPointer<AddAccountViewController> again = content<AddAccountViewController>(login);
    ASSERT_TRUE(again);
    EXPECT_NE(again.data(), first);
    EXPECT_EQ(again->windowController, nullptr);
    EXPECT_TRUE(again->view()->isVisible());

    clickRow(again, 3);
    auto *yahoo = content<AddImapAccountViewController>(login);
    ASSERT_TRUE(yahoo);
    EXPECT_EQ(yahoo->provider(), MailProviderType::yahoo);
    EXPECT_EQ(yahoo->addAccountButton()->text(), QStringLiteral("Add Yahoo Account"));
    EXPECT_FALSE(again);
    // The form reset itself before it was configured, and appeared.
    EXPECT_TRUE(yahoo->emailTextField()->text().isEmpty());
    EXPECT_EQ(yahoo->logoTopSpace(), AddImapAccountViewController::logoEndSpace);
    EXPECT_TRUE(yahoo->emailTextField()->isVisible());
}

TEST_F(AccountSetupTest, ThePasswordFormSendsTheAddressAndPasswordAsTyped)
{
    struct Case {
        MailProviderType provider;
        QString email;
        QString password;
        const char *type;
        const char *preset; // null: none
    };
    // iCloud has an account type of its own, while Yahoo and Fastmail go as type imap with a
    // preset naming the provider. The values cover markup, outer spaces, characters beyond ASCII,
    // an empty password and 10,000 characters; each must arrive unchanged, with no trimming or
    // escaping. QLineEdit's default limit of 32,767 characters leaves room for the longest.
    const Case cases[] = {
        { MailProviderType::icloud, QStringLiteral("ann@icloud.com"), QStringLiteral("abcd-efgh-ijkl-mnop"), "icloud",
            nullptr },
        { MailProviderType::yahoo, QStringLiteral("<b>eve</b>@yahoo.com"), QStringLiteral("<i>"), "imap", "yahoo" },
        { MailProviderType::yahoo, QStringLiteral("  bob\u00E9@yahoo.com "), QStringLiteral(" p\u00E4ss \U0001F600"),
            "imap", "yahoo" },
        { MailProviderType::fastMail, QStringLiteral("cat@fastmail.com"), QString(), "imap", "fastmail" },
        { MailProviderType::fastMail, QStringLiteral("long@fastmail.com") + QString(10000, u'x'), QString(10000, u'p'),
            "imap", "fastmail" },
    };
    // Counts the mailboxes added so far. The tracked events pile up over the cases, so after the
    // third case three of them are expected.
    int added = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email.left(40).toStdString());
        AddImapAccountViewController *form = openPasswordForm(c.provider);
        ASSERT_TRUE(form);
        // Typed where the keyboard has the keys, else pasted.
        const auto enter = [](QLineEdit *field, const QString &text) {
            field->setFocus();
            const bool typeable = text.size() < 100 && std::all_of(text.begin(), text.end(), [](QChar ch) {
                return ch.unicode() >= 0x20 && ch.unicode() < 0x7f;
            });
            if (typeable)
                type(field, text);
            else
                field->setText(text);
        };
        enter(form->emailTextField(), c.email);
        enter(form->passwordTextField(), c.password);
        // Both counts are taken before Return is pressed. Afterwards exactly one more POST is
        // allowed, however many requests the earlier cases made.
        const std::size_t posted = requestsTo("POST", accountsPath).size();
        const std::size_t handed = handedOver.size();
        // Return in the password field is Add; a second press while busy
        // sends nothing more.
        pressKey(form->passwordTextField(), Key::return_);
        // Checked before the event loop is run again by waitFor, so the form has to become busy
        // while it handles the key press and not only when the reply arrives.
        EXPECT_FALSE(form->addAccountButton()->isEnabled());
        EXPECT_TRUE(form->progressIndicator()->isAnimating());
        // The handler is called directly because the button is disabled and would swallow a click.
        // This tests the form's own guard against a second submission.
        form->addAccountButtonPressed();
        ASSERT_TRUE(waitFor([&] { return handedOver.size() > handed; }));
        const std::vector<HttpRequest> posts = requestsTo("POST", accountsPath);
        ASSERT_EQ(posts.size(), posted + 1);
        const QJsonObject body = posts.back().json.toObject();
        EXPECT_EQ(body.value(QLatin1String("email")).toString(), c.email);
        EXPECT_EQ(body.value(QLatin1String("password")).toString(), c.password);
        EXPECT_EQ(body.value(QLatin1String("type")).toString(), QString::fromLatin1(c.type));
        // A missing key reads as an empty string, which equals the QString() expected for iCloud,
        // so the same line covers requests with and without a preset.
        EXPECT_EQ(body.value(QLatin1String("preset")).toString(), c.preset ? QString::fromLatin1(c.preset) : QString());
        // Server settings are sent by the custom form only. Here the service is told the type and
        // preset and nothing about hosts.
        EXPECT_FALSE(body.contains(QLatin1String("imap")));
        EXPECT_FALSE(body.contains(QLatin1String("smtp")));
        // The demo user had two mailboxes: no team is offered.
        EXPECT_FALSE(handedOver.back());
        ++added;
        // The event may be recorded after the handover, so it is waited for before its properties
        // are read.
        ASSERT_TRUE(waitFor([&] { return trackedNames().count(QStringLiteral("Account Added")) == added; }));
        EXPECT_EQ(lastAccountAddedEvent().value(QLatin1String("properties")).toObject(),
            (QJsonObject { { QStringLiteral("type"), rawValue(c.provider) } }));
        const QJsonObject stored = storedAccounts().last().toObject();
        EXPECT_EQ(stored.value(QLatin1String("email")).toString(), c.email);
        EXPECT_FALSE(stored.contains(QLatin1String("password")));
        // Every byte array contains the empty one, so the case with an empty password would fail
        // this check without meaning anything.
        if (!c.password.isEmpty()) {
            EXPECT_FALSE(storedUser().contains(c.password.toUtf8()));
        }
        // Busy until the shell replaces the window.
        EXPECT_FALSE(form->addAccountButton()->isEnabled());
    }
}

TEST_F(AccountSetupTest, ReauthenticationRenewsOnlyThePassword)
{
    std::shared_ptr<Account> imap;
    for (const std::shared_ptr<Account> &account : UserStore::sharedInstance().currentUser()->accounts()) {
        if (account->type() == AccountType::imap)
            imap = account;
    }
    // The demo data must hold a plain IMAP mailbox. If it had several, the loop above would leave
    // the last of them.
    ASSERT_TRUE(imap);
    QPointer<PopoverWindowController> promptBefore = AppPasswordViewController::popover();
    delegate.promptAuthentication(imap, std::nullopt);
    LoginWindowController *login = delegate.loginWindowController.get();
    opened.push_back(login);
    // The delegate opens this window itself, without openAddAccountWindow, so the handover hook
    // has to be set here and the window registered for TearDown.
    login->loadUIFromLoginStateWithShowCreateTeam
        = [this](bool showCreateTeam) { handedOver.push_back(showCreateTeam); };
    run(300ms);
    auto *form = content<AddImapAccountViewController>(login);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->view()->isVisible());
    EXPECT_EQ(form->addAccountButton()->text(), QStringLiteral("Reauthenticate IMAP Account"));
    EXPECT_EQ(form->emailTextField()->text(), imap->email());
    EXPECT_TRUE(form->emailTextField()->isReadOnly());
    EXPECT_EQ(form->logoName(), QStringLiteral("OrvantaLogotype"));
    // No app-password panel for a plain IMAP mailbox.
    EXPECT_EQ(AppPasswordViewController::popover(), promptBefore.data());

    // Typing into the read-only field shows that the address cannot be changed by the keyboard,
    // beyond the flag being set.
    type(form->emailTextField(), QStringLiteral("other@example.com"));
    EXPECT_EQ(form->emailTextField()->text(), imap->email());
    form->passwordTextField()->setFocus();
    type(form->passwordTextField(), QStringLiteral("renewed <b>pass</b>"));
    click(form->addAccountButton());
    ASSERT_TRUE(waitFor([&] { return !handedOver.empty(); }));
    EXPECT_EQ(handedOver, std::vector<bool> { false });
    // The id is encoded as a single path segment, so a character such as a slash in it cannot
    // alter the path. The expected path is built by the same function the application offers.
    const std::vector<HttpRequest> patches
        = requestsTo("PATCH", accountsPath + QLatin1Char('/') + API::pathSegment(imap->id()));
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches.front().json.toObject().value(QLatin1String("password")).toString(),
        QStringLiteral("renewed <b>pass</b>"));
    // The address goes along with the new password even though the form does not let the user edit
    // it.
    EXPECT_EQ(patches.front().json.toObject().value(QLatin1String("email")).toString(), imap->email());
    EXPECT_TRUE(requestsTo("POST", accountsPath).empty());
    // The shared account carries the password no further, and the service
    // keeps none.
    EXPECT_EQ(imap->password(), std::nullopt);
    EXPECT_FALSE(storedUser().contains("renewed"));
    // Renewing a password is not adding a mailbox: neither a POST nor an added event may result.
    EXPECT_TRUE(lastAccountAddedEvent().isEmpty());
}

TEST_F(AccountSetupTest, AFailedReauthenticationIsShownAndLeavesTheAccountAsItWas)
{
    std::shared_ptr<Account> imap;
    for (const std::shared_ptr<Account> &account : UserStore::sharedInstance().currentUser()->accounts()) {
        if (account->type() == AccountType::imap)
            imap = account;
    }
    ASSERT_TRUE(imap);
    const QString path = accountsPath + QLatin1Char('/') + API::pathSegment(imap->id());
    // Set before the form is opened, this answer applies to the PATCH of this one mailbox; the
    // sign-in and loading have already been served.
    service.allow("PATCH", path).reply(400, R"({"description": "The password was refused."})");
    // Snapshots of the account object, the service's record and the number of mailboxes, compared
    // once the request has failed.
    const QJsonObject before = imap->json();
    const QByteArray storedBefore = storedUser();
    const qsizetype accounts = UserStore::sharedInstance().currentUser()->accounts().size();

    delegate.promptAuthentication(imap, std::nullopt);
    LoginWindowController *login = delegate.loginWindowController.get();
    opened.push_back(login);
    login->loadUIFromLoginStateWithShowCreateTeam
        = [this](bool showCreateTeam) { handedOver.push_back(showCreateTeam); };
    run(300ms);
    auto *form = content<AddImapAccountViewController>(login);
    ASSERT_TRUE(form);
    form->passwordTextField()->setFocus();
    type(form->passwordTextField(), QStringLiteral("refused-pass"));
    // The library logs the failure, without the password.
    const ExpectLog apiError(QString(), QStringLiteral("API Error"));
    const ExpectLog updating(QString(), QStringLiteral("Error updating account"));
    // Capturing begins before the click, so the log lines written for the failed request are among
    // those searched for the password at the end.
    LogCapture logs;
    std::optional<AlertSeen> alert;
    answerNextAlert(alert);
    click(form->addAccountButton());
    // The button being enabled again marks the end of a failed attempt. By then the alert has been
    // answered, because it is modal and the form goes on only after it.
    ASSERT_TRUE(waitFor([&] { return form->addAccountButton()->isEnabled(); }));

    // The failure, alerted and then in the form's line; the window stays.
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text, QStringLiteral("Oops! We couldn't add this account."));
    EXPECT_EQ(alert->informativeText, QStringLiteral("The password was refused."));
    EXPECT_EQ(form->errorLabel()->text(), setupWarning + QStringLiteral("The password was refused."));
    EXPECT_TRUE(form->errorLabel()->isVisible());
    // After a failure the caption is the general one, even though it read Reauthenticate IMAP
    // Account when the form opened.
    EXPECT_EQ(form->addAccountButton()->text(), QStringLiteral("Add Account"));
    EXPECT_FALSE(form->progressIndicator()->isAnimating());
    // The password stays in the field so that the user can correct it and try again.
    EXPECT_EQ(form->passwordTextField()->text(), QStringLiteral("refused-pass"));
    EXPECT_TRUE(handedOver.empty());
    EXPECT_TRUE(login->window()->isVisible());
    ASSERT_EQ(requestsTo("PATCH", path).size(), 1u);
    EXPECT_EQ(requestsTo("PATCH", path).front().json.toObject().value(QLatin1String("password")).toString(),
        QStringLiteral("refused-pass"));

    // The account as it was: no password kept, still the user's, the
    // service's record untouched; the password in no log line.
    EXPECT_EQ(imap->password(), std::nullopt);
    EXPECT_EQ(imap->json(), before);
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->accounts().size(), accounts);
    // Compares pointers, not contents: the session must still hold the very same account object,
    // not a copy made for the failed update.
    EXPECT_EQ(user->accountForId(imap->id()), imap);
    EXPECT_EQ(storedUser(), storedBefore);
    EXPECT_FALSE(logs.anyContains(QStringLiteral("refused-pass")));
}

TEST_F(AccountSetupTest, AFailedRequestIsAlertedThenShownInlineWithTheFieldsKept)
{
    // The handler may run on another thread than the test, so the reply is read and replaced under
    // this mutex. The handler is registered once and answers with whatever reply the current case
    // has stored.
    std::mutex mutex;
    HttpReply next;
    service.allow("POST", accountsPath).handle([&](const HttpRequest &) {
        std::lock_guard lock(mutex);
        return next;
    });
    struct Case {
        const char *name;
        HttpReply reply;
        std::optional<QString> message; // none: no alert and no line
    };
    // A reason in the description field of a refusal is shown word for word. A 400 without one
    // gives the general text about an invalid request. A 500, a body that is not JSON, JSON of the
    // wrong shape and a dropped connection all give the server error, the middle two even with
    // status 200.
    const Case cases[] = {
        { "a refusal with its reason",
            HttpReply::jsonText(400, R"({"description": "This account is already connected."})"),
            QStringLiteral("This account is already connected.") },
        { "markup in the reason", HttpReply::jsonText(400, R"({"description": "<b>bold</b> &amp; <i>x</i>"})"),
            QStringLiteral("<b>bold</b> &amp; <i>x</i>") },
        { "a refusal without a reason", HttpReply::jsonText(400, R"({"error": "no"})"),
            QStringLiteral("Invalid request, please try again.") },
        { "a server failure", HttpReply::jsonText(500, R"({"error": "down"})"),
            QStringLiteral("Server error, please try again.") },
        { "not JSON", HttpReply::raw(200, "<html>not json", "text/html"),
            QStringLiteral("Server error, please try again.") },
        { "no account object", HttpReply::jsonText(200, "[1, 2]"), QStringLiteral("Server error, please try again.") },
        { "dropped", HttpReply::drop(), QStringLiteral("Server error, please try again.") },
    };
    // One form serves all the cases, so each failure must also leave it ready for the next
    // attempt.
    AddImapAccountViewController *form = openPasswordForm(MailProviderType::icloud);
    ASSERT_TRUE(form);
    // Each failure is logged by the library, without the password.
    ExpectLog logged(QString(), QStringLiteral("API Error"));
    const QString email = QStringLiteral("<b>dan</b>@icloud.com");
    form->emailTextField()->setText(email);
    form->passwordTextField()->setText(QStringLiteral("secret-app-password"));
    LogCapture logs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex);
            next = c.reply;
        }
        // A new optional for each case, so an alert from an earlier failure cannot satisfy the
        // assertion below.
        std::optional<AlertSeen> alert;
        if (c.message)
            answerNextAlert(alert);
        click(form->addAccountButton());
        ASSERT_TRUE(waitFor([&] { return form->addAccountButton()->isEnabled(); }));
        if (c.message) {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->text, QStringLiteral("Oops! We couldn't add this account."));
            EXPECT_EQ(alert->informativeText, *c.message);
            EXPECT_TRUE(alert->plainText);
            EXPECT_TRUE(form->errorLabel()->isVisible());
            EXPECT_EQ(form->errorLabel()->text(), setupWarning + *c.message);
            // Checked for the line as well as for the alert, since the case with markup would look
            // the same in text() whichever way it was rendered.
            EXPECT_EQ(form->errorLabel()->textFormat(), Qt::PlainText);
        }
        EXPECT_EQ(form->addAccountButton()->text(), QStringLiteral("Add Account"));
        EXPECT_FALSE(form->progressIndicator()->isAnimating());
        EXPECT_EQ(form->emailTextField()->text(), email);
        EXPECT_EQ(form->passwordTextField()->text(), QStringLiteral("secret-app-password"));
        EXPECT_TRUE(handedOver.empty());
    }
    EXPECT_FALSE(logs.anyContains(QStringLiteral("secret-app-password")));

    // An empty address: the line only, nothing sent, never busy.
    const std::size_t posted = requestsTo("POST", accountsPath).size();
    form->emailTextField()->clear();
    click(form->addAccountButton());
    // Leaves time for a request that should not be sent to show up in the count.
    run(100ms);
    EXPECT_EQ(form->errorLabel()->text(), setupWarning + QStringLiteral("Please enter a valid email."));
    EXPECT_TRUE(form->addAccountButton()->isEnabled());
    EXPECT_EQ(requestsTo("POST", accountsPath).size(), posted);
}

TEST_F(AccountSetupTest, ATeamIsOfferedOnlyToAUserWithExactlyOneMailboxAndNoTeam)
{
    // The demo's mailboxes, out of the team they are in; its alias is no mailbox.
    QJsonArray demoAccounts;
    for (const QJsonValue &account : storedAccounts()) {
        QJsonObject mailbox = account.toObject();
        // Without its team a mailbox can serve for the cases that must not depend on one; the team
        // is put back by hand for the last case only.
        mailbox.remove(QStringLiteral("team"));
        if (mailbox.value(QStringLiteral("type")).toString() != QStringLiteral("alias"))
            demoAccounts.append(mailbox);
    }
    // The cases below use the first mailbox alone and both together, so they need exactly two.
    ASSERT_EQ(demoAccounts.size(), 2);
    QJsonObject inTeam = demoAccounts.at(0).toObject();
    inTeam.insert(QStringLiteral("team"), QStringLiteral("team-1"));
    struct Case {
        const char *name;
        QJsonArray accounts;
        bool showCreateTeam;
    };
    // With no mailbox before, the user has 0 + 1 = 1 afterwards and a team is offered. Starting
    // from one gives 1 + 1 = 2, and from two gives three, so neither brings the offer.
    const Case cases[] = {
        // The mailbox added counts: the user then has one more.
        { "the first mailbox", {}, true },
        { "a second mailbox", { demoAccounts.at(0) }, false },
        { "a third mailbox", demoAccounts, false },
        { "a second mailbox beside one in a team", { inTeam }, false },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The helper's assertions end only the helper, so a fatal failure in it has to be passed
        // on here. Otherwise the case would go on with the previous mailboxes.
        ASSERT_NO_FATAL_FAILURE(setDemoUser(c.accounts));
        AddImapAccountViewController *form = openPasswordForm(MailProviderType::icloud);
        ASSERT_TRUE(form);
        form->emailTextField()->setText(QStringLiteral("team%1@icloud.com").arg(++n));
        const std::size_t handed = handedOver.size();
        click(form->addAccountButton());
        ASSERT_TRUE(waitFor([&] { return handedOver.size() > handed; }));
        EXPECT_EQ(handedOver.back(), c.showCreateTeam);
        const int events = n;
        ASSERT_TRUE(waitFor([&] { return trackedNames().count(QStringLiteral("Account Added")) == events; }));
    }
}

// The custom form over a providers file of the test's own.
class CustomFormTest : public AccountSetupTest {
protected:
    void SetUp() override
    {
        AccountSetupTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        providers = folder.filePath(QStringLiteral("providers.json"));
        // The entries differ on purpose. The first lists STARTTLS ahead of TLS, so taking the
        // first server would be wrong; the second matches by wildcard and has no TLS at all; the
        // third lacks a host and any SMTP. The default entry builds its hosts by putting the
        // address's domain in place of {domain}.
        writeProviders(R"({"providers": [
          {"identifier": "tls", "domains": ["tls.example"],
           "imap": [{"host": "imap-starttls.tls.example", "port": 143, "security": "starttls"},
                    {"host": "imap.tls.example", "port": 993, "security": "tls"}],
           "smtp": [{"host": "smtp-starttls.tls.example", "port": 587, "security": "starttls"},
                    {"host": "smtp.tls.example", "port": 465, "security": "tls"}],
           "folders": {"sent": "Sent Items", "spam": "Junk E-mail", "trash": "Deleted Items"}},
          {"identifier": "starttls", "domains": ["*.starttls.example"],
           "imap": [{"host": "imap.starttls.example", "port": 143, "security": "starttls"}],
           "smtp": [{"host": "smtp.starttls.example", "port": 587, "security": "starttls"}]},
          {"identifier": "nohost", "domains": ["nohost.example"],
           "imap": [{"port": 993, "security": "tls"}]},
          {"identifier": "default",
           "imap": [{"host": "imap.{domain}", "port": 993, "security": "tls"}],
           "smtp": [{"host": "smtp.{domain}", "port": 465, "security": "tls"}]}
        ]})");
        AddCustomIMAPAccountViewController::providersFile = providers;
    }
    void TearDown() override
    {
        // The path is a static member and outlives the fixture, so it is put back before the
        // temporary folder is deleted. Without this, later tests would look for presets in a file
        // that is gone.
        AddCustomIMAPAccountViewController::providersFile = QStringLiteral("providers.json");
        AccountSetupTest::TearDown();
    }
    void writeProviders(const char *text)
    {
        QFile file(providers);
        // Truncating lets a test replace the database halfway through; the remains of a longer
        // text would otherwise follow the new one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // A form filled in completely and correctly.
    void fillIn(AddCustomIMAPAccountViewController *form)
    {
        // The three passwords differ, so a value sent in the wrong record or left in the stored
        // user can be traced to its field. The address, both user names and the security boxes are
        // not touched: they stay as the form was opened, or as the test sets them.
        form->passwordTextField()->setText(QStringLiteral("account-secret"));
        form->imapHostTextField()->setText(QStringLiteral("imap.mail.example"));
        form->imapPortTextField()->setText(QStringLiteral("993"));
        form->imapPasswordTextField()->setText(QStringLiteral("imap-secret"));
        form->smtpHostTextField()->setText(QStringLiteral("smtp.mail.example"));
        form->smtpPortTextField()->setText(QStringLiteral("465"));
        form->smtpPasswordTextField()->setText(QStringLiteral("smtp-secret"));
    }

    QTemporaryDir folder;
    QString providers;
};

TEST_F(CustomFormTest, TheAddressPicksAPresetFromTheProviderDatabase)
{
    // Empty strings mean that the field must be empty. The last member is the folder for sent
    // mail, with nullopt where the matching entry names none.
    struct Case {
        const char *email;
        const char *imapHost;
        const char *imapPort;
        const char *smtpHost;
        const char *smtpPort;
        bool smtpSsl;
        std::optional<QString> sent;
    };
    const Case cases[] = {
        // The first TLS entry of each; the SMTP boxes as they were.
        { "ann@tls.example", "imap.tls.example", "993", "smtp.tls.example", "465", true, QStringLiteral("Sent Items") },
        // STARTTLS-only IMAP is not used; STARTTLS-only SMTP flips the boxes.
        { "ann@mail.starttls.example", "", "", "smtp.starttls.example", "587", false, std::nullopt },
        { "ann@nohost.example", "", "993", "", "", true, std::nullopt },
        { "ann@mailhost.invalid", "imap.mailhost.invalid", "993", "smtp.mailhost.invalid", "465", true, std::nullopt },
        { "ANN@MailHost.Invalid", "imap.mailhost.invalid", "993", "smtp.mailhost.invalid", "465", true, std::nullopt },
        { "no address", "", "993", "", "465", true, std::nullopt },
        { "ann@a/b", "", "993", "", "465", true, std::nullopt },
        { "ann@b\u00FCcher.example", "imap.xn--bcher-kva.example", "993", "smtp.xn--bcher-kva.example", "465", true,
            std::nullopt },
        { "a@b@tls.example", "imap.tls.example", "993", "smtp.tls.example", "465", true, QStringLiteral("Sent Items") },
    };
    // A domain too long for a host name gets the default ports, no hosts.
    const std::string longDomain = "ann@" + std::string(300, 'd') + ".example";
    // The table is copied into a vector because the last address is built at run time. The case
    // keeps just a pointer into longDomain, so that string must stay alive until the loop is done.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({ longDomain.c_str(), "", "993", "", "465", true, std::nullopt });
    for (const Case &c : all) {
        SCOPED_TRACE(std::string(c.email).substr(0, 60));
        AddCustomIMAPAccountViewController *form = openCustomForm(QString::fromUtf8(c.email));
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->view()->isVisible());
        // The address fills the user names for IMAP and SMTP too, exactly as entered, even where
        // it is not a valid address.
        for (QLineEdit *field : { form->emailTextField(), form->imapEmailTextField(), form->smtpEmailTextField() })
            EXPECT_EQ(field->text(), QString::fromUtf8(c.email));
        EXPECT_EQ(form->imapHostTextField()->text(), QString::fromLatin1(c.imapHost));
        EXPECT_EQ(form->imapPortTextField()->text(), QString::fromLatin1(c.imapPort));
        EXPECT_EQ(form->smtpHostTextField()->text(), QString::fromLatin1(c.smtpHost));
        EXPECT_EQ(form->smtpPortTextField()->text(), QString::fromLatin1(c.smtpPort));
        EXPECT_EQ(form->smtpSslCheckbox()->checkState() == Qt::Checked, c.smtpSsl);
        EXPECT_EQ(form->smtpStartTlsCheckbox()->checkState() == Qt::Checked, !c.smtpSsl);
        EXPECT_EQ(form->sentFolder(), c.sent);
        // IMAP is offered over TLS only: the box is checked and cannot be changed, which is why a
        // server with STARTTLS alone is not filled in.
        EXPECT_EQ(form->imapSslCheckbox()->checkState(), Qt::Checked);
        EXPECT_FALSE(form->imapSslCheckbox()->isEnabled());
        EXPECT_EQ(form->imapInsecureCheckbox()->checkState(), Qt::Unchecked);
        EXPECT_EQ(form->smtpInsecureCheckbox()->checkState(), Qt::Unchecked);
    }

    // Without a file fit to read: no presets, one line in the log.
    writeProviders(R"({"providers": [ {"identifier": "default", "imap": "imap.{domain}"} ]})");
    LogCapture logs;
    ExpectLog noPresets(QString(), QStringLiteral("No account presets"));
    // This address had a preset in the loop above. Finding the fields empty shows that the
    // replaced file is read for a newly opened form and that no earlier presets are kept.
    AddCustomIMAPAccountViewController *form = openCustomForm(QStringLiteral("ann@tls.example"));
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->imapHostTextField()->text().isEmpty());
    EXPECT_TRUE(form->smtpPortTextField()->text().isEmpty());
    int lines = 0;
    // Counts the records that name the file's path, so an unreadable database is reported once and
    // can be located from the log.
    for (const LogRecord &record : logs.records())
        lines += record.message.contains(providers) ? 1 : 0;
    EXPECT_EQ(lines, 1);
}

TEST_F(CustomFormTest, TheSmtpSecurityBoxesStayOpposite)
{
    AddCustomIMAPAccountViewController *form = openCustomForm(QStringLiteral("ann@mailhost.invalid"));
    ASSERT_TRUE(form);
    QCheckBox *ssl = form->smtpSslCheckbox();
    QCheckBox *startTls = form->smtpStartTlsCheckbox();
    struct Step {
        QCheckBox *clicked;
        bool sslAfter;
    };
    // The form starts with SSL checked. Clicking either box flips both, also when the click
    // unchecks one: a second click on STARTTLS turns it off and SSL on again. There is thus no
    // state with both or neither. The fifth step leaves STARTTLS checked, which the last line of
    // the test relies on.
    const Step steps[]
        = { { startTls, false }, { startTls, true }, { ssl, false }, { ssl, true }, { startTls, false } };
    for (const Step &step : steps) {
        click(step.clicked);
        EXPECT_EQ(ssl->checkState() == Qt::Checked, step.sslAfter);
        EXPECT_EQ(startTls->checkState() == Qt::Checked, !step.sslAfter);
    }
    // The IMAP boxes are not coupled.
    click(form->imapInsecureCheckbox());
    EXPECT_EQ(form->imapInsecureCheckbox()->checkState(), Qt::Checked);
    EXPECT_EQ(startTls->checkState(), Qt::Checked);
}

TEST_F(CustomFormTest, IncompleteSettingsAreRefusedBeforeAnyRequest)
{
    AddCustomIMAPAccountViewController *form = openCustomForm(QStringLiteral("ann@mailhost.invalid"));
    ASSERT_TRUE(form);
    const QString configuration = QStringLiteral("Please fill out IMAP configuration");
    struct Case {
        const char *name;
        // A std::function can hold a pointer to a member function and call it on the form passed
        // in, so each case names the field it spoils by its accessor.
        std::function<QLineEdit *(AddCustomIMAPAccountViewController *)> field;
        QString value;
        QString message;
    };
    // A port must be plain ASCII digits with a value from 1 to 65535. The Arabic-Indic digits read
    // 993 and are refused all the same. 0000465 is refused for its length though its value would
    // fit, while the next test shows that 0587 with one leading zero is accepted.
    const Case cases[] = {
        { "no e-mail", &AddCustomIMAPAccountViewController::emailTextField, {},
            QStringLiteral("Please enter a valid email.") },
        { "no IMAP host", &AddCustomIMAPAccountViewController::imapHostTextField, {}, configuration },
        { "no IMAP user", &AddCustomIMAPAccountViewController::imapEmailTextField, {}, configuration },
        { "no IMAP password", &AddCustomIMAPAccountViewController::imapPasswordTextField, {}, configuration },
        { "no SMTP host", &AddCustomIMAPAccountViewController::smtpHostTextField, {}, configuration },
        { "no SMTP user", &AddCustomIMAPAccountViewController::smtpEmailTextField, {}, configuration },
        { "no SMTP password", &AddCustomIMAPAccountViewController::smtpPasswordTextField, {}, configuration },
        { "no IMAP port", &AddCustomIMAPAccountViewController::imapPortTextField, {},
            QStringLiteral("Please enter a valid IMAP port") },
        { "IMAP port 0", &AddCustomIMAPAccountViewController::imapPortTextField, QStringLiteral("0"),
            QStringLiteral("Please enter a valid IMAP port") },
        { "IMAP port 65536", &AddCustomIMAPAccountViewController::imapPortTextField, QStringLiteral("65536"),
            QStringLiteral("Please enter a valid IMAP port") },
        { "IMAP port with a sign", &AddCustomIMAPAccountViewController::imapPortTextField, QStringLiteral("+993"),
            QStringLiteral("Please enter a valid IMAP port") },
        { "IMAP port with spaces", &AddCustomIMAPAccountViewController::imapPortTextField, QStringLiteral(" 993"),
            QStringLiteral("Please enter a valid IMAP port") },
        { "IMAP port in other digits", &AddCustomIMAPAccountViewController::imapPortTextField,
            QStringLiteral("\u0669\u0669\u0663"), QStringLiteral("Please enter a valid IMAP port") },
        { "SMTP port of letters", &AddCustomIMAPAccountViewController::smtpPortTextField, QStringLiteral("smtp"),
            QStringLiteral("Please enter a valid SMTP port") },
        { "SMTP port too long", &AddCustomIMAPAccountViewController::smtpPortTextField, QStringLiteral("0000465"),
            QStringLiteral("Please enter a valid SMTP port") },
    };
    const std::size_t posted = requestsTo("POST", accountsPath).size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every pass restores all the fields first and then spoils a single one, so the message
        // can come only from that field. The address and user names are set separately because
        // fillIn leaves them alone.
        fillIn(form);
        form->emailTextField()->setText(QStringLiteral("ann@mailhost.invalid"));
        form->imapEmailTextField()->setText(QStringLiteral("ann"));
        form->smtpEmailTextField()->setText(QStringLiteral("ann"));
        c.field(form)->setText(c.value);
        click(form->addAccountButton());
        // Gives a request sent by mistake time to reach the service before the count after the
        // loop is compared.
        run(100ms);
        EXPECT_EQ(form->errorLabel()->text(), setupWarning + c.message);
        EXPECT_TRUE(form->errorLabel()->isVisible());
        // A refusal by validation must not leave the form busy, or the next pass could not click
        // the button.
        EXPECT_TRUE(form->addAccountButton()->isEnabled());
        EXPECT_EQ(form->addAccountButton()->text(), QStringLiteral("Add Account"));
        EXPECT_FALSE(form->progressIndicator()->isAnimating());
    }
    EXPECT_EQ(requestsTo("POST", accountsPath).size(), posted);
}

TEST_F(CustomFormTest, BothRecordsGoAsTypedAndTheServiceKeepsNoPassword)
{
    // The address selects the preset with folder names of its own. The hosts it fills in are
    // overwritten by fillIn, but the folders have no field and must survive until the request.
    AddCustomIMAPAccountViewController *form = openCustomForm(QStringLiteral("ann@tls.example"));
    ASSERT_TRUE(form);
    fillIn(form);
    // Spaces are not empty.
    form->imapEmailTextField()->setText(QStringLiteral(" "));
    // The leading zero shows that the port is sent as the number 587 and not as the text typed.
    form->smtpPortTextField()->setText(QStringLiteral("0587"));
    // Checking STARTTLS unchecks SSL, so the record is expected with starttls true and ssl false.
    // The certificate box for SMTP is set alone, and the IMAP record must keep its own at false.
    click(form->smtpStartTlsCheckbox());
    click(form->smtpInsecureCheckbox());
    const std::size_t handed = handedOver.size();
    form->passwordTextField()->setFocus();
    // Return submits the form, and the direct call after it stands for a second press while the
    // request is under way. A single POST is expected for both.
    pressKey(form->passwordTextField(), Key::return_);
    form->addAccountButtonPressed();
    ASSERT_TRUE(waitFor([&] { return handedOver.size() > handed; }));
    const std::vector<HttpRequest> posts = requestsTo("POST", accountsPath);
    ASSERT_EQ(posts.size(), 1u);
    const QJsonObject body = posts.front().json.toObject();
    EXPECT_EQ(body.value(QLatin1String("email")).toString(), QStringLiteral("ann@tls.example"));
    EXPECT_EQ(body.value(QLatin1String("password")).toString(), QStringLiteral("account-secret"));
    EXPECT_EQ(body.value(QLatin1String("type")).toString(), QStringLiteral("imap"));
    const QJsonObject imap = body.value(QLatin1String("imap")).toObject();
    EXPECT_EQ(imap.value(QLatin1String("username")).toString(), QStringLiteral(" "));
    EXPECT_EQ(imap.value(QLatin1String("password")).toString(), QStringLiteral("imap-secret"));
    EXPECT_EQ(imap.value(QLatin1String("host")).toString(), QStringLiteral("imap.mail.example"));
    // Comparing with a QJsonValue checks the type as well: the string 993 would not equal the
    // number.
    EXPECT_EQ(imap.value(QLatin1String("port")), QJsonValue(993));
    EXPECT_EQ(imap.value(QLatin1String("ssl")), QJsonValue(true));
    EXPECT_EQ(imap.value(QLatin1String("idle")), QJsonValue(true));
    EXPECT_EQ(imap.value(QLatin1String("insecureSsl")), QJsonValue(false));
    const QJsonObject folders = imap.value(QLatin1String("folders")).toObject();
    EXPECT_EQ(folders.value(QLatin1String("sent")).toString(), QStringLiteral("Sent Items"));
    EXPECT_EQ(folders.value(QLatin1String("spam")).toString(), QStringLiteral("Junk E-mail"));
    EXPECT_EQ(folders.value(QLatin1String("trash")).toString(), QStringLiteral("Deleted Items"));
    // The preset names sent, spam and trash only, so the archive folder takes its default.
    // Defaults apply folder by folder and not just when there is no preset.
    EXPECT_EQ(folders.value(QLatin1String("archive")).toString(), QStringLiteral("Archive"));
    const QJsonObject smtp = body.value(QLatin1String("smtp")).toObject();
    // Not touched by this test, so it is still the address that the form filled in when it opened.
    EXPECT_EQ(smtp.value(QLatin1String("username")).toString(), QStringLiteral("ann@tls.example"));
    EXPECT_EQ(smtp.value(QLatin1String("password")).toString(), QStringLiteral("smtp-secret"));
    EXPECT_EQ(smtp.value(QLatin1String("port")), QJsonValue(587));
    EXPECT_EQ(smtp.value(QLatin1String("ssl")), QJsonValue(false));
    EXPECT_EQ(smtp.value(QLatin1String("starttls")), QJsonValue(true));
    EXPECT_EQ(smtp.value(QLatin1String("insecureSsl")), QJsonValue(true));
    // The event may come after the handover. Until then the lookups run through empty objects and
    // give an undefined value, which does not equal imap, so the wait simply goes on.
    ASSERT_TRUE(waitFor([&] {
        return lastAccountAddedEvent().value(QLatin1String("properties")).toObject().value(QLatin1String("type"))
            == QStringLiteral("imap");
    }));
    const QByteArray kept = storedUser();
    // All three passwords were in the request checked above, so their absence here shows that the
    // service dropped them and not that they were never sent.
    for (const char *secret : { "account-secret", "imap-secret", "smtp-secret" })
        EXPECT_FALSE(kept.contains(secret)) << secret;
}

TEST_F(CustomFormTest, WithoutAPresetTheFoldersTakeTheirDefaults)
{
    // This domain matches only the default entry, which gives hosts and ports but no folders.
    AddCustomIMAPAccountViewController *form = openCustomForm(QStringLiteral("ann@mailhost.invalid"));
    ASSERT_TRUE(form);
    fillIn(form);
    const std::size_t handed = handedOver.size();
    click(form->addAccountButton());
    ASSERT_TRUE(waitFor([&] { return handedOver.size() > handed; }));
    const std::vector<HttpRequest> posts = requestsTo("POST", accountsPath);
    ASSERT_EQ(posts.size(), 1u);
    // Compare the preset in the test before, where the same three folders were Sent Items, Deleted
    // Items and Junk E-mail.
    const QJsonObject folders = posts.front().json.toObject().value("imap").toObject().value("folders").toObject();
    EXPECT_EQ(folders.value(QLatin1String("sent")).toString(), QStringLiteral("Sent Messages"));
    EXPECT_EQ(folders.value(QLatin1String("trash")).toString(), QStringLiteral("Deleted Messages"));
    EXPECT_EQ(folders.value(QLatin1String("spam")).toString(), QStringLiteral("Spam"));
    // The handover does not wait for the event, so the test does before it ends.
    EXPECT_TRUE(waitFor([&] { return !lastAccountAddedEvent().isEmpty(); }));
}

} // namespace
} // namespace orvanta::test
