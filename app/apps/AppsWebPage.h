#pragma once

#include "apps/WebPanelPage.h"

#include <QUrl>

#include <functional>

namespace orvanta {

// A page of the web apps panel, a web panels' page with three more rules.
// Every navigation of the window page (the page that takes the windows a
// page opens by itself) is diverted, and so is every "orvanta" link, clicked
// or not; a window a page opens by itself goes to the window page. An
// "orvanta" link drives the application's commands, so it is handed to the
// application's own handler only from the panel's page while that page is
// on the apps host; from anywhere else it is refused and logged (scheme and
// host only). Main thread only.
class AppsWebPage : public WebPanelPage {
    Q_OBJECT
public:
    enum class Role { panel, windows };

    struct Diversion {
        // Hands an "orvanta" link to the application; empty: refused.
        std::function<void(const QUrl &)> applicationUrl;
        // The page that takes new windows; null: none opens.
        std::function<QWebEnginePage *()> windowPage;
        // The apps host, compared without case.
        std::function<QString()> appsHost;
    };

    AppsWebPage(Role role, StateStore &stateStore, Diversion diversion, QObject *parent = nullptr);

    Role role() const { return m_role; }

    // A diverted link: mail and script links as every panel takes them, then
    // "orvanta" links as above, then the outside-link rule.
    void divert(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void windowOpenedByScript(QWebEngineNewWindowRequest &request) override;

private:
    bool mayOpenApplicationUrl() const;

    Role m_role;
    Diversion m_diversion;
};

} // namespace orvanta
