#pragma once

#include "kit/SharedWebProfile.h"

#include <QDateTime>
#include <QPointer>
#include <QUrl>

class QWebEngineNewWindowRequest;
class QWidget;

namespace orvanta {

class StateStore;

// The page of the web panels (the records of a contact, the team's web
// applications): the panel never follows a click. A clicked link is
// diverted: a mail link becomes a new draft on the state bus, a script link
// is dropped, anything else is handed to the desktop. Every other
// navigation (the panel's own loads, forms, scripts) loads in the page, of
// http and https only, and "about:blank", which clears the page. No window
// ever opens: one asked for by a click is diverted, one asked for by script
// is dropped.
//
// The engine reports a navigation by script as a clicked link too, so a
// clicked link counts as one only while the user's click or key on the
// page's view is recent (the engine's own span of a user's activation, on
// the time source); without one it loads in place like any other
// navigation.
//
// Only http, https and mailto links reach the desktop (the kit opener's
// rule); any other scheme is refused and logged by its scheme. Main thread.
class WebPanelPage : public SharedWebPage {
    Q_OBJECT
public:
    explicit WebPanelPage(StateStore &stateStore, QObject *parent = nullptr);

    // Link diversion of a clicked link: "mailto:" anywhere in the encoded
    // address makes a draft of the whole address; an address that begins
    // with "javascript:" does nothing; any other goes to outsideLinkTarget().
    void divertLink(const QUrl &url);
    // A new window asked for by a click: mail and script links as in
    // divertLink(); a file URL whose file does not exist opens as https on
    // its host, path and query; anything else opens as it is.
    void divertNewWindow(const QUrl &url);
    // Where a clicked link that is neither mail nor script opens: when the
    // address does not begin with "http" and its last path component begins
    // with "www.", "http://" and that component (when it forms a web
    // address with a host); otherwise the link itself.
    static QUrl outsideLinkTarget(const QUrl &url);

    // How long a click or key on the view counts as the user's.
    static constexpr qint64 userActivationMilliseconds = 5000;

protected:
    // A window the page asked for without the user: refused (logged); a
    // panel may place it instead (QWebEngineNewWindowRequest::openIn).
    virtual void windowOpenedByScript(QWebEngineNewWindowRequest &request);
    QWebEnginePage *createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followInput();
    bool takeUserActivation();
    void newDraft(const QString &address);
    void open(const QUrl &url);

    StateStore &m_stateStore;
    // The view's widget that receives the user's input; the engine makes it
    // anew when its renderer restarts.
    QPointer<QWidget> m_inputWidget;
    QDateTime m_lastInput;
};

} // namespace orvanta
