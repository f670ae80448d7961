#pragma once

#include "kit/KitTableView.h"
#include "kit/Popover.h"
#include "kit/ViewController.h"

#include <QPointer>
#include <QStringList>

#include <functional>

namespace orvanta {

class PopoverWindowController;

// The small pop-up menu: a list of titles picked with the mouse or the keys
// (J/K and the arrows move, Return picks, Escape closes), the pick reported
// through the completion before the menu closes. Shown in the shared arrowed
// popover or in the shared popover window; each show makes a new menu. A menu
// coming on screen closes the hover tip in its window, which would cover its
// rows (the tip of the button that opened it sits where the menu opens).
class MenuViewController : public ViewController, public TableDataSource, public TableDelegate {
public:
    explicit MenuViewController(
        QStringList items = {}, std::function<void(int)> completion = {}, QObject *parent = nullptr);
    ~MenuViewController() override;

    static constexpr double rowHeight = 40;

    // Rows × the height of row 0; 0 without items.
    virtual double height();
    // The longest title (the first of equals) in the default sans font at 12
    // points, plus 60; 300 without items.
    virtual double width();
    // Closes whichever shared container shows this menu.
    void dismiss();

    const QStringList &items() const { return m_items; }
    KitTableView *tableView();

    // The menu shown last; null before the first show.
    static MenuViewController *current();
    // The shared containers, made on first use and owned by the PopoverOwner,
    // so that they go before the application object.
    static Popover &popover();
    static PopoverWindowController &popoverWindowController();
    // Whether either shared container shows a menu in window (a top-level),
    // not counting one closing.
    static bool isMenuShownIn(const QWidget *window);

    // In the shared arrowed popover at rect of view (a show closes the open one).
    static MenuViewController *show(const QStringList &items, const QRect &rect, QWidget *view,
        Popover::Edge preferredEdge, std::function<void(int)> completion);
    // In the shared popover window under sourceView.
    static MenuViewController *showWithPopoverWindow(
        const QStringList &items, QWidget *sourceView, QWidget *window, std::function<void(int)> completion);

    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

protected:
    QWidget *loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void highlight(int row);

    QStringList m_items;
    std::function<void(int)> m_completion;
    // Cleared when the table goes, which may be before this controller.
    QPointer<KitTableView> m_table;
    // Compared against while the table is being destroyed, when its
    // viewport() may no longer be called.
    QPointer<QWidget> m_viewport;
};

} // namespace orvanta
