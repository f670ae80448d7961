// Links handed to the program: the service's "orvanta:" links, which finish a
// browser sign-in only while one is pending, and "mailto:" links.
#include "DemoServiceFixture.h"

#include "kit/BaseWindowController.h"
#include "signin/AddAccountViewController.h"
#include "signin/LoginWindowController.h"
#include "state/StateStore.h"

#include "Drafts/Draft.h"
#include "Observables/DisposeBag.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"

#include "support/LogCapture.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTextDocument>

namespace orvanta::test {

class LinksTestBrowser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
    Q_INVOKABLE void open(const QUrl &url) { opened << url; }
};

namespace {

using namespace std::chrono_literals;

// Ends the signed-in session's background work, which only the store itself
// reaches: named through a subclass, applied to the shared store.
struct SessionWork : UserStore {
    static void end() { (UserStore::sharedInstance().*(&SessionWork::sessionWork))().dispose(); }
};

class LinksTest : public DemoServiceTest {
protected:
    void SetUp() override
    {
        DemoServiceTest::SetUp();
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
        bag.insert(UserStore::sharedInstance().subscribe([this](const UserStoreAction &action) {
            if (action.kind() == UserStoreAction::Case::accountAdded)
                userEvents << QStringLiteral("accountAdded ") + action.account()->id();
            else if (action.kind() == UserStoreAction::Case::accountReauthorized)
                userEvents << QStringLiteral("accountReauthorized");
        }));
        bag.insert(StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            if (const auto *selected = action.payload<StateStoreAction::DraftSelected>())
                drafts.push_back(selected->draft);
            else if (action.kind() == StateStoreAction::Kind::preferencesToggled)
                stateEvents << QStringLiteral("preferencesToggled");
            else if (const auto *pane = action.payload<StateStoreAction::PreferencesSelected>())
                stateEvents << QStringLiteral("preferencesSelected %1").arg(int(pane->category));
        }));
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        DemoServiceTest::TearDown();
    }

    int userFetches() const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.method == "GET" && request.path == u"/service/v1/me";
        return count;
    }
    // What one link does, once the program has finished acting on it.
    void handle(const QString &link)
    {
        delegate.handleUrlSchemeEvent(link);
        EXPECT_TRUE(waitFor([&] { return !delegate.handlingLinks(); }));
    }
    // A browser sign-in as the provider chooser starts it, for the account
    // given, else the user's first.
    void startBrowserSignIn(std::shared_ptr<Account> account = nullptr)
    {
        if (!account) {
            const auto accounts = UserStore::sharedInstance().currentUser()->accounts();
            ASSERT_FALSE(accounts.isEmpty());
            account = accounts.first();
        }
        delegate.openGoogleAuthentication(service.url(QStringLiteral("/google/signin")).toString(), account);
        ASSERT_TRUE(delegate.browserSignInPending());
    }
    void keepOnlyAccount(const QString &id)
    {
        std::lock_guard lock(state->mutex);
        localservice::UserRecords *user = state->userByEmail(demoEmail);
        QJsonArray kept;
        for (const QJsonValue &account : user->user.value(QStringLiteral("accounts")).toArray()) {
            if (account.toObject().value(QStringLiteral("id")).toString() == id)
                kept << account;
        }
        user->user[QStringLiteral("accounts")] = kept;
    }

    LinksTestBrowser browser;
    DisposeBag bag;
    QStringList userEvents;
    QStringList stateEvents;
    std::vector<std::shared_ptr<Draft>> drafts;
};

TEST_F(LinksTest, PreferencesLinksOnlyToggleThePreferences)
{
    ASSERT_TRUE(signInAndLoad());
    const int fetches = userFetches();
    handle(QStringLiteral("orvanta://preferences"));
    handle(QStringLiteral("orvanta://preferences/templates"));
    const QString templates = QStringLiteral("preferencesSelected %1").arg(int(PreferenceCategory::Templates));
    EXPECT_EQ(stateEvents, (QStringList { "preferencesToggled", "preferencesToggled", templates }));
    EXPECT_EQ(userFetches(), fetches);

    // While they show, a link leaves them shown: no toggle, only the pane.
    stateEvents.clear();
    StateStore::sharedInstance().setPreferencesShown(true);
    handle(QStringLiteral("orvanta://preferences"));
    handle(QStringLiteral("orvanta://preferences/templates"));
    StateStore::sharedInstance().setPreferencesShown(false);
    EXPECT_EQ(stateEvents, (QStringList { templates }));

    // "templates" alone is an ordinary link: the user is refreshed.
    stateEvents.clear();
    handle(QStringLiteral("orvanta://templates"));
    EXPECT_TRUE(stateEvents.isEmpty());
    EXPECT_EQ(userFetches(), fetches + 1);
}

