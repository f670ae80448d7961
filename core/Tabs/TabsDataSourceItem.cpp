#include "Tabs/TabsDataSourceItem.h"

#include "Tabs/HideListsSetting.h"

namespace orvanta {

TabsDataSourceItem::TabsDataSourceItem(Tab tab)
    : tab(std::move(tab))
    , isExpanded(this->tab.kind() == Tab::Kind::allLists && !storedHideLists())
{
}

} // namespace orvanta
