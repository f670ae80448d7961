#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QUrl>

#include <mutex>

namespace orvanta {

// The one cookie store of every QNetworkAccessManager the service client
// makes (one per thread), so that a cookie set on one thread is sent from
// all of them and signing out can delete every cookie in one place. Qt's jar
// is not thread-safe; this one takes a lock around each operation.
class SharedCookieJar final : public QNetworkCookieJar {
public:
    // The process-wide jar; never destroyed.
    static SharedCookieJar &instance();

    QList<QNetworkCookie> cookiesForUrl(const QUrl &url) const override;
    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url) override;
    bool insertCookie(const QNetworkCookie &cookie) override;
    bool updateCookie(const QNetworkCookie &cookie) override;
    bool deleteCookie(const QNetworkCookie &cookie) override;

    // Every cookie held now.
    QList<QNetworkCookie> cookies() const;
    // Deletes every cookie, one by one.
    void deleteAllCookies();

private:
    SharedCookieJar() = default;

    mutable std::recursive_mutex m_mutex; // the base calls the overrides above
};

} // namespace orvanta
