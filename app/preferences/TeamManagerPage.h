#pragma once

#include "kit/SharedWebProfile.h"

#include <functional>

namespace orvanta {

// The page of the Team pane's web view: the service's team manager page.
// Only Orvanta's own hosts load in it; a main-frame navigation to any other
// host is refused and handed to the desktop's opener. A confirmation the page
// asks for goes to asker (true: the user agreed); a confirmation from any
// other origin, a frame of another site included, is answered false without
// asking. Main thread.
class TeamManagerPage : public SharedWebPage {
    Q_OBJECT
public:
    using Asker = std::function<bool(const QString &message)>;
    explicit TeamManagerPage(Asker asker, QObject *parent = nullptr);

    // Whether an address may show in the pane's own view.
    static bool isOwnPage(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;

private:
    Asker m_asker;
};

} // namespace orvanta
