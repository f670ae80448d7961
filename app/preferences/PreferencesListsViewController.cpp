/*
 * Shows the signed-in user's lists as table rows and refills the table when the pane appears or a
 * row reports a change. Both paths go through sorted() and then setLists(), which stores the
 * records in m_lists and reloads the table. The table then calls back into numberOfRows() and
 * viewFor(), which read m_lists by row index. Each cell gets this pane as its delegate, so a
 * finished rename or removal comes back through listsChanged() and starts the round again.
 */
#include "preferences/PreferencesListsViewController.h"

#include "controls/TableView.h"
#include "preferences/PreferencesListTableCellView.h"

#include "Observables/Scheduler.h"
#include "User/List.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace orvanta {

PreferencesListsViewController::PreferencesListsViewController(UserStore &users, ListStore &listStore, QObject *parent)
    : ViewController(parent)
    , m_users(users)
    , m_listStore(listStore)
{
}

PreferencesListsViewController::~PreferencesListsViewController()
{
    // Null if the view was never loaded or the table is already destroyed. Otherwise the table may
    // outlive this object and must not keep raw pointers to it.
    if (m_tableView) {
        m_tableView->setDelegate(nullptr);
        m_tableView->setDataSource(nullptr);
    }
}

void PreferencesListsViewController::viewDidLoad()
{
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The pane is a group of the Advanced pane, titled as its others are.
    auto *title = new QLabel(QStringLiteral("Lists"));
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    m_tableView = new TableView;
    // The frame shape comes before the height because frameWidth() depends on it: with a frame 1
    // wide the height is 10 * 20 + 2 = 202.
    m_tableView->setFrameShape(QFrame::Box);
    // Ten rows in view; more scroll inside the table.
    m_tableView->setFixedHeight(int(rowHeight) * visibleRows + 2 * m_tableView->frameWidth());
    m_tableView->setRowHeight(rowHeight);
    m_tableView->setSelectionHighlightStyle(KitTableView::HighlightStyle::none);
    m_tableView->registerCell(PreferencesListTableCellView::identifier(),
        [this] { return new PreferencesListTableCellView(m_users, m_listStore); });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    layout->addWidget(m_tableView);
}

TableView *PreferencesListsViewController::tableView()
{
    view();
    return m_tableView;
}

QList<std::shared_ptr<List>> PreferencesListsViewController::sorted(QList<std::shared_ptr<List>> lists)
{
    // Keys made once: QString compares UTF-16 units, which puts characters
    // beyond the first plane (emoji) before U+E000..U+FFFF; code points do not.
    std::vector<std::pair<QList<uint>, std::shared_ptr<List>>> keyed;
    keyed.reserve(size_t(lists.size()));
    // std::move is only a cast here; the pointer moves inside emplace_back, after name() has been
    // read. Entries must not be null.
    for (std::shared_ptr<List> &list : lists)
        keyed.emplace_back(list->name().toLower().toUcs4(), std::move(list));
    // Only the keys are compared, so "Work" and "work" tie and keep their incoming order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<std::shared_ptr<List>> ordered;
    ordered.reserve(qsizetype(keyed.size()));
    for (auto &entry : keyed)
        ordered.append(std::move(entry.second));
    return ordered;
}

void PreferencesListsViewController::setLists(const QList<std::shared_ptr<List>> &lists)
{
    // Stored before the reload, which reads the rows back from m_lists.
    m_lists = lists;
    if (m_tableView)
        m_tableView->reloadData();
}

void PreferencesListsViewController::viewDidAppear()
{
    ViewController::viewDidAppear();
    view();
    if (const std::shared_ptr<User> user = m_users.currentUser())
        setLists(sorted(user->lists()));
}

int PreferencesListsViewController::numberOfRows(KitTableView *)
{
    return int(m_lists.size());
}

QWidget *PreferencesListsViewController::viewFor(KitTableView *table, int, int row)
{
    if (row < 0 || row >= m_lists.size())
        return nullptr;
    QWidget *made = table->makeView(PreferencesListTableCellView::identifier());
    auto *cell = dynamic_cast<PreferencesListTableCellView *>(made);
    // A view of another type goes back to the table instead of being dropped.
    if (!cell) {
        if (made)
            table->recycleView(made);
        return nullptr;
    }
    cell->setDelegate(this);
    cell->configure(m_lists.at(row));
    return cell;
}

std::optional<double> PreferencesListsViewController::heightOfRow(KitTableView *, int)
{
    return rowHeight;
}

void PreferencesListsViewController::listsChanged(const std::shared_ptr<User> &user)
{
    if (!isMainThread()) {
        QPointer<PreferencesListsViewController> self(this);
        // The captured shared_ptr keeps the user alive until the main thread runs this.
        Scheduler::main().schedule([self, user] {
            if (self)
                self->listsChanged(user);
        });
        return;
    }
    if (user)
        setLists(sorted(user->lists()));
}

} // namespace orvanta
