/*
 * Builds a navy table that answers no rows until a menu gives it another source and delegate.
 * tableView() asks for the view first, because the table is made in loadView().
 */
#include "controls/SidebarMenuViewController.h"

#include "controls/ColorPalette.h"
#include "controls/TableView.h"

namespace orvanta {

namespace {

// No items yet: the table answers no rows.
class NoItems : public TableDataSource, public TableDelegate {
public:
    int numberOfRows(KitTableView *) override { return 0; }
    QWidget *viewFor(KitTableView *, int, int) override { return nullptr; }
};

NoItems &noItems()
{
    // One stateless object serves all the menus; it lives until the program exits, so the tables
    // can keep its address.
    static NoItems none;
    return none;
}

} // namespace

QWidget *SidebarMenuViewController::loadView()
{
    m_tableView = new TableView;
    m_tableView->setFrameShape(QFrame::NoFrame);
    QPalette palette = m_tableView->viewport()->palette();
    // Both roles are set, so the ground is navy whichever of them the viewport fills with.
    palette.setColor(QPalette::Window, ColorPalette::navy());
    palette.setColor(QPalette::Base, ColorPalette::navy());
    m_tableView->viewport()->setPalette(palette);
    m_tableView->viewport()->setAutoFillBackground(true);
    m_tableView->setDataSource(&noItems());
    m_tableView->setDelegate(&noItems());
    return m_tableView;
}

TableView *SidebarMenuViewController::tableView()
{
    view();
    return m_tableView;
}

} // namespace orvanta
