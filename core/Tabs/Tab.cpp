#include "Tabs/Tab.h"

namespace orvanta {

Tab Tab::inbox(std::shared_ptr<Account> account, int count)
{
    Tab tab(Kind::inbox, count);
    tab.m_account = std::move(account);
    return tab;
}

Tab Tab::list(std::shared_ptr<List> list, int count)
{
    Tab tab(Kind::list, count);
    tab.m_list = std::move(list);
    return tab;
}

} // namespace orvanta
