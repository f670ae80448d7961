#pragma once

#include "kit/BaseWindowController.h"
#include "kit/ViewController.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace orvanta {

class AddAccountViewController;
class LoginViewController;
class SignUpViewController;
class TitleViewController;

// The window a signed-out person sees. It owns four screens made by the
// controller factory ("Main": title, login, sign-up, provider chooser) and
// shows one at a time, the title screen first, by putting that screen's view
// in as the window's content; each shown screen gets its appear calls again.
// A close by the person quits the application; the switch to the main window
// closes it without quitting.
class LoginWindowController : public BaseWindowController {
public:
    explicit LoginWindowController(QObject *parent = nullptr);

    // Kept and never sent or passed on.
    QString inviteCode;
    // Run once the login or sign-up screen has signed someone in; the shell
    // sets it to load the signed-in interface.
    std::function<void()> signedIn;
    // What the account screens in this window hand over to the shell: a
    // mailbox connected or authorised again (true: offer to create a team),
    // and the provider sign-ins the shell runs (Google in the browser, the
    // Microsoft page at this address in the web sign-in window).
    std::function<void(bool showCreateTeam)> loadUIFromLoginStateWithShowCreateTeam;
    std::function<void()> showGoogleAuthentication;
    std::function<void(const QString &url)> showMicrosoftAuthenticationWindow;

    LoginViewController *loginViewController() const;
    SignUpViewController *signUpViewController() const;
    AddAccountViewController *addAccountViewController() const;
    TitleViewController *titleViewController() const;

    // The screen whose view is the window's content, or null.
    ViewController *shownScreen() const { return m_shown; }
    // Makes the screen's view the window's content (null: none).
    void showScreen(ViewController *screen);
    // Takes the place of the shown screen too.
    void setContentViewController(ViewController *controller) override;

protected:
    QWidget *makeWindow() override;
    void windowDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<LoginViewController> m_login;
    QPointer<SignUpViewController> m_signUp;
    QPointer<AddAccountViewController> m_addAccount;
    QPointer<TitleViewController> m_title;
    QPointer<ViewController> m_shown;
};

} // namespace orvanta
