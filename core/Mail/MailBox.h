#pragma once

#include "Base/Store/Predicate.h"
#include "Base/Store/Query.h"
#include "Base/Store/QuerySort.h"

#include <QString>

#include <optional>

namespace orvanta {

// One mailbox view of the client: a kind of view, limited to one mail account
// or covering all of them: its code, what it contains, and how its threads
// are asked of the service and selected from the local store.
class MailBox {
public:
    enum class Kind { inbox, trash, archive, spam, readLater, list, starred, followUp, sent };

    // A box of any kind but list.
    MailBox(Kind kind, std::optional<QString> account = std::nullopt);
    // The box of one user list.
    static MailBox list(QString listId, std::optional<QString> account = std::nullopt);

    Kind kind() const { return m_kind; }
    const std::optional<QString> &accountId() const { return m_account; }
    // The list's id for a list box; none for the others.
    std::optional<QString> listId() const;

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
    QString m_listId;
};

} // namespace orvanta
