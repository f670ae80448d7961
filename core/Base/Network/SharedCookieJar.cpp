/*
 * Puts one mutex around Qt's cookie jar so that several threads can share it. Each override locks,
 * then calls the base version by its qualified name, which keeps it from calling itself.
 */
#include "Base/Network/SharedCookieJar.h"

namespace orvanta {

SharedCookieJar &SharedCookieJar::instance()
{
    static auto *jar = new SharedCookieJar; // kept for the life of the process, like the managers using it
    return *jar;
}

QList<QNetworkCookie> SharedCookieJar::cookiesForUrl(const QUrl &url) const
{
    std::lock_guard lock(m_mutex);
    return QNetworkCookieJar::cookiesForUrl(url);
}

bool SharedCookieJar::setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url)
{
    // The base stores accepted cookies through the virtual insertCookie(), so the same thread
    // locks again; a plain mutex would deadlock.
    std::lock_guard lock(m_mutex);
    return QNetworkCookieJar::setCookiesFromUrl(cookieList, url);
}

bool SharedCookieJar::insertCookie(const QNetworkCookie &cookie)
{
    std::lock_guard lock(m_mutex);
    return QNetworkCookieJar::insertCookie(cookie);
}

bool SharedCookieJar::updateCookie(const QNetworkCookie &cookie)
{
    std::lock_guard lock(m_mutex);
    return QNetworkCookieJar::updateCookie(cookie);
}

bool SharedCookieJar::deleteCookie(const QNetworkCookie &cookie)
{
    std::lock_guard lock(m_mutex);
    return QNetworkCookieJar::deleteCookie(cookie);
}

QList<QNetworkCookie> SharedCookieJar::cookies() const
{
    std::lock_guard lock(m_mutex);
    return allCookies();
}

void SharedCookieJar::deleteAllCookies()
{
    std::lock_guard lock(m_mutex);
    // A copy, because each deletion changes the jar's list. The lock covers the whole loop, so no
    // other thread can add a cookie midway.
    const QList<QNetworkCookie> held = allCookies();
    for (const QNetworkCookie &cookie : held)
        QNetworkCookieJar::deleteCookie(cookie);
}

} // namespace orvanta
