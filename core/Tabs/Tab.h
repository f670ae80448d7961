#pragma once

#include "Mail/Records/MailBox.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class Account;
class List;

// One tab of the left sidebar: a view of mail. A plain value; the account and
// list it names are shared with the user record and kept alive by the tab.
// Most tabs carry the count the sidebar shows beside them. Title, key and
// mailbox are worked out at each call, so they follow later changes of the
// account, the list and the signed-in user.
//
// | kind       | mailbox()               | displayName()                         | identifier()        |
// |------------|-------------------------|---------------------------------------|---------------------|
// | allInboxes | inbox, no account       | "Inbox" (at most one account) or "All Inboxes" | "0"        |
// | inbox      | inbox of the account    | its description, else its e-mail      | "0" + indexString   |
// | readLater  | readLater               | "Read Later"                          | "1"                 |
// | starred    | starred                 | "Starred"                             | "11"                |
// | archive    | archive                 | "Archive"                             | "2"                 |
// | trash      | trash                   | "Trash"                               | "3"                 |
// | spam       | spam                    | "Spam"                                | "4"                 |
// | sent       | sent                    | "Sent"                                | "5"                 |
// | sendLater  | none                    | "Send Later"                          | "6"                 |
// | followUp   | followUp                | "Follow Up"                           | "61"                |
// | drafts     | none                    | "Drafts"                              | "7"                 |
// | allLists   | none                    | "Lists"                               | "8"                 |
// | list       | the list's box          | the list's displayName()              | "90".."93" + list id |
//
// A list tab's key starts "90" for a list named "social" in any case, "91"
// for "promotions", "92" for "updates" and "93" for any other; its id
// follows. Keys give the sidebar's order; two "93" list tabs go by the lists'
// own tree order instead. Tabs are equal when their keys are.
class Tab {
public:
    enum class Kind {
        allInboxes,
        inbox, // one account's inbox
        drafts,
        starred,
        followUp,
        sendLater,
        readLater,
        list,
        sent,
        trash,
        spam,
        archive,
        allLists,
    };

    static Tab allInboxes(qint64 count) { return Tab(Kind::allInboxes, count); }
    static Tab inbox(std::shared_ptr<Account> account, qint64 count);
    static Tab drafts(qint64 count) { return Tab(Kind::drafts, count); }
    static Tab starred(qint64 count) { return Tab(Kind::starred, count); }
    static Tab followUp(qint64 count) { return Tab(Kind::followUp, count); }
    static Tab sendLater(qint64 count) { return Tab(Kind::sendLater, count); }
    static Tab readLater(qint64 count) { return Tab(Kind::readLater, count); }
    static Tab list(std::shared_ptr<List> list, qint64 count);
    static Tab sent() { return Tab(Kind::sent, 0); }
    static Tab trash() { return Tab(Kind::trash, 0); }
    static Tab spam() { return Tab(Kind::spam, 0); }
    static Tab archive() { return Tab(Kind::archive, 0); }
    static Tab allLists() { return Tab(Kind::allLists, 0); }

    // The tab that shows a mailbox, with count where the tab carries one. An
    // inbox of an account the signed-in user does not have (or with nobody
    // signed in) becomes allInboxes.
    Tab(const MailBox &mailbox, qint64 count);

    Kind kind() const { return m_kind; }
    // None for sent, trash, spam, archive and allLists.
    std::optional<qint64> count() const;
    // The account of an inbox tab; null for every other tab.
    const std::shared_ptr<Account> &account() const { return m_account; }
    // The list of a list tab; null for every other tab.
    const std::shared_ptr<List> &list() const { return m_list; }

    std::optional<MailBox> mailbox() const;
    QString displayName() const;
    QString identifier() const;
    // The identifier of the list tab of list.
    static QString listIdentifier(const List &list);

    friend bool operator==(const Tab &a, const Tab &b) { return a.identifier() == b.identifier(); }
    friend bool operator<(const Tab &a, const Tab &b);
    friend bool operator>(const Tab &a, const Tab &b);

private:
    Tab(Kind kind, qint64 count)
        : m_kind(kind)
        , m_count(count)
    {
    }
    // Both "93" list tabs: ordered by their lists.
    static bool byLists(const Tab &a, const Tab &b, const QString &keyA, const QString &keyB);

    Kind m_kind;
    qint64 m_count;
    std::shared_ptr<Account> m_account;
    std::shared_ptr<List> m_list;
};

} // namespace orvanta
