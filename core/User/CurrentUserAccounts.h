#pragma once

#include "User/AccountType.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvanta {

// The ids and kinds of the signed-in user's mail accounts, as the session
// code last loaded them: what error handling reads to decide whether a
// mailbox named by a 403 must be authorised again. Empty (no value) while
// nobody is signed in. The session code replaces the list as a whole; any
// thread may read it.
class CurrentUserAccounts {
public:
    struct Entry {
        QString id;
        AccountType type = AccountType::google;
    };

    static std::optional<QList<Entry>> get();
    static void set(std::optional<QList<Entry>> accounts);
};

} // namespace orvanta
