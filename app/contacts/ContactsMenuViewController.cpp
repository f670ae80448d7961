#include "contacts/ContactsMenuViewController.h"

#include "controls/TableView.h"

namespace orvanta {

void ContactsMenuViewController::reloadItems()
{
    tableView()->reloadData();
}

} // namespace orvanta
