#pragma once

#include "kit/ViewController.h"

namespace orvanta {

class TableView;

// The left sidebar's apps menu: a table of the web apps, shown in the apps
// section in place of the tab table. Its items come with the apps screen;
// until then the table is empty and updateItems() has nothing to build.
class AppsMenuViewController : public ViewController {
public:
    AppsMenuViewController() = default;

    // The menu's table, the scroll view the sidebar fades; made with the view.
    TableView *tableView();
    // Rebuilds the menu's items from the apps there are.
    virtual void updateItems();

protected:
    QWidget *loadView() override;

private:
    TableView *m_tableView = nullptr;
};

} // namespace orvanta
