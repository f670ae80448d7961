#include "signin/WebViewController.h"

#include "controls/Alert.h"
#include "kit/BaseWindowController.h"
#include "kit/SharedWebProfile.h"
#include "preferences/IntegrationSettingsViewController.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include "Base/Network/API.h"
#include "Base/Network/APIError.h"
#include "Base/RealTime/RealTime.h"
#include "Observables/Scheduler.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/AnalyticsEvent.h"
#include "SupportingFiles/SystemLog.h"
#include "Team/TeamStore.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace orvanta {

namespace {

// The callback page's globals, read in this order.
struct CallbackRead {
    const char *name;
    WebViewController::TokenType type;
    bool needsText; // empty text is no value
    const char *failureLine;
};

constexpr CallbackRead callbackReads[] = {
    { "RESPONSE_TOKEN", WebViewController::TokenType::auth, false, "Error getting auth token" },
    { "RESPONSE_REFRESH_TOKEN", WebViewController::TokenType::refresh, false, "Error getting refresh token" },
    { "RESPONSE_TOKEN_EXPIRES", WebViewController::TokenType::expire, false, "Error getting token expiry" },
    { "RESPONSE_GOOGLEID", WebViewController::TokenType::responseGoogle, true, "Error getting google ID response" },
    { "RESPONSE_MICROSOFTID", WebViewController::TokenType::responseMicrosoft, true,
        "Error getting microsoft ID response" },
};

// Reads one global by its fixed name in the page's own world. A thrown
// error (an undefined name, a throwing getter) comes back as "error", which
// a plain read cannot tell from undefined. Only text and Booleans come back
// as values, and text only up to the size taken; nothing else of the page's
// objects is handed over.
QString readScript(const QString &name)
{
    return QStringLiteral("(function(){try{var v=%1;var t=typeof v;"
                          "if(t==='string')return v.length>%2?{tooLarge:true}:{value:v};"
                          "if(t==='boolean')return {value:v};return {kind:t};}"
                          "catch(e){try{return {error:String(e)};}catch(f){return {error:'unreadable'};}}})()")
        .arg(name)
        .arg(WebViewController::maximumValueSize);
}

bool isProviderKindMicrosoft(MailProviderType type)
{
    return type == MailProviderType::outlook || type == MailProviderType::office365;
}

} // namespace

WebViewController::WebViewController(const LibraryStores &stores)
    : m_stores(stores)
{
}

WebViewController::~WebViewController()
{
    m_tearingDown = true;
    forever.dispose();
    // The page goes before the controller it calls back.
    delete m_webView.data();
}

QWidget *WebViewController::loadView()
{
    auto *root = new QWidget;
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    root->setMinimumSize(480, 640);
    return root;
}

void WebViewController::viewDidLoad()
{
    QWebEngineProfile *profile = SharedWebProfile::instance();
    // A fresh sign-in: no auth cookie the web panels planted. The cache is
    // not cleared: a clear still running in the engine when the page's
    // first request starts loses that request, and the window stays blank.
    profile->cookieStore()->deleteAllCookies();
    m_webView = new QWebEngineView(view());
    m_webView->setPage(new SharedWebPage(m_webView));
    view()->layout()->addWidget(m_webView);
    QObject::connect(
        m_webView->page(), &QWebEnginePage::loadFinished, this, [this](bool ok) { didFinishNavigation(ok); });
    configureWithUrl();
}

void WebViewController::setUrl(const QString &url)
{
    m_url = url;
    configureWithUrl();
}

void WebViewController::configureWithUrl()
{
    if (!isViewLoaded() || !m_webView || m_url.isEmpty())
        return;
    const QUrl address(m_url);
    if (!address.isValid() || (address.scheme() != u"https" && address.scheme() != u"http")) {
        qCWarning(systemLog()) << "Sign-in page not loaded: not a web address";
        return;
    }
    m_webView->load(address);
}

void WebViewController::didFinishNavigation(bool ok)
{
    // A page that failed to load stays as the engine shows it.
    if (!ok || !isViewLoaded() || !m_webView)
        return;
    const QString address = m_webView->url().toString(QUrl::FullyEncoded);
    // Every base ends in "/", so a look-alike host cannot pass.
    if (address.startsWith(API::loginOAuthCallbackUrl()))
        extractTokensFromGmailOauthRedirectPage();
    if (address.startsWith(API::salesforceOauthCallbackUrl()))
        completeSalesforceConnection();
}

void WebViewController::readPageGlobal(const QString &name, std::function<void(const PageValue &)> done)
{
    QPointer<WebViewController> self(this);
    m_webView->page()->runJavaScript(
        readScript(name), QWebEngineScript::MainWorld, [self, name, done = std::move(done)](const QVariant &result) {
            if (!self || self->m_tearingDown)
                return;
            PageValue answer;
            const QVariantMap read = result.toMap();
            if (result.typeId() != QMetaType::QVariantMap || read.contains(QStringLiteral("error"))) {
                answer.failed = true;
            } else if (read.value(QStringLiteral("tooLarge")).toBool()) {
                qCWarning(systemLog).noquote() << "Sign-in page:" << name << "is too large and was not taken";
            } else {
                const QVariant value = read.value(QStringLiteral("value"));
                if (value.typeId() == QMetaType::QString) {
                    if (value.toString().toUtf8().size() <= maximumValueSize)
                        answer.value = value;
                    else
                        qCWarning(systemLog).noquote() << "Sign-in page:" << name << "is too large and was not taken";
                } else if (value.typeId() == QMetaType::Bool) {
                    answer.value = value;
                }
            }
            done(answer);
        });
}

