#pragma once

#include "Base/Store/Predicate.h"
#include "Base/Store/Query.h"
#include "Base/Store/QuerySort.h"
#include "Mail/Records/Box.h"
#include "User/List.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class Account;

// One mailbox view of the client: a kind of view, limited to one mail account
// or covering all of them: its code, what it contains, and how its threads
// are asked of the service and selected from the local store.
class MailBox {
public:
    enum class Kind { inbox, trash, archive, spam, readLater, list, starred, followUp, sent };

    // A box of any kind but list.
    MailBox(Kind kind, std::optional<QString> account = std::nullopt);
    // The box of one of the user's lists. The list is shared, not copied:
    // its id and name are read at each call.
    static MailBox list(std::shared_ptr<List> list, std::optional<QString> account = std::nullopt);

    Kind kind() const { return m_kind; }
    const std::optional<QString> &accountId() const { return m_account; }
    // The list's id for a list box; none for the others.
    std::optional<QString> listId() const;
    // The list of a list box; null for the others.
    const std::shared_ptr<List> &list() const { return m_list; }

    // The title shown for the box: "Inbox", "Trash", "Archive", "Spam",
    // "Read Later", the list's name, "Starred", "Follow Up", "Sent".
    QString displayName() const;
    // The box's word in the service's vocabulary: the code without list id
    // or account ("list" for every list).
    QString apiLabel() const;

    // The stable code of the box: "inbox", "trash", "archive", "spam", "later",
    // "list-" and the list id, "starred", "followUp", "sent"; with
    // withAccount and an account, "-" and the account id follow. A code
    // without account is thus a prefix of the codes of the same box with any
    // account.
    QString compareCode(bool withAccount = true) const;

    // This view includes the other: the same box, or, for a view of all
    // accounts, a box of the same kind (a list with the same list id) of any
    // account.
    bool contains(const MailBox &other) const;
    // The view includes the account's threads: a view of all accounts, or
    // one of this account.
    bool contains(const Account &account) const;

    // The server box and list id a thread must have to be shown here; none
    // for the starred, follow-up and sent views, which select by flags.
    struct ServerBox {
        std::optional<Box> box;
        std::optional<QString> listId;
        friend bool operator==(const ServerBox &, const ServerBox &) = default;
    };
    ServerBox box() const;

    // The parameters of the service's thread list for the box; the starred,
    // follow-up and sent views send no account.
    QueryParameters listThreadsParams() const;

    // The local-store selection of the box's threads (entity "Thread"): the
    // read state when given, the box's conditions, then its account or, for
    // a view of all accounts, the signed-in user's valid accounts (no
    // condition with nobody signed in). Reads the signed-in user at the call.
    Predicate predicate(std::optional<bool> read = std::nullopt) const;

    // The condition on the box's sort field with one date argument: where a
    // page of the box continues.
    QString sortKey() const;
    QuerySort querySort() const;

    friend bool operator==(const MailBox &a, const MailBox &b) { return a.compareCode() == b.compareCode(); }

private:
    Kind m_kind;
    std::optional<QString> m_account;
    std::shared_ptr<List> m_list;
};

} // namespace orvanta
