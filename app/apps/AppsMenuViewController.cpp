#include "apps/AppsMenuViewController.h"

#include "controls/TableView.h"

namespace orvanta {

void AppsMenuViewController::updateItems()
{
    tableView()->reloadData();
}

} // namespace orvanta