TEST_F(LinksTest, SignInLinksActOnlyWhileABrowserSignInIsPending)
{
    ASSERT_TRUE(signInAndLoad());
    const int fetches = userFetches();
    ExpectLog ignored(QString(), QStringLiteral("with no browser sign-in waiting for it"));
    // Nobody asked: a page cannot add or reauthorise on its own.
    for (const char *link :
        { "orvanta://added?account=google", "orvanta://reauthorized?account=google", "orvanta://x?error=denied" })
        handle(QString::fromLatin1(link));
    EXPECT_TRUE(userEvents.isEmpty());
    EXPECT_EQ(userFetches(), fetches);

    // The first link answers the sign-in; a second one finds none pending.
    startBrowserSignIn();
    EXPECT_EQ(browser.opened.size(), 1);
    handle(QStringLiteral("orvanta://reauthorized?account=nobody"));
    EXPECT_EQ(userEvents, QStringList { "accountReauthorized" });
    EXPECT_FALSE(delegate.browserSignInPending());
    handle(QStringLiteral("orvanta://reauthorized?account=nobody"));
    EXPECT_EQ(userEvents, QStringList { "accountReauthorized" });

    // A sign-in asked for more than 15 minutes ago is over. The user refreshes
    // above left background fetches (the onboarding flags) that the jump of
    // the clock would time out: they end first.
    SessionWork::end();
    startBrowserSignIn();
    clock.advance(15min + 1s);
    EXPECT_FALSE(delegate.browserSignInPending());
    handle(QStringLiteral("orvanta://added?account=imap"));
    EXPECT_EQ(userEvents, QStringList { "accountReauthorized" });
}

TEST_F(LinksTest, AddedAndErrorLinks)
{
    ASSERT_TRUE(signInAndLoad());
    const struct {
        const char *link;
        QStringList events;
    } cases[] = {
        { "orvanta://added?account=imap", { "accountAdded imap" } },
        // The value after the last "=".
        { "orvanta://added?account=x=imap", { "accountAdded imap" } },
        { "orvanta://added?account=elsewhere", {} },
        { "orvanta://added?account=imap&error=denied", {} },
        // "error" without a value is still an error.
        { "orvanta://added?account=imap&error", {} },
        { "orvanta://added?account=imap&errors=1", { "accountAdded imap" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        userEvents.clear();
        startBrowserSignIn();
        handle(QString::fromLatin1(c.link));
        EXPECT_EQ(userEvents, c.events);
    }
}

TEST_F(LinksTest, TheFirstAccountReloadsTheWindowsAnErrorOnlyOffersAdding)
{
    keepOnlyAccount(QStringLiteral("google"));
    ASSERT_TRUE(signInAndLoad());
    delegate.loadUIFromLoginState(false);
    ASSERT_TRUE(waitFor([&] { return delegate.mainWindowController != nullptr; }));
    const int adoptionsBefore = delegate.mainWindowAdoptions();
    delegate.windowController.reset(); // as after a sign-out: the next load adopts again
    // Kept: once the service has no account left, a reload of the user may
    // come at any time and leave the user without one.
    const std::shared_ptr<Account> google = UserStore::sharedInstance().currentUser()->accounts().value(0);
    ASSERT_TRUE(google);
    startBrowserSignIn(google);
    handle(QStringLiteral("orvanta://added?account=google"));
    EXPECT_TRUE(waitFor([&] { return delegate.mainWindowAdoptions() == adoptionsBefore + 1; }));
    EXPECT_TRUE(userEvents.isEmpty());

    // No account left: an error link opens the add-account window and does
    // not bring the main window forward.
    keepOnlyAccount(QStringLiteral("none"));
    delegate.mainWindowController->window()->hide();
    startBrowserSignIn(google);
    handle(QStringLiteral("orvanta://added?error=access_denied"));
    EXPECT_FALSE(delegate.mainWindowController->window()->isVisible());
    ASSERT_TRUE(delegate.loginWindowController);
    EXPECT_TRUE(delegate.loginWindowController->window()->isVisible());
    EXPECT_EQ(delegate.loginWindowController->shownScreen(),
        static_cast<ViewController *>(delegate.loginWindowController->addAccountViewController()));
}

TEST_F(LinksTest, MailLinksOpenADraftShowingTheirText)
{
    ASSERT_TRUE(signInAndLoad());
    handle(QStringLiteral("mailto:bob@example.com?subject=Hi&body=%3Cb%3Ex%3C%2Fb%3E%3Cscript%3E"));
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0]->to, QStringList { "bob@example.com" });
    EXPECT_EQ(drafts[0]->subject, QStringLiteral("Hi"));
    QTextDocument shown;
    shown.setHtml(drafts[0]->body);
    // The text as typed, then the sending mailbox's signature.
    const QStringList lines = shown.toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), QStringLiteral("<b>x</b><script>"));
    EXPECT_EQ(lines.mid(1), (QStringList { "Dana Demo", "Product lead, Orvanta Demo" }));
    EXPECT_FALSE(drafts[0]->body.contains(QLatin1String("<script")));

    // Not links of ours, or not links at all: nothing happens.
    ExpectLog ignored(QString(), QStringLiteral("with no browser sign-in waiting for it"));
    const QString huge = QStringLiteral("orvanta://added?account=") + QString(16 * 1024, u'a');
    for (const QString &text : { QStringLiteral("MAILTO:bob@example.com"), QStringLiteral("orvanta"),
             QStringLiteral("orvanta://pref\x01erences"), QStringLiteral("orvanta://%zz"), huge,
             QStringLiteral("https://example.com/"), QString() }) {
        SCOPED_TRACE(text.left(40).toStdString());
        handle(text);
    }
    EXPECT_EQ(drafts.size(), 1u);
    EXPECT_TRUE(stateEvents.isEmpty());
    EXPECT_TRUE(userEvents.isEmpty());
}

