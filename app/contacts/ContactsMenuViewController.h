#pragma once

#include "kit/ViewController.h"

namespace orvanta {

class TableView;

// The left sidebar's contacts menu: all contacts and the groups, shown in the
// contacts section in place of the tab table. Its items come with the groups;
// until then the table is empty and reloadItems() has nothing to build.
class ContactsMenuViewController : public ViewController {
public:
    ContactsMenuViewController() = default;

    // The menu's table, the scroll view the sidebar fades; made with the view.
    TableView *tableView();
    // Rebuilds the menu's items from the contact groups there are.
    virtual void reloadItems();

protected:
    QWidget *loadView() override;

private:
    TableView *m_tableView = nullptr;
};

} // namespace orvanta
