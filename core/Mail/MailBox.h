#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// One mailbox view of the client: a kind of view, limited to one mail account
// or covering all of them. Here only as far as commits are named and undone
// by it: the kind, the account, the list of a list box and the box's code.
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

    friend bool operator==(const MailBox &a, const MailBox &b) { return a.compareCode() == b.compareCode(); }

private:
    Kind m_kind;
    std::optional<QString> m_account;
    QString m_listId;
};

} // namespace orvanta
