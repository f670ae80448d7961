#pragma once

#include "controls/SidebarMenuViewController.h"

namespace orvanta {

// The left sidebar's contacts menu: all contacts and the groups, shown in the
// contacts section in place of the tab table. Its items come with the groups;
// until then the table is empty and reloadItems() has nothing to build.
class ContactsMenuViewController : public SidebarMenuViewController {
public:
    ContactsMenuViewController() = default;

    // Rebuilds the menu's items from the contact groups there are.
    virtual void reloadItems();
};

} // namespace orvanta
