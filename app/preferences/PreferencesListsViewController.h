#pragma once

#include "kit/KitTableView.h"
#include "kit/ViewController.h"
#include "preferences/PreferencesListTableCellViewDelegate.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace orvanta {

class List;
class ListStore;
class TableView;
class UserStore;

// The lists pane, a group titled "Lists": the signed-in user's lists in a table, one row
// (PreferencesListTableCellView) per list, every row 20 high, sorted by the
// name lower-cased and then by code point. The rows rename and remove their
// own lists; the pane fills the table each time it appears, from the user
// store's current user (nobody signed in keeps what it shows), and on a row's
// report shows the refreshed user's lists, so a removed list's row goes at
// once and a renamed one takes its sorted place.
//
// The records are shared with the user, not copied. lists is read and written
// on the main thread; a report that reaches the pane on another thread is
// carried over to it first.
class PreferencesListsViewController : public ViewController,
                                       public TableDataSource,
                                       public TableDelegate,
                                       public PreferencesListTableCellViewDelegate {
public:
    static constexpr double rowHeight = 20.0;
    static constexpr int visibleRows = 10;

    PreferencesListsViewController(UserStore &users, ListStore &listStore, QObject *parent = nullptr);
    ~PreferencesListsViewController() override;

    // Sorted as shown; the same records as the user's.
    static QList<std::shared_ptr<List>> sorted(QList<std::shared_ptr<List>> lists);

    const QList<std::shared_ptr<List>> &lists() const { return m_lists; }
    // Every assignment reloads the table, when there is one.
    void setLists(const QList<std::shared_ptr<List>> &lists);
    TableView *tableView();

    void viewDidAppear() override;

    // TableDataSource, TableDelegate
    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;

    // PreferencesListTableCellViewDelegate; any thread.
    void listsChanged(const std::shared_ptr<User> &user) override;

protected:
    void viewDidLoad() override;

private:
    UserStore &m_users;
    ListStore &m_listStore;
    QList<std::shared_ptr<List>> m_lists;
    QPointer<TableView> m_tableView;
};

} // namespace orvanta
