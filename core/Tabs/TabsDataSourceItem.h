#pragma once

#include "Tabs/Tab.h"

#include <QString>

namespace orvanta {

// One row of the sidebar's tab list: a tab and whether the lists nested below
// it are shown (meaningful for the "Lists" row and list rows only). Rows are
// keyed and ordered by their tabs, so a new count or expansion flag replaces
// a row in place.
struct TabsDataSourceItem {
    Tab tab;
    bool isExpanded = false;

    // Not expanded, but for allLists: expanded unless "hideLists" is stored
    // true (the library must be configured first).
    explicit TabsDataSourceItem(Tab tab);
    TabsDataSourceItem(Tab tab, bool isExpanded)
        : tab(std::move(tab))
        , isExpanded(isExpanded)
    {
    }

    QString identifier() const { return tab.identifier(); }
    QString compareCode() const { return tab.displayName(); }

    friend bool operator==(const TabsDataSourceItem &a, const TabsDataSourceItem &b) { return a.tab == b.tab; }
    friend bool operator<(const TabsDataSourceItem &a, const TabsDataSourceItem &b) { return a.tab < b.tab; }
    friend bool operator>(const TabsDataSourceItem &a, const TabsDataSourceItem &b) { return a.tab > b.tab; }
    friend bool operator<=(const TabsDataSourceItem &a, const TabsDataSourceItem &b) { return !(b < a); }
    friend bool operator>=(const TabsDataSourceItem &a, const TabsDataSourceItem &b) { return !(a < b); }
};

} // namespace orvanta
