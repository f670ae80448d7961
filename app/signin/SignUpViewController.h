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
class Error;
class LoginWindowController;
class Spinner;
class User;
class UserStore;

// Creates a service account from the login window: checks the address, its
// confirmation and the password's length, asks the service to create the
// user, then signs the new user in and hands over to the application
// delegate. A failed sign-in after the creation returns to the title screen.
// The disclosure line links to "legal/tos" and "legal/privacy" under the
// account web base, opened through openURLWithBackgroundOption.
class SignUpViewController : public ViewController {
public:
    explicit SignUpViewController(UserStore &userStore);
    ~SignUpViewController() override;

    static constexpr double animationSeconds = 0.15;

    // Sent with the creation only.
    std::optional<QString> inviteCode;
    LoginWindowController *windowController = nullptr;

    QLabel *headerLabel() const { return m_header; }
    QLineEdit *emailTextField() const { return m_email; }
    QLineEdit *confirmEmailTextField() const { return m_confirm; }
    QLineEdit *passwordTextField() const { return m_password; }
    QLabel *errorLabel() const { return m_error; }
    Button *signUpButton() const { return m_signUp; }
    Button *cancelButton() const { return m_cancel; }
    Spinner *progressIndicator() const { return m_progress; }
    QLabel *disclosureCopyTextField() const { return m_disclosure; }
    int logoTopSpace() const;

    // The problem with the input, in the order checked; none when it may go.
    // Addresses are compared after NFC (canonically equal texts match, letter
    // case counts); the password's length is in graphemes, so an accented
    // letter or an emoji counts one.
    static std::optional<QString> check(const QString &email, const QString &confirmation, const QString &password);

    void viewWillAppear() override;
    void viewDidAppear() override;
    void animateForm(bool visible);
    void setLoading(bool loading = true);
    void showError(const QString &message);
    void signUpButtonPressed();
    void cancelButtonPressed();

protected:
    void viewDidLoad() override;

private:
    void configureDisclosureText();
    void handleError(const Error &error);
    void loginAfterSignUp(const std::shared_ptr<User> &user);
    void setLogoTopSpace(int space);

    QVBoxLayout *m_layout = nullptr;
    QSpacerItem *m_logoTop = nullptr;
    QVariantAnimation *m_logoAnimation = nullptr;
    QLabel *m_header = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_confirm = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_error = nullptr;
    Button *m_signUp = nullptr;
    Button *m_cancel = nullptr;
    Spinner *m_progress = nullptr;
    QLabel *m_disclosure = nullptr;
    UserStore &m_userStore;
    bool m_loading = false;
    CompositeDisposable m_forever;
};

} // namespace orvanta
