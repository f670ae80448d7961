#pragma once

#include "kit/KitTableView.h"

#include <memory>

namespace orvanta {

class Account;
class ElidedLabel;
class PreferencesAccountTableCellViewDelegate;

// The first row of the accounts pane's detail table: for now the mailbox's
// address alone; its name, description and signature editors come later.
class AccountDetailTableCellView : public KitCellView {
public:
    explicit AccountDetailTableCellView(QWidget *parent = nullptr);

    const std::shared_ptr<Account> &account() const { return m_account; }
    PreferencesAccountTableCellViewDelegate *delegate() const { return m_delegate; }
    ElidedLabel *emailLabel() const { return m_email; }

    void configure(const std::shared_ptr<Account> &account, PreferencesAccountTableCellViewDelegate *delegate);

private:
    std::shared_ptr<Account> m_account;
    PreferencesAccountTableCellViewDelegate *m_delegate = nullptr;
    ElidedLabel *m_email = nullptr;
};

} // namespace orvanta
