#pragma once

#include "Contacts/Contact.h"
#include "Integrations/Integration.h"
#include "kit/ViewController.h"

#include <QPointer>
#include <QUrl>

#include <optional>

class QLabel;
class QWebEngineSettings;
class QWebEngineView;

namespace orvanta {

class Button;
class DesignableView;
class IntegrationStore;
class StateStore;
class TeamStore;
class WebPanelPage;

// The web preferences of the integration panel: JavaScript always on, the
// records page needs it.
struct IntegrationWebPreferences {
    static QString identifier() { return QStringLiteral("integrationWebPreferences"); }
    static void apply(QWebEngineSettings *settings);
};

// The panel of an outside system's records for one contact, laid over the
// contact sidebar's profile: the contact's records page of the apps base,
// signed in with the session's cookie, when the team's link is connected;
// else a prompt to connect it; "No Contact Selected" without a contact.
// Every decision reads the integration store at the call; the first
// integration of the panel's type decides, and none counts as connected.
// Clicked links never move the panel (WebPanelPage). Main thread only.
class IntegrationViewController : public ViewController {
public:
    IntegrationViewController(IntegrationType type, IntegrationStore &integrations, TeamStore &teams,
        StateStore &stateStore, QObject *parent = nullptr);

    IntegrationType integrationType() const { return m_type; }
    // The contact last shown, none after configureEmpty().
    const std::optional<Contact> &contact() const { return m_contact; }
    bool isCleanedUp() const { return m_cleanedUp; }

    // Puts the view into container, at the container's full width from
    // topView's top to the container's bottom, following both, and makes and
    // signs in the web view when there is none.
    void constrainWithContainerView(QWidget *container, QWidget *topView);
    // The contact's records page, or the connect prompt when the link is not
    // connected.
    void configure(const Contact &contact);
    // The empty state (the last page cleared), or the connect prompt.
    void configureEmpty();
    void configureAuth();
    // Releases the web view and takes the view out of its window; the last
    // call on a panel.
    void cleanup();
    void authenticateButtonPressed();

    // The records page of an address: "v1/salesforce/" and the bare address,
    // lower-cased and as one encoded path segment, on the apps base; none
    // when that forms no web address.
    static std::optional<QUrl> recordsPageUrl(const QString &email);
    // The sign-in cookie's host and name for the apps base of the mode.
    static QString cookieHost();
    static QString cookieName();

    QWebEngineView *webView() const { return m_webView; }
    DesignableView *authenticationView() const { return m_authenticationView; }
    QLabel *authenticationLabel() const { return m_authenticationLabel; }
    QLabel *authenticationDescriptionLabel() const { return m_authenticationDescriptionLabel; }
    Button *authenticateButton() const { return m_authenticateButton; }

protected:
    QWidget *loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    bool connected() const;
    void loadBlank();

    IntegrationType m_type;
    IntegrationStore &m_integrations;
    TeamStore &m_teams;
    StateStore &m_stateStore;
    std::optional<Contact> m_contact;
    QPointer<QWidget> m_root;
    QPointer<QWidget> m_container;
    QPointer<QWidget> m_topView;
    QPointer<QWebEngineView> m_webView;
    QPointer<WebPanelPage> m_page;
    DesignableView *m_authenticationView = nullptr;
    QLabel *m_authenticationLabel = nullptr;
    QLabel *m_authenticationDescriptionLabel = nullptr;
    Button *m_authenticateButton = nullptr;
    bool m_cleanedUp = false;
};

} // namespace orvanta