void WebViewController::extractTokensFromGmailOauthRedirectPage()
{
    const quint64 load = ++m_callbackLoads;
    m_answers = 0;
    m_created = false;
    for (const CallbackRead &row : callbackReads) {
        readPageGlobal(QString::fromLatin1(row.name), [this, row, load](const PageValue &answer) {
            // Answers of an earlier load of the callback page count for nothing.
            if (load != m_callbackLoads)
                return;
            if (answer.failed) {
                qCWarning(systemLog).noquote() << row.failureLine;
            } else if (answer.value.typeId() == QMetaType::QString) {
                const QString text = answer.value.toString();
                if (!row.needsText || !text.isEmpty())
                    setToken(text, row.type);
            }
            if (++m_answers == int(std::size(callbackReads)))
                readsAnswered(load);
        });
    }
}

void WebViewController::setToken(const QString &value, TokenType type)
{
    switch (type) {
    case TokenType::auth:
        m_authToken = value;
        break;
    case TokenType::refresh:
        m_refreshToken = value;
        break;
    case TokenType::expire:
        m_expireToken = value;
        break;
    case TokenType::responseGoogle:
        m_googleId = value;
        break;
    case TokenType::responseMicrosoft:
        m_microsoftId = value;
        break;
    }
    if (type == TokenType::responseGoogle || type == TokenType::responseMicrosoft) {
        // The id of the opener's kind wins, whichever came last.
        const std::optional<QString> &own = isProviderKindMicrosoft(providerType) ? m_microsoftId : m_googleId;
        const std::optional<QString> &other = isProviderKindMicrosoft(providerType) ? m_googleId : m_microsoftId;
        m_responseToken = own && !own->isEmpty() ? own : other;
    }

    if (requestType == AuthRequestType::reauthorize) {
        forever.add(m_stores.userStore()
                        .refresh()
                        .observeOn(Scheduler::main())
                        .subscribe(
                            [](const std::shared_ptr<User> &) {
                                StateStore::sharedInstance().emit(
                                    StateStoreAction(StateStoreAction::LoadUIFromLoginState { false }));
                            },
                            [](const Error &) {}));
        closeWindow();
    }
    // A new mailbox is created once the callback page's reads have all
    // answered (readsAnswered).
}

void WebViewController::readsAnswered(quint64 load)
{
    if (requestType != AuthRequestType::addAccount || load != m_callbackLoads || m_created)
        return;
    if (!m_authToken || !m_responseToken || !m_refreshToken || !m_expireToken)
        return;
    m_created = true;
    createAccount();
}

void WebViewController::createAccount()
{
    QPointer<WebViewController> self(this);
    // The handed store, the shared one: a store of its own would check the
    // user's mailboxes once more and take the shared one's notice of an
    // invalid mailbox. The stores outlive the request; this page may not.
    UserStore &userStore = m_stores.userStore();
    Analytics &analytics = m_stores.analytics();
    forever.add(userStore
                    .createAccountWithOAuthCredentials(
                        providerType, *m_responseToken, *m_authToken, *m_expireToken, *m_refreshToken)
                    .flatMap([&userStore](const std::shared_ptr<Account> &) { return userStore.refresh(); })
                    .observeOn(Scheduler::main())
                    .subscribe(
                        [&userStore, &analytics](const std::shared_ptr<User> &) {
                            analytics.track(AnalyticsEvent::AccountAdded);
                            const std::shared_ptr<User> current = userStore.currentUser();
                            const bool showCreateTeam
                                = current && current->accounts().size() == 1 && !current->team().has_value();
                            StateStore::sharedInstance().emit(
                                StateStoreAction(StateStoreAction::LoadUIFromLoginState { showCreateTeam }));
                        },
                        [self](const Error &error) {
                            if (self)
                                self->accountNotAdded(error);
                        }));
    closeWindow();
}

void WebViewController::accountNotAdded(const Error &error)
{
    if (const APIError *service = error.as<APIError>(); service && !service->description().isEmpty())
        Alert::show(QStringLiteral("Error Adding Account"), QStringLiteral("The Issue: ") + service->displayMessage(),
            QStringLiteral("OK"));
    StateStore::sharedInstance().emit(StateStoreAction(StateStoreAction::LoadUIFromLoginState { false }));
}

void WebViewController::completeSalesforceConnection()
{
    readPageGlobal(QStringLiteral("SUCCESS"), [this](const PageValue &success) {
        readPageGlobal(QStringLiteral("CREATED"), [](const PageValue &created) {
            if (created.value.typeId() == QMetaType::QString && created.value.toString() == u"true")
                IntegrationSettingsViewController::showWithCreated(true);
        });
        // Only true, or the text "true", is a connection made.
        const bool connected = (success.value.typeId() == QMetaType::Bool && success.value.toBool())
            || (success.value.typeId() == QMetaType::QString && success.value.toString() == u"true");
        if (!connected) {
            qCWarning(systemLog) << "Error getting success response";
            return;
        }
        if (const std::optional<Team> team = m_stores.teamStore().currentTeam())
            m_stores.realTime().emit(RealTimeEvent::historyUpdated(team->id, std::nullopt));
        m_stores.realTime().emit(RealTimeEvent::historyUpdated(std::nullopt, std::nullopt));
        closeWindow();
    });
}

void WebViewController::closeWindow()
{
    if (!isViewLoaded())
        return;
    if (BaseWindowController *controller = BaseWindowController::of(view()))
        controller->close();
}

} // namespace orvanta
