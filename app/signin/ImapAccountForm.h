#pragma once

#include "kit/ViewController.h"
#include "signin/ImapAccountAction.h"

#include "IMAP/MailProviderType.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/Observable.h"

#include <QMargins>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QSpacerItem;
class QVBoxLayout;
class QVariantAnimation;

namespace orvanta {

class Account;
class Analytics;
class Button;
class Error;
class LoginWindowController;
class Spinner;
class UserStore;
struct LibraryStores;

// What the two mailbox forms share: the address and password fields under
// the provider's logo, the inline error line, the busy look of the main
// button, the logo's move and the fields' fade on appearing, and the road of
// a submit to the user store (a renewed password, or the form's own request
// to add the mailbox).
class ImapAccountForm : public ViewController {
public:
    explicit ImapAccountForm(const LibraryStores &stores);
    ~ImapAccountForm() override;

    static constexpr double animationSeconds = 0.15;
    static constexpr int logoStartSpace = 30;
    static constexpr int logoEndSpace = 10;

    // Closed after a success when set; the e-mail step and the shell's
    // presenters leave it unset.
    QPointer<LoginWindowController> windowController;

    std::optional<MailProviderType> provider() const { return m_provider; }
    const ImapAccountAction &imapAccountAction() const { return m_action; }

    QLabel *providerLogo() const { return m_logo; }
    QLineEdit *emailTextField() const { return m_email; }
    QLineEdit *passwordTextField() const { return m_password; }
    QLabel *errorLabel() const { return m_error; }
    Button *addAccountButton() const { return m_add; }
    Button *cancelButton() const { return m_cancel; }
    Spinner *progressIndicator() const { return m_progress; }
    int logoTopSpace() const;

    // Nothing without an account or a provider.
    void configureForReauthentication(
        const std::shared_ptr<Account> &account, const std::optional<MailProviderType> &provider);
    virtual void configureLogo() = 0;
    void setLoading(bool loading = true);
    void showError(const QString &message);
    void handleError(const Error &error);
    void cancelButtonPressed();
    void addAccountButtonPressed();

    void viewWillAppear() override;
    void viewDidAppear() override;

protected:
    // The root's white background, its column with the logo's top space, and
    // the widgets every form shows; the form lays them out.
    void makeForm(const QMargins &margins, const QString &passwordPlaceholder);
    // The logo's animation and the buttons' and Return's actions, once the
    // form's widgets are laid out.
    void connectForm();
    // The request adding the mailbox of the address; none when the form
    // refused its settings (it has shown why and ended its busy look).
    virtual std::optional<Observable<std::shared_ptr<Account>>> addRequest(const QString &email) = 0;

    UserStore &m_userStore;
    std::optional<MailProviderType> m_provider;
    ImapAccountAction m_action = imapAccountAction::new_ {};

    QVBoxLayout *m_layout = nullptr;
    QLabel *m_logo = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_error = nullptr;
    Button *m_add = nullptr;
    Button *m_cancel = nullptr;
    Spinner *m_progress = nullptr;

private:
    void setLogoTopSpace(int space);

    Analytics &m_analytics;
    CompositeDisposable m_forever;
    bool m_loading = false;
    QSpacerItem *m_logoTop = nullptr;
    QVariantAnimation *m_logoAnimation = nullptr;
};

} // namespace orvanta
