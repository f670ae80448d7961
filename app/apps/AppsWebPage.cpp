/*
 * Sorts what a panel page wants to open: a navigation is either left to the base page's rule or
 * cancelled and passed to divert(). divert() sends the address to the outside-link rule, to the
 * application's handler, or to the log as refused. A window a page opens is handed to the window
 * page, whose navigations then come through the same check.
 */
#include "apps/AppsWebPage.h"

#include "SupportingFiles/SystemLog.h"

#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>

namespace orvanta {

namespace {

const QString applicationScheme = QStringLiteral("orvanta");

} // namespace

AppsWebPage::AppsWebPage(Role role, StateStore &stateStore, Diversion diversion, QObject *parent)
    : WebPanelPage(stateStore, parent)
    , m_role(role)
    , m_diversion(std::move(diversion))
{
    // Else the engine drops an "orvanta" address a script goes to before
    // asking the page.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
}

bool AppsWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // An empty address is left to the base class, even in the window page.
    if (!url.isEmpty() && (m_role == Role::windows || url.scheme() == applicationScheme)) {
        divert(url);
        return false;
    }
    return WebPanelPage::acceptNavigationRequest(url, type, isMainFrame);
}

void AppsWebPage::windowOpenedByScript(QWebEngineNewWindowRequest &request)
{
    if (QWebEnginePage *windows = m_diversion.windowPage ? m_diversion.windowPage() : nullptr)
        request.openIn(windows);
    else
        WebPanelPage::windowOpenedByScript(request);
}

// Judged by the page's current address, not the link's. An empty apps host refuses, else it would
// match a page that has no host.
bool AppsWebPage::mayOpenApplicationUrl() const
{
    if (m_role != Role::panel || !m_diversion.applicationUrl)
        return false;
    const QString host = m_diversion.appsHost ? m_diversion.appsHost() : QString();
    return !host.isEmpty() && url().host().compare(host, Qt::CaseInsensitive) == 0;
}

void AppsWebPage::divert(const QUrl &url)
{
    const QUrl shown = this->url();
    const QString address = url.toString(QUrl::FullyEncoded);
    // The mailto test covers the whole encoded address, so an application link that carries one
    // takes the link rule and does not reach the handler.
    if (url.scheme() != applicationScheme || address.contains(QLatin1String("mailto:"))) {
        divertLink(url);
        return;
    }
    if (mayOpenApplicationUrl()) {
        m_diversion.applicationUrl(url);
        return;
    }
    qCWarning(systemLog).noquote() << "Apps panel: refused an" << applicationScheme << "link to"
                                   << (url.host().isEmpty() ? QStringLiteral("no host") : url.host()) << "from"
                                   << (m_role == Role::windows ? QStringLiteral("a window a page opened")
                                                               : shown.scheme() + QStringLiteral("://") + shown.host());
}

} // namespace orvanta
