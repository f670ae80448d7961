#pragma once

#include "Observables/CompositeDisposable.h"
#include "kit/KitTableView.h"
#include "kit/ViewController.h"
#include "mainwindow/LSBFooterItemTableCellView.h"
#include "state/LSBFooterItem.h"
#include "state/LibraryStores.h"

#include <QPointer>

#include <functional>
#include <vector>

namespace orvanta {

class StateStoreAction;

namespace kit {
class LayoutConstant;
}

// The strip at the foot of the left sidebar: Mail, Vuradadu (the apps),
// Contacts and Options in a table of 50-high cells, one row of equal columns
// while the sidebar is expanded, one column of rows while it is collapsed.
//
// The footer never switches panes: a press announces the item on the state
// bus and the highlight follows what the bus reports (lsbFooterItemSelected,
// composeNewDraft: Mail), whoever emitted it. leftSideBarCollapsed reloads the
// table in the new mode at once; its columns, widths and height follow at the
// next layout of the footer's view (a resize or a layout request), so a
// highlight change in between may name cells the table does not have yet,
// which the table leaves out. The table selects no row. Three seconds after
// each appearance it offers the Vuradadu tip, or once that was shown, the
// Contacts one.
//
// Options opens the footer menu, which lives with the shell above this
// floor: the shell installs the opener at launch (setMenuOpener).
// Subscriptions live in forever(). Main thread only.
class LSBFooterViewController : public ViewController,
                                public TableDataSource,
                                public TableDelegate,
                                public LSBFooterItemTableCellViewDelegate {
public:
    explicit LSBFooterViewController(const LibraryStores &stores);
    ~LSBFooterViewController() override;

    static constexpr double rowHeight = 50;
    static constexpr double tipDelaySeconds = 3.0;
    static QString cellIdentifier() { return QStringLiteral("cell"); }

    // Opens the footer menu above anchor, in window.
    using MenuOpener = std::function<void(QWidget *anchor, QWidget *window)>;
    static void setMenuOpener(MenuOpener opener);
    // Nothing opens while no opener is installed.
    static void openMenu(QWidget *anchor, QWidget *window);

    const std::vector<LSBFooterItem> &items() const { return m_items; }
    // A list of another length lays the table out again.
    void setItems(std::vector<LSBFooterItem> items);
    LSBFooterItem selectedItem() const { return m_selectedItem; }
    bool collapsed() const { return m_collapsed; }
    const CompositeDisposable &forever() const { return m_forever; }
    // The cells last made for the apps and Contacts items; null before.
    LSBFooterItemTableCellView *appsItemCell() const { return m_appsItemCell; }
    LSBFooterItemTableCellView *contactsCell() const { return m_contactsCell; }
    // Made with the view.
    KitTableView *tableView();
    // The table's height, which the sidebar gives the footer's container.
    kit::LayoutConstant *tableViewHeightConstraint() const { return m_tableViewHeight; }
    // Called when the table's height changes.
    void setHeightChanged(std::function<void()> changed) { m_heightChanged = std::move(changed); }

    // Columns, widths and height for the mode and the items.
    virtual void updateTableLayout();
    virtual void updateItems();
    // The cells of every item but Options made again.
    virtual void reloadItems();
    // Highlights the item; the highlighted one again changes nothing.
    virtual void selectItem(LSBFooterItem item);

    // TableDataSource
    int numberOfRows(KitTableView *table) override;
    // TableDelegate
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *, int) override { return false; }

    // LSBFooterItemTableCellViewDelegate
    void footerItemSelected(LSBFooterItem item) override { selectItem(item); }

    void viewWillAppear() override;
    void viewDidAppear() override;
    // After each layout of the view: the items, the table's layout, and the
    // table laid out at once so new widths apply in the same pass.
    virtual void viewDidLayout();

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    virtual void subscribeTeamStore();
    virtual void subscribeStateStore();

private:
    void handleStateAction(const StateStoreAction &action);
    void offerOnboardingTip();
    void layoutTable();

    TeamStore &m_teamStore;
    UserStore &m_userStore;
    std::vector<LSBFooterItem> m_items;
    LSBFooterItem m_selectedItem = LSBFooterItem::mail;
    bool m_collapsed = false;
    CompositeDisposable m_forever;
    QPointer<LSBFooterItemTableCellView> m_appsItemCell;
    QPointer<LSBFooterItemTableCellView> m_contactsCell;
    QPointer<KitTableView> m_tableView;
    kit::LayoutConstant *m_tableViewHeight;
    std::function<void()> m_heightChanged;
};

} // namespace orvanta
