// The commit queue's undo in the tab the user is looking at: the moves out of
// the tab's mailbox. Defined here, beside Tab, which the commit queue's floor
// cannot see.
#include "Base/Commits/CommitStore.h"
#include "Tabs/Tab.h"

namespace orvanta {

namespace {

std::optional<QString> mailboxCode(const std::optional<Tab> &tab)
{
    if (!tab)
        return std::nullopt;
    if (const std::optional<MailBox> mailbox = tab->mailbox())
        return mailbox->compareCode(true);
    return std::nullopt;
}

} // namespace

template<std::same_as<Tab> TabType>
std::optional<Commit> CommitStore::fetchLastReversibleCommit(const std::optional<TabType> &tab) const
{
    return fetchLastReversibleCommit(mailboxCode(tab));
}

template<std::same_as<Tab> TabType> void CommitStore::tryUndo(const std::optional<TabType> &tab)
{
    tryUndo(mailboxCode(tab));
}

template std::optional<Commit> CommitStore::fetchLastReversibleCommit<Tab>(const std::optional<Tab> &) const;
template void CommitStore::tryUndo<Tab>(const std::optional<Tab> &);

} // namespace orvanta
