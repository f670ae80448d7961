#pragma once

#include "kit/KitTableView.h"

#include "Observables/CancelableDisposable.h"

#include <QString>

#include <memory>
#include <optional>

class QCheckBox;
class QLineEdit;

namespace orvanta {

class Account;
class Button;
class DesignableView;
class UserStore;

// The automatic BCC of one mailbox in the accounts pane: a checkbox, the
// address field in its frame, and a save button that fades in at the first
// edit. Switching off saves at once; an address is saved by the button or
// Return, sent exactly as typed. A save changes the shared account record
// before it is sent (the whole record goes); only the latest save's answer
// reaches the row. A failure puts the address before it back in the field,
// and in the record unless the record changed again meanwhile; a service
// refusal also shows an alert. Main thread only.
class AccountAutoBccTableCellView : public KitCellView {
public:
    static constexpr double fadeSeconds = 0.25;

    explicit AccountAutoBccTableCellView(UserStore &users, QWidget *parent = nullptr);
    ~AccountAutoBccTableCellView() override;

    const std::shared_ptr<Account> &account() const { return m_account; }
    QCheckBox *checkbox() const { return m_checkbox; }
    DesignableView *textFieldContainerView() const { return m_container; }
    QLineEdit *textField() const { return m_textField; }
    Button *saveButton() const { return m_saveButton; }

    // Fills the row from the account's automatic BCC; saves nothing. A save
    // still under way keeps acting on the row.
    void configure(const std::shared_ptr<Account> &account);
    void showAutoBccField(bool show);
    // None switches the automatic BCC off.
    void saveAutoBcc(const std::optional<QString> &address);

    void checkboxValueChanged();
    void saveButtonPressed();

private:
    void textDidChange();

    UserStore &m_users;
    std::shared_ptr<Account> m_account;
    CancelableDisposable m_cancelable;
    QCheckBox *m_checkbox = nullptr;
    DesignableView *m_container = nullptr;
    QLineEdit *m_textField = nullptr;
    Button *m_saveButton = nullptr;
};

} // namespace orvanta
