#pragma once

#include "kit/ViewController.h"

namespace orvanta {

class TableView;

// A menu the left sidebar shows in one of its sections in place of the tab
// table: a navy table whose rows the section's own menu fills. Until a menu
// has items the table answers no rows.
class SidebarMenuViewController : public ViewController {
public:
    // The menu's table, the scroll view the sidebar fades; made with the view.
    TableView *tableView();

protected:
    QWidget *loadView() override;

private:
    TableView *m_tableView = nullptr;
};

} // namespace orvanta
