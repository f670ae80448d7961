#pragma once

#include "kit/KitTableView.h"
#include "kit/ViewController.h"
#include "popovers/FilterPickerParts.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class DesignableView;
class List;
class TableView;
class TextField;
class UserStore;

// What the list picker tells its opener; the opener decides what a choice
// means.
class ListsViewControllerDelegate {
public:
    virtual ~ListsViewControllerDelegate() = default;
    virtual void listWasSelected(const std::shared_ptr<List> &list) = 0;
    // The filter text exactly as typed, blanks included; may be empty.
    virtual void newListWasEnteredWithName(const QString &name) = 0;
    // Once per disappearance: after a choice, and when the popover closes
    // without one.
    virtual void listsViewControllerWillDisappear() = 0;
};

// The list picker ("ThreadDetail"/"listsViewController"): a filter field over
// a table of the signed-in user's lists, and a last row that offers to create
// a list named as typed. A choice (a click, Return, keys in the table) tells
// the delegate, then dismisses the picker; one choice is made in each
// showing. It files nothing, creates nothing
// and keeps nothing: every use reads the user's lists afresh. Names are plain
// text. Main thread only.
class ListsViewController : public ViewController, public TableDataSource, public TableDelegate {
public:
    static QString storyboard() { return QStringLiteral("ThreadDetail"); }
    static QString identifier() { return QStringLiteral("listsViewController"); }
    static QString cellIdentifier() { return QStringLiteral("listCell"); }
    static constexpr double rowHeight = 30;
    static constexpr int width = 260;
    static constexpr int height = 290;

    // The commands the filter field's keys give.
    using Command = filterpicker::Command;

    explicit ListsViewController(UserStore &userStore, QObject *parent = nullptr);
    ~ListsViewController() override;

    ListsViewControllerDelegate *delegate() const { return m_delegate; }
    // The delegate must outlive the picker or be cleared first.
    void setDelegate(ListsViewControllerDelegate *delegate) { m_delegate = delegate; }
    // The row last chosen; none before a choice.
    std::optional<int> clickedRow() const { return m_clickedRow; }

    // The signed-in user's lists (read afresh at each use, but once for all
    // the rows of a filter change's reload) but those being deleted, those whose
    // lower-cased name holds the lower-cased filter text (when there is
    // one), ordered by lower-cased name in code points after canonical
    // composition: never the locale's order. None with nobody signed in.
    std::vector<std::shared_ptr<List>> lists() const;
    QString filterText() const;

    DesignableView *backgroundView();
    TextField *textField();
    TableView *tableView();

    // The filter field's keys; false: not handled, the field's own way.
    bool doCommand(Command command);
    // After each change of the filter: reloads and moves the selection one
    // row down (the first row when none was selected; the last stays).
    void filterDidChange();

    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    // Chooses the row; always lets it be selected.
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

    void viewWillDisappear() override;

protected:
    QWidget *loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(int row);

    UserStore &m_userStore;
    ListsViewControllerDelegate *m_delegate = nullptr;
    std::optional<int> m_clickedRow;
    bool m_chosen = false;
    // The lists as one reload reads them, while it runs.
    std::optional<std::vector<std::shared_ptr<List>>> m_reloadLists;
    QPointer<DesignableView> m_backgroundView;
    QPointer<TextField> m_textField;
    QPointer<TableView> m_tableView;
    // The same views, for the event filter.
    QPointer<QWidget> m_rootWidget;
    QPointer<QWidget> m_fieldWidget;
};

} // namespace orvanta