TEST_F(LinksTest, AMailLinkAtLaunchWaitsForTheStoredUser)
{
    // Signed in at the service and stored, but not loaded yet.
    ASSERT_TRUE(signInAndLoad());
    Session::instance().setCurrentUser(nullptr);
    delegate.handleUrlSchemeEvent(QStringLiteral("mailto:bob@example.com"));
    run(400ms);
    EXPECT_TRUE(drafts.empty());
    run(200ms);
    ASSERT_TRUE(waitFor([&] { return drafts.size() == 1; }));
    EXPECT_EQ(drafts[0]->to, QStringList { "bob@example.com" });

    // Nobody signed in: no draft, ever.
    UserStore::sharedInstance().clear();
    ExpectLog refused(QString(), QStringLiteral("/service/v1/me"));
    delegate.handleUrlSchemeEvent(QStringLiteral("mailto:carol@example.com"));
    run(1s);
    EXPECT_TRUE(waitFor([&] { return !delegate.handlingLinks(); }));
    EXPECT_EQ(drafts.size(), 1u);
}

// The whole Google sign-in as the provider chooser starts it: the browser
// fetches the service's page and follows its link, and the link it ends on
// comes back to the program.
TEST_F(LinksTest, GoogleSignInThroughTheBrowserAddsTheAccount)
{
    ASSERT_TRUE(signInAndLoad());
    delegate.openGoogleAuthentication(std::nullopt, nullptr);
    ASSERT_TRUE(waitFor([&] { return browser.opened.size() == 1; }));
    EXPECT_TRUE(delegate.browserSignInPending());

    QNetworkAccessManager web;
    const auto fetch = [&](const QUrl &url) {
        std::unique_ptr<QNetworkReply> reply(web.get(QNetworkRequest(url)));
        EXPECT_TRUE(waitFor([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << url.toString().toStdString();
        return QString::fromUtf8(reply->readAll());
    };
    const QUrl start = browser.opened.front();
    const QRegularExpressionMatch next
        = QRegularExpression(QStringLiteral("href=\"(connect\\?grant=[^\"]+)\"")).match(fetch(start));
    ASSERT_TRUE(next.hasMatch());
    const QRegularExpressionMatch back
        = QRegularExpression(QStringLiteral("href=\"(orvanta://added\\?account=([0-9a-f]+))\""))
              .match(fetch(start.resolved(QUrl(next.captured(1)))));
    ASSERT_TRUE(back.hasMatch());

    handle(back.captured(1));
    const QString id = back.captured(2);
    ASSERT_TRUE(waitFor([&] { return !userEvents.isEmpty(); }));
    EXPECT_EQ(userEvents, QStringList { QStringLiteral("accountAdded ") + id });
    const std::shared_ptr<Account> added = UserStore::sharedInstance().currentUser()->accountForId(id);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->type(), AccountType::google);
}

} // namespace
} // namespace orvanta::test

#include "LinksTest.moc"
