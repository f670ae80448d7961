#pragma once

#include "kit/KitTableView.h"
#include "kit/PopoverContentRules.h"
#include "kit/ViewController.h"

#include "Base/Network/PlaceSearch.h"
#include "Calendar/CalendarBackend.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvanta {

class CalendarStore;
class PopoverWindowController;

// Told of a pick in a popover list, and asked to close it on Escape.
class PopoverTableViewControllerDelegate {
public:
    virtual ~PopoverTableViewControllerDelegate() = default;
    virtual void popoverTableViewControllerIndexSelected(int index) = 0;
    virtual void popoverTableViewControllerShouldDismiss() = 0;
};

// What a popover list's data source adds to the table's: the list's height.
class PopoverTableViewControllerDataSourceProtocol : public TableDataSource, public TableDelegate {
public:
    virtual double height() const = 0;
};

// The rows of a text list: one per item, the chosen one in blue; a pick is
// reported to the delegate and never kept as a selection.
class PopoverTableViewControllerDataSource final : public PopoverTableViewControllerDataSourceProtocol {
public:
    PopoverTableViewControllerDataSource(KitTableView *tableView, QStringList items,
        PopoverTableViewControllerDelegate *delegate, std::optional<int> selectedIndex = std::nullopt);

    static constexpr double rowHeight = 28.0;
    static constexpr int maxRows = 7;

    // min(items, 7) × (28 + 2.5) + 10.
    double height() const override;

    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

private:
    KitTableView *m_table;
    QStringList m_items;
    PopoverTableViewControllerDelegate *m_delegate;
    std::optional<int> m_selectedIndex;
};

// A short list of choices in a popover under a control. A click in it leaves
// the popover that opened it open; Escape, with any modifiers, asks the
// delegate to dismiss; no other key does anything.
class PopoverTableViewController : public ViewController, public PopoverContentRules {
public:
    explicit PopoverTableViewController(QObject *parent = nullptr);
    ~PopoverTableViewController() override;

    // Becomes popover's content (popover then owns it) and shows the items
    // under anchor, taking the keyboard. No items: nothing is shown.
    void show(const QStringList &items, std::optional<int> selectedIndex, PopoverTableViewControllerDelegate *delegate,
        QWidget *anchor, PopoverWindowController *popover, QWidget *in);

    // The places found for a location field, under anchor and as wide as
    // it, at the list's height (LocationsTableViewControllerDataSource);
    // closed by a click outside. Unlike show(), the keyboard stays where it
    // is: the user types on in the field. selectedIndex −1 is none.
    void showLocations(const std::vector<Place> &places, int selectedIndex,
        PopoverTableViewControllerDelegate *delegate, QWidget *anchor, PopoverWindowController *popover, QWidget *in);

    // The calendar chooser under anchor (CalendarAccountsTableViewControllerDataSource):
    // as wide as the title of most characters in the system font at 12 px
    // plus 50, at least the anchor's width, at the list's height; closed by a
    // click outside, open across clicks in it. No calendars: nothing shown.
    void showCalendars(const std::vector<LocalCalendar> &calendars, int selectedIndex,
        PopoverTableViewControllerDelegate *delegate, QWidget *anchor, PopoverWindowController *popover, QWidget *in,
        CalendarStore &store);

    KitTableView *tableView();
    std::optional<int> selectedIndex() const { return m_selectedIndex; }
    PopoverTableViewControllerDataSourceProtocol *dataSourceDelegate() const { return m_dataSource.get(); }

    // The width of a text list: its longest item (the first of equals) in the
    // default sans font at 12 points, plus 60; at least the anchor's width.
    static int listWidth(const QStringList &items, int anchorWidth);
    // The calendar chooser's: the title of most characters at 12 px, plus 50.
    static int calendarListWidth(const std::vector<LocalCalendar> &calendars, int anchorWidth);

    bool keepsOpenerOpen() const override { return true; }
    bool escapeCloses() const override { return false; }

protected:
    QWidget *loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Cleared when the table goes, which may be before this controller.
    QPointer<KitTableView> m_table;
    std::unique_ptr<PopoverTableViewControllerDataSourceProtocol> m_dataSource;
    PopoverTableViewControllerDelegate *m_delegate = nullptr;
    std::optional<int> m_selectedIndex;
};

} // namespace orvanta
