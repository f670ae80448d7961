#pragma once

#include <QString>
#include <QWebEnginePage>

class QWebEngineProfile;

namespace orvanta {

// The one web profile of the program's own web pages (the web sign-in page,
// the web panels): off the record, so its cookie store and cache live only in
// memory, made on first use and owned by the application so it outlives
// every page made with it. Message bodies have a profile of their own.
class SharedWebProfile {
public:
    static QWebEngineProfile *instance();
    // The signed-in session ended: its cookies, cache and page storage go
    // with the profile, and pages made from now on get a fresh one
    // (WebProfileSession).
    static void forgetSession();

    // Plants the service's auth cookie for the pages of host: name tokenName,
    // the stored session token as value (empty when none), path "/", Secure
    // and HttpOnly, expiring a year from now on the time source. Only the
    // host of one of Orvanta's own bases gets it; any other host gets none
    // and a log line (never the token).
    static void setAuthCookieForUrl(const QString &host, const QString &tokenName);
    // Whether host is the host of one of Orvanta's own bases as configured
    // now (the service, realtime, apps, account and share bases, both modes).
    static bool isOwnHost(const QString &host);

    // The cookie rule of the body views, run at each one's creation: every
    // cookie of the store that is not of the service domain (serviceDomain())
    // is deleted, and from then on the store takes no third-party cookie.
    // The store's cookies are followed from the profile's creation on, so
    // the rule sees every cookie the store has announced.
    static void applyCookieRule();
    // Whether a cookie's domain is of the service domain: less a leading
    // ".", it equals the domain or ends with "." and the domain (so
    // "evilorvanta.invalid" is not of "orvanta.invalid"). Case is ignored.
    static bool isServiceCookieDomain(const QString &cookieDomain, const QString &serviceDomain);
};

// A page of the shared profile that keeps the person on it: a new window
// opens in the same page; downloads, feature permissions, file choosers,
// full screen, protocol handlers and client certificates are refused;
// navigations to anything but http and https are refused; certificate
// errors are never accepted. JavaScript stays on (providers' sign-ins need
// it).
class SharedWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit SharedWebPage(QObject *parent = nullptr);

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QStringList chooseFiles(
        FileSelectionMode mode, const QStringList &oldFiles, const QStringList &acceptedMimeTypes) override;
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber, const QString &sourceID) override;
};

} // namespace orvanta
