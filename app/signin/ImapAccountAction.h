#pragma once

#include <memory>
#include <variant>

namespace orvanta {

class Account;

// The mode of the password and custom account forms: renew the password of
// this account, or add a new mailbox.
namespace imapAccountAction {
struct reauthenticate {
    std::shared_ptr<Account> account;
};
struct new_ { };
} // namespace imapAccountAction

using ImapAccountAction = std::variant<imapAccountAction::reauthenticate, imapAccountAction::new_>;

} // namespace orvanta
