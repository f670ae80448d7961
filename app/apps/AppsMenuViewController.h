#pragma once

#include "controls/SidebarMenuViewController.h"

namespace orvanta {

// The left sidebar's apps menu: a table of the web apps, shown in the apps
// section in place of the tab table. Its items come with the apps screen;
// until then the table is empty and updateItems() has nothing to build.
class AppsMenuViewController : public SidebarMenuViewController {
public:
    AppsMenuViewController() = default;

    // Rebuilds the menu's items from the apps there are.
    virtual void updateItems();
};

} // namespace orvanta
