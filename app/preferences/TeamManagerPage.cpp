/*
 * Keeps the team page to the service's own hosts, with isOwnPage as the one test behind both
 * overrides, and passes confirmations to the callback given at construction.
 */
#include "preferences/TeamManagerPage.h"

#include "kit/OpenURL.h"

#include "SupportingFiles/SystemLog.h"

#include <QUrl>

namespace orvanta {

TeamManagerPage::TeamManagerPage(Asker asker, QObject *parent)
    : SharedWebPage(parent)
    , m_asker(std::move(asker))
{
}

bool TeamManagerPage::isOwnPage(const QUrl &url)
{
    return (url.scheme() == u"http" || url.scheme() == u"https") && SharedWebProfile::isOwnHost(url.host());
}

bool TeamManagerPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Frames inside the page are left to the base class; javaScriptConfirm still refuses their
    // confirmations by origin.
    if (isMainFrame && !isOwnPage(url)) {
        // Another site would run inside the preferences, signed in as us.
        qCInfo(systemLog).noquote() << "Team page: a navigation to" << url.host() << "went to the browser";
        openURLWithBackgroundOption(url);
        return false;
    }
    return SharedWebPage::acceptNavigationRequest(url, type, isMainFrame);
}

bool TeamManagerPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    if (!isOwnPage(securityOrigin)) {
        qCInfo(systemLog).noquote() << "Team page: a confirmation of" << securityOrigin.host() << "was refused";
        return false;
    }
    // An empty asker counts as a refusal, since calling an empty std::function throws.
    return m_asker && m_asker(msg);
}

} // namespace orvanta
