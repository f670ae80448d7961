#pragma once

#include "kit/BaseWindowController.h"
#include "kit/ViewController.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;

namespace orvanta {

class Account;
class Button;
class DesignableView;
class EmbeddedHTMLEditor;
class Spinner;
class UserStore;

class AddAliasViewControllerDelegate {
public:
    virtual ~AddAliasViewControllerDelegate() = default;
    // An alias was saved and the user read again; the window closes next.
    virtual void aliasAdded() = 0;
};

// The alias window's content: adds an alias to a mailbox, or edits one (its
// name, address and signature, the signature in the shared HTML editor).
// The address must not be empty and is sent as typed; an editor emptied by
// the user sends no signature. The save, the refresh after it and the
// delegate's aliasAdded() run in the user store's forever(), holding the
// sheet and the delegate weakly: a sheet closed meanwhile is not touched,
// the delegate is still told. An edit that the service refuses puts the
// record's old name, address and signature back (the record is the one the
// pane and the composer read), while the fields keep the typing. Main thread.
class AddAliasViewController : public ViewController {
public:
    enum class Type { new_, patch };

    static constexpr const char *emptyEditorHtml = "<div><br></div><div style=\"font-size:10px\"></div>";

    explicit AddAliasViewController(UserStore &users, QObject *parent = nullptr);
    ~AddAliasViewController() override;

    AddAliasViewControllerDelegate *delegate() const { return m_delegate; }
    // The delegate must be a QObject as well (the pane): it is held weakly.
    void setDelegate(AddAliasViewControllerDelegate *delegate);
    Type type() const { return m_type; }
    const std::shared_ptr<Account> &account() const { return m_account; }
    const std::shared_ptr<Account> &alias() const { return m_alias; }

    void configure(const std::shared_ptr<Account> &account);
    void configureAlias(const std::shared_ptr<Account> &alias);
    QString defaultSignature() const;
    void setLoading(bool loading = true);
    void showError(const QString &message);
    void addAliasButtonPressed();
    void cancelButtonPressed();

    EmbeddedHTMLEditor *editor() const { return m_editor; }
    QLabel *headerLabel() const { return m_header; }
    QLineEdit *nameTextField() const { return m_name; }
    QLineEdit *emailTextField() const { return m_email; }
    QLabel *errorLabel() const { return m_error; }
    Button *addAliasButton() const { return m_addAlias; }
    Button *cancelButton() const { return m_cancel; }
    Spinner *progressIndicator() const { return m_progress; }
    DesignableView *webViewContainer() const { return m_container; }

    void viewWillDisappear() override;

protected:
    void viewDidLoad() override;

private:
    void setUpEditor(const std::optional<QString> &html);
    void closeWindow();

    UserStore &m_users;
    AddAliasViewControllerDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    Type m_type = Type::new_;
    std::shared_ptr<Account> m_account;
    std::shared_ptr<Account> m_alias;
    EmbeddedHTMLEditor *m_editor = nullptr;
    QLabel *m_header = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_email = nullptr;
    QLabel *m_error = nullptr;
    Button *m_addAlias = nullptr;
    Button *m_cancel = nullptr;
    Spinner *m_progress = nullptr;
    DesignableView *m_container = nullptr;
};

// "addAliasWindowController": a top-level window for the sheet; its content
// is told viewWillDisappear as the window hides.
class AddAliasWindowController : public BaseWindowController {
public:
    using BaseWindowController::BaseWindowController;

protected:
    QWidget *makeWindow() override;
};

} // namespace orvanta
