#pragma once

#include "kit/ViewController.h"

class QLabel;

namespace orvanta {

class Button;
class LoginWindowController;

// The first screen of the login window: logo, icon, and the buttons to the
// sign-up and login screens. Its four views fade in on every appearance.
class TitleViewController : public ViewController {
public:
    static constexpr double fadeSeconds = 0.3;

    LoginWindowController *windowController = nullptr;

    QLabel *orvantaLogo() const { return m_logo; }
    QLabel *orvantaIcon() const { return m_icon; }
    Button *getStartedButton() const { return m_getStarted; }
    Button *loginButton() const { return m_login; }

    void viewWillAppear() override;
    void viewDidAppear() override;
    void getStartedButtonPressed();
    void loginViewControllerButtonPressed();

protected:
    void viewDidLoad() override;

private:
    QLabel *m_logo = nullptr;
    QLabel *m_icon = nullptr;
    Button *m_getStarted = nullptr;
    Button *m_login = nullptr;
};

} // namespace orvanta
