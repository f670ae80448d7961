#pragma once

#include "Observables/CompositeDisposable.h"
#include "kit/ViewController.h"

#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QSpacerItem;
class QVBoxLayout;
class QVariantAnimation;

namespace orvanta {

class Button;
class DesignableView;
class Error;
class LoginWindowController;
class Spinner;
class UserStore;

// Signs an existing user in to the service with address and password, and
// asks for a password-reset mail. Every appearance empties the form and fades
// it in; Return in either field is Login. A login that succeeds hands over to
// the application delegate, which shows the signed-in interface, and the login
// window closes. Errors show as plain text under the form: a warning sign and
// the service's own message where it gave one.
class LoginViewController : public ViewController {
public:
    explicit LoginViewController(UserStore &userStore);
    ~LoginViewController() override;

    static constexpr double logoSeconds = 0.15;
    static constexpr double fadeSeconds = 0.3;

    // Only moves the logo; never sent to the service.
    std::optional<QString> inviteCode;
    LoginWindowController *windowController = nullptr;

    QLineEdit *emailTextField() const { return m_email; }
    QLineEdit *passwordTextField() const { return m_password; }
    QLabel *errorLabel() const { return m_error; }
    Button *loginButton() const { return m_loginButton; }
    Button *cancelButton() const { return m_cancel; }
    Button *forgotPasswordButton() const { return m_forgot; }
    Spinner *progressIndicator() const { return m_progress; }
    // The space above the logo (92 or 10 before the form shows, then 30).
    int logoTopSpace() const;

    void viewWillAppear() override;
    void viewDidAppear() override;
    void animateForm(bool visible);
    void setLoading(bool loading);
    void showError(const QString &message);

    void loginButtonPressed();
    void cancelButtonPressed();
    // Asks first; the reset mail is requested only on "OK".
    void forgotPasswordButtonPressed();

protected:
    void viewDidLoad() override;

private:
    void handleError(const Error &error);
    void setLogoTopSpace(int space);

    QVBoxLayout *m_layout = nullptr;
    QSpacerItem *m_logoTop = nullptr;
    QVariantAnimation *m_logoAnimation = nullptr;
    QLabel *m_logo = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    DesignableView *m_emailSeparator = nullptr;
    DesignableView *m_passwordSeparator = nullptr;
    QLabel *m_error = nullptr;
    Button *m_loginButton = nullptr;
    Button *m_cancel = nullptr;
    Button *m_forgot = nullptr;
    Spinner *m_progress = nullptr;
    UserStore &m_userStore;
    bool m_loading = false;
    CompositeDisposable m_forever;
};

} // namespace orvanta
