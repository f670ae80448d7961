#pragma once

#include <memory>

namespace orvanta {

class Account;

// What the accounts pane's detail and alias rows report to the pane. Main
// thread only.
class PreferencesAccountTableCellViewDelegate {
public:
    virtual ~PreferencesAccountTableCellViewDelegate() = default;
    // An alias row removed its alias and the user was read again.
    virtual void aliasWasRemoved() = 0;
    // An alias row's edit button, with that row's alias.
    virtual void editAlias(const std::shared_ptr<Account> &alias) = 0;
    // The detail row saved its account; the account the service answered.
    virtual void accountUpdated(const std::shared_ptr<Account> &account) = 0;
};

} // namespace orvanta
