#pragma once

#include <memory>

namespace orvanta {

class Account;
class List;

// One tab of the left sidebar: a view of mail. A plain value; the account and
// list it names are shared with the user record. Most tabs carry the count
// the sidebar shows beside them.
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

    static Tab allInboxes(int count) { return Tab(Kind::allInboxes, count); }
    static Tab inbox(std::shared_ptr<Account> account, int count);
    static Tab drafts(int count) { return Tab(Kind::drafts, count); }
    static Tab starred(int count) { return Tab(Kind::starred, count); }
    static Tab followUp(int count) { return Tab(Kind::followUp, count); }
    static Tab sendLater(int count) { return Tab(Kind::sendLater, count); }
    static Tab readLater(int count) { return Tab(Kind::readLater, count); }
    static Tab list(std::shared_ptr<List> list, int count);
    static Tab sent() { return Tab(Kind::sent, 0); }
    static Tab trash() { return Tab(Kind::trash, 0); }
    static Tab spam() { return Tab(Kind::spam, 0); }
    static Tab archive() { return Tab(Kind::archive, 0); }
    static Tab allLists() { return Tab(Kind::allLists, 0); }

    Kind kind() const { return m_kind; }
    // Zero for the tabs that carry no count.
    int count() const { return m_count; }
    // The account of an inbox tab; null for every other tab.
    const std::shared_ptr<Account> &account() const { return m_account; }
    // The list of a list tab; null for every other tab.
    const std::shared_ptr<List> &list() const { return m_list; }

private:
    Tab(Kind kind, int count)
        : m_kind(kind)
        , m_count(count)
    {
    }

    Kind m_kind;
    int m_count;
    std::shared_ptr<Account> m_account;
    std::shared_ptr<List> m_list;
};

} // namespace orvanta
