#pragma once

#include "kit/KitTableView.h"

#include <memory>

namespace orvanta {

class Account;

// The last row of the accounts pane's detail table, the mailbox's automatic
// reply; for now it holds the account and shows nothing.
class AutoReplyTableCellView : public KitCellView {
public:
    using KitCellView::KitCellView;

    const std::shared_ptr<Account> &account() const { return m_account; }
    void configure(const std::shared_ptr<Account> &account) { m_account = account; }

private:
    std::shared_ptr<Account> m_account;
};

} // namespace orvanta
