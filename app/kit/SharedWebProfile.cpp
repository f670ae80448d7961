#include "kit/SharedWebProfile.h"

#include "kit/WebProfileSession.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/ServiceBases.h"
#include "Base/Network/SessionToken.h"
#include "SupportingFiles/SystemLog.h"

#include <QCoreApplication>
#include <QHash>
#include <QNetworkCookie>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

namespace orvanta {

namespace {

constexpr qint64 authCookieLifetimeSeconds = 31'536'000; // 365 days

bool isWebScheme(const QUrl &address)
{
    return address.scheme() == u"http" || address.scheme() == u"https";
}

// The store's cookies as it announced them, by name, domain and path.
QHash<QByteArray, QNetworkCookie> &knownCookies()
{
    static QHash<QByteArray, QNetworkCookie> cookies;
    return cookies;
}

QByteArray cookieKey(const QNetworkCookie &cookie)
{
    return cookie.name() + '\n' + cookie.domain().toLower().toUtf8() + '\n' + cookie.path().toUtf8();
}

// The cookie filter is set once per profile, at the first body view.
constexpr const char *cookieRuleProperty = "ovCookieRule";

void followCookies(QWebEngineProfile *profile)
{
    QWebEngineCookieStore *store = profile->cookieStore();
    // Only the session's own store: a retired one is no longer followed.
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, store, [profile](const QNetworkCookie &cookie) {
        if (!WebProfileSession::isRetired(profile))
            knownCookies().insert(cookieKey(cookie), cookie);
    });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, store,
        [](const QNetworkCookie &cookie) { knownCookies().remove(cookieKey(cookie)); });
}

WebProfileSession &session()
{
    static auto *made = new WebProfileSession([] {
        // No storage name: off the record. The application owns it, so it
        // goes only after every page made with it.
        auto *profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QObject::connect(
            profile, &QWebEngineProfile::downloadRequested, profile, [](QWebEngineDownloadRequest *download) {
                qCInfo(systemLog) << "Web page: a download was refused";
                download->cancel();
            });
        followCookies(profile);
        return profile;
    });
    return *made;
}

} // namespace

QWebEngineProfile *SharedWebProfile::instance()
{
    return session().profile();
}

void SharedWebProfile::forgetSession()
{
    knownCookies().clear();
    session().retire();
}

bool SharedWebProfile::isOwnHost(const QString &host)
{
    if (host.isEmpty())
        return false;
    for (const ServiceBase base : { ServiceBase::Service, ServiceBase::StagingService, ServiceBase::Realtime,
             ServiceBase::StagingRealtime, ServiceBase::AppsWeb, ServiceBase::StagingAppsWeb, ServiceBase::AccountWeb,
             ServiceBase::StagingAccountWeb, ServiceBase::Share }) {
        const QString own = QUrl(serviceBaseUrl(base)).host();
        if (!own.isEmpty() && own.compare(host, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool SharedWebProfile::isServiceCookieDomain(const QString &cookieDomain, const QString &serviceDomain)
{
    QString domain = cookieDomain.toLower();
    if (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    const QString service = serviceDomain.toLower();
    if (domain.isEmpty() || service.isEmpty())
        return false;
    return domain == service || domain.endsWith(QLatin1Char('.') + service);
}

void SharedWebProfile::applyCookieRule()
{
    QWebEngineCookieStore *store = instance()->cookieStore();
    if (!instance()->property(cookieRuleProperty).toBool()) {
        store->setCookieFilter([](const QWebEngineCookieStore::FilterRequest &request) { return !request.thirdParty; });
        instance()->setProperty(cookieRuleProperty, true);
    }
    store->loadAllCookies();
    const QString domain = serviceDomain();
    const QList<QNetworkCookie> cookies = knownCookies().values();
    for (const QNetworkCookie &cookie : cookies) {
        if (!isServiceCookieDomain(cookie.domain(), domain))
            store->deleteCookie(cookie);
    }
}

void SharedWebProfile::setAuthCookieForUrl(const QString &host, const QString &tokenName)
{
    if (!isOwnHost(host)) {
        qCWarning(systemLog).noquote() << "Auth cookie not planted: " + host + " is not an Orvanta host";
        return;
    }
    if (tokenName.isEmpty()) {
        qCWarning(systemLog) << "Auth cookie not planted: no cookie name";
        return;
    }
    QNetworkCookie cookie(tokenName.toUtf8(), SessionToken::read().value_or(QString()).toUtf8());
    cookie.setDomain(host);
    cookie.setPath(QStringLiteral("/"));
    cookie.setSecure(true);
    // Pages read it through the service, never from script.
    cookie.setHttpOnly(true);
    cookie.setExpirationDate(TimeSource::instance().currentDateTime().addSecs(authCookieLifetimeSeconds));
    QUrl origin;
    origin.setScheme(QStringLiteral("https"));
    origin.setHost(host);
    origin.setPath(QStringLiteral("/"));
    instance()->cookieStore()->setCookie(cookie, origin);
}

SharedWebPage::SharedWebPage(QObject *parent)
    : QWebEnginePage(SharedWebProfile::instance(), parent)
{
    session().follow(this);
    settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
        [this](const QUrl &origin, Feature feature) { setFeaturePermission(origin, feature, PermissionDeniedByUser); });
    connect(this, &QWebEnginePage::certificateError, this, [](QWebEngineCertificateError error) {
        qCWarning(systemLog).noquote() << "Web page: certificate error refused for" << error.url().host() << "("
                                       << error.description() << ")";
        error.rejectCertificate();
    });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
        [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
        [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
        [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::selectClientCertificate, this,
        [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    connect(this, &QWebEnginePage::quotaRequested, this, [](QWebEngineQuotaRequest request) { request.reject(); });
    QT_WARNING_POP
}

QWebEnginePage *SharedWebPage::createWindow(WebWindowType)
{
    // The engine loads the new window's address here instead.
    return this;
}

bool SharedWebPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    if (isWebScheme(url))
        return true;
    // A new window starts blank before its address is loaded here.
    if (!isMainFrame && url.toString() == u"about:blank")
        return true;
    qCInfo(systemLog).noquote() << "Web page: a navigation to a" << url.scheme() << "address was refused";
    return false;
}

QStringList SharedWebPage::chooseFiles(FileSelectionMode, const QStringList &, const QStringList &)
{
    return {};
}

void SharedWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &)
{
    // A page's own console is not ours to log: it can hold what the page
    // signed in with.
}

} // namespace orvanta
