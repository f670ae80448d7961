/*
 * Makes a web profile on first use and deletes it after retirement once its followed pages are
 * gone. The page count and the retired flag are properties on the profile itself, so they outlast
 * the session's hold on it.
 */
#include "kit/WebProfileSession.h"

#include <QVariant>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>

namespace orvanta {

namespace {

constexpr const char *pagesProperty = "ovLivePages";
constexpr const char *retiredProperty = "ovRetired";

int livePages(const QWebEngineProfile *profile)
{
    return profile->property(pagesProperty).toInt();
}

void deleteWhenUnused(QWebEngineProfile *profile)
{
    if (WebProfileSession::isRetired(profile) && livePages(profile) == 0)
        profile->deleteLater();
}

} // namespace

WebProfileSession::WebProfileSession(std::function<QWebEngineProfile *()> make)
    : m_make(std::move(make))
{
}

QWebEngineProfile *WebProfileSession::profile()
{
    if (!m_made) {
        m_profile = m_make();
        m_made = true;
    }
    return m_profile;
}

void WebProfileSession::follow(QWebEnginePage *page)
{
    QWebEngineProfile *profile = page->profile();
    profile->setProperty(pagesProperty, livePages(profile) + 1);
    // With the profile as context, the connection ends if the profile goes first.
    QObject::connect(page, &QObject::destroyed, profile, [profile] {
        profile->setProperty(pagesProperty, livePages(profile) - 1);
        deleteWhenUnused(profile);
    });
}

bool WebProfileSession::isRetired(const QWebEngineProfile *profile)
{
    return profile->property(retiredProperty).toBool();
}

void WebProfileSession::retire()
{
    QWebEngineProfile *retired = m_profile.data();
    if (!retired)
        return;
    // Forgotten first, so the next profile() makes a new one. With two followed pages still alive,
    // the old profile stays until the second is destroyed and the count reaches 0.
    m_profile.clear();
    m_made = false;
    retired->cookieStore()->deleteAllCookies();
    retired->setProperty(retiredProperty, true);
    deleteWhenUnused(retired);
}

} // namespace orvanta
