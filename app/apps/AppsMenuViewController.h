#pragma once

#include "controls/SidebarMenuViewController.h"
#include "state/AppsMenuItem.h"

#include <memory>
#include <vector>

namespace orvanta {

struct LibraryStores;

// What the apps menu may ask of its owner: whether rows are compact (30
// high) or not (50). Nothing adopts it yet, so rows are 30 high.
class AppsMenuViewControllerDelegate {
public:
    virtual ~AppsMenuViewControllerDelegate() = default;
    virtual bool usesCompactRows() = 0;
};

// The left sidebar's apps menu, shown in the apps section in place of the
// tab table: "Campaigns" and "Team Analytics", each drawn with the sidebar's
// own row cell on its navy. Choosing a row announces its app on the state bus
// (appsMenuItemSelected), every time, from mouse or keys; the apps panel shows
// it. The menu opens nothing itself, subscribes to nothing, and its selection
// made by the program (at load) announces nothing. Main thread only.
class AppsMenuViewController : public SidebarMenuViewController {
public:
    explicit AppsMenuViewController(const LibraryStores &stores);
    ~AppsMenuViewController() override;

    // The rows, campaigns first. The table reloads only when their number
    // changes, so later calls leave the rows and the selection as they are.
    void updateItems();

    const std::vector<AppsMenuItem> &items() const { return m_items; }
    void setItems(std::vector<AppsMenuItem> items);

    AppsMenuViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(AppsMenuViewControllerDelegate *delegate) { m_delegate = delegate; }

    static constexpr double compactRowHeight = 30;
    static constexpr double rowHeight = 50;
    static constexpr double titleInset = 50;
    static QString cellIdentifier() { return QStringLiteral("leftSideBarTableCellView"); }

protected:
    void viewDidLoad() override;

private:
    class Rows;
    friend class Rows;
    double heightOfRow() const;
    QWidget *cellFor(int row);
    bool shouldSelectRow(int row);

    const LibraryStores &m_stores;
    std::shared_ptr<Rows> m_rows;
    AppsMenuViewControllerDelegate *m_delegate = nullptr;
    std::vector<AppsMenuItem> m_items;
};

} // namespace orvanta
