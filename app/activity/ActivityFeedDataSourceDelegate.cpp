/*
 * Answers the feed table's questions about height, row background, cell and click by asking the
 * owner's callbacks afresh for the row's item, so no copy of the list is kept here. Item reads
 * pass through one bounds check that turns a row out of range into the empty item. Clicks leave as
 * actions on the state store: a stored thread is announced at once, a missing one after a fetch
 * that comes back on the main thread. Insertions also lead to the onboarding tip, whose flag is
 * written before the delayed show.
 */
#include "activity/ActivityFeedDataSourceDelegate.h"

#include "Activity/ActivityDataSource.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/SystemLog.h"
#include "User/Session/UserStore.h"
#include "controls/ColorPalette.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/NotificationTableCellView.h"
#include "controls/TableRowView.h"
#include "popovers/OnboardingTip.h"
#include "popovers/TooltipViewController.h"
#include "state/AppGlobals.h"
#include "state/StateStore.h"

#include <QPointer>

#include <utility>

namespace orvanta {

namespace {

using Case = ActivityDataSourceItem::Case;

// A table without the feed's cells is a wiring fault; said once a kind.
void logMissingCell(const QString &identifier)
{
    // The list is static, so it is shared by all feeds in the process. It has no lock and relies
    // on calls staying on the main thread.
    static QStringList told;
    if (told.contains(identifier))
        return;
    told << identifier;
    qCWarning(systemLog()) << "activity feed: the table has no" << identifier << "cell of its kind";
}

} // namespace

ActivityFeedDataSourceDelegate::ActivityFeedDataSourceDelegate(ThreadStore &threadStore, UserStore &userStore,
    StateStore &states, KitTableView *tableView, Lookup lookup, DataSourceLookup dataSource, Count count)
    : TableViewDataSourceDelegate(tableView, std::move(count))
    , m_threadStore(threadStore)
    , m_userStore(userStore)
    , m_states(states)
    , m_lookup(std::move(lookup))
    , m_dataSource(std::move(dataSource))
{
}

ActivityFeedDataSourceDelegate::~ActivityFeedDataSourceDelegate()
{
    // Ends a fetch still pending, so its result has no adaptor left to announce it.
    m_cancelable.dispose();
}

qint64 ActivityFeedDataSourceDelegate::rows() const
{
    // An unset count callback reads as an empty table, which makes itemAt() give the empty item
    // for any row.
    return count() ? count()() : 0;
}

ActivityDataSourceItem ActivityFeedDataSourceDelegate::itemAt(qint64 row) const
{
    // The count is read at each call, because the list can shrink between the table's question and
    // the answer. With 3 rows, rows 0 to 2 reach the lookup, while -1 and 3 give the empty item.
    if (row < 0 || row >= rows() || !m_lookup)
        return ActivityDataSourceItem::empty();
    return m_lookup(row);
}

// The base class handles the insertion before the tip is considered. The positions play no part in
// the tip: offerTip() looks only at what row 0 holds now.
void ActivityFeedDataSourceDelegate::dataSourceWithInserted(const std::vector<qint64> &positions)
{
    TableViewDataSourceDelegate::dataSourceWithInserted(positions);
    offerTip();
}

void ActivityFeedDataSourceDelegate::offerTip()
{
    std::optional<Onboarding> onboarding = UserStore::onboarding();
    // No record yet: asked again at the next insertion.
    if (!onboarding || onboarding->activityFeed || m_states.inOnboarding())
        return;
    // The placeholder row is an insertion too, but there is no activity to point at yet. The flag
    // stays false here, so a later insertion can still offer the tip.
    if (rows() <= 0 || itemAt(0).kind() == Case::empty)
        return;
    // Set and sent first, so the tip is offered once even when no row shows
    // by the time it is due.
    onboarding->activityFeed = true;
    // The record changed above is a local copy; this call is what hands the new flag to the store.
    m_userStore.updateOnboarding(*onboarding);
    // The table can be destroyed during the two seconds, so it is held by a guarded pointer and
    // checked when the timer fires. The user store is held by a plain pointer and has to outlive
    // the wait.
    QPointer<KitTableView> table(tableView());
    UserStore *users = &m_userStore;
    app::delay(tipDelaySeconds, [table, users] {
        if (!table)
            return;
        if (QWidget *first = table->viewAt(0, 0))
            TooltipViewController::show(*users, OnboardingTip::Kind::ActivityFeed, first);
    });
}

std::optional<double> ActivityFeedDataSourceDelegate::heightOfRow(KitTableView *, int row)
{
    // A row past the count reads as empty and so gets 274, not 56.
    return itemAt(row).kind() == Case::empty ? emptyRowHeight : rowHeight;
}

KitRowView *ActivityFeedDataSourceDelegate::rowViewForRow(KitTableView *table, int row)
{
    // Rows of one look serve each other as they scroll out and in.
    static const QString emptyRow = QStringLiteral("activityEmptyRow");
    static const QString activityRow = QStringLiteral("activityRow");
    // The plain look needs both an empty item and at most one row. An empty item met in a longer
    // list, such as row 5 of 5 read just after a removal, keeps the activity look.
    const bool empty = rows() <= 1 && itemAt(row).kind() == Case::empty;
    if (KitRowView *reused = table->makeRowView(empty ? emptyRow : activityRow))
        return reused;
    TableRowView *made = nullptr;
    if (empty) {
        made = new TableRowView(row, table, Qt::white, QColor(), Qt::transparent);
    } else {
        QColor selected = ColorPalette::translucentMist();
        // Half opacity sets the selected colour apart from the same mist passed below at its own
        // opacity.
        selected.setAlphaF(0.5);
        made = new TableRowView(row, table, selected, ColorPalette::translucentMist(), Qt::transparent);
    }
    // Without the identifier, makeRowView() above could not find this row again by its look.
    KitTableView::setIdentifier(made, empty ? emptyRow : activityRow);
    return made;
}

QWidget *ActivityFeedDataSourceDelegate::viewFor(KitTableView *table, int, int row)
{
    if (!table)
        return nullptr;
    const ActivityDataSourceItem item = itemAt(row);
    // A cell of another class under the identifier is given back unused.
    const auto take = [table]<class Cell>(const QString &identifier, Cell *) -> Cell * {
        QWidget *view = table->makeView(identifier);
        auto *cell = dynamic_cast<Cell *>(view);
        if (view && !cell)
            table->recycleView(view);
        if (!cell)
            logMissingCell(identifier);
        return cell;
    };
    switch (item.kind()) {
    case Case::loadMore:
        if (auto *cell = take(loadMoreCell(), static_cast<LoadMoreTableCellView *>(nullptr))) {
            cell->configure();
            return cell;
        }
        return nullptr;
    case Case::empty:
        // The placeholder takes no data from the item, so it needs neither the cast nor a
        // configure call.
        return table->makeView(emptyStateCell());
    case Case::activity:
        if (auto *cell = take(notificationCell(), static_cast<NotificationTableCellView *>(nullptr))) {
            cell->configure(*item.activityValue(), true);
            return cell;
        }
        return nullptr;
    }
    return nullptr;
}

std::optional<bool> ActivityFeedDataSourceDelegate::shouldSelectRow(KitTableView *, int row)
{
    if (row < 0 || row > rows())
        return false;
    const ActivityDataSourceItem item = itemAt(row);
    switch (item.kind()) {
    case Case::empty:
        return false;
    case Case::loadMore: {
        // The spinner starts before the page is asked for. The cell may be missing or of another
        // class; the page is requested all the same.
        if (KitTableView *own = tableView()) {
            if (auto *more = dynamic_cast<LoadMoreTableCellView *>(own->viewAt(0, row)))
                more->execute();
        }
        // After the screen's cleanup there is no list: the row only spins.
        if (m_dataSource) {
            if (const std::shared_ptr<ActivityDataSource> list = m_dataSource())
                list->nextPage();
        }
        return true;
    }
    case Case::activity:
        break;
    }
    // The reference points into the local item, which lives to the end of this method. The fetch
    // outlives that, so it captures its own copy of the id.
    const std::optional<QString> &threadId = item.activityValue()->threadId;
    if (!threadId || threadId->isEmpty())
        return false;
    // The last click decides: an earlier fetch still running ends here.
    m_cancelable.dispose();
    // The earlier fetch is ended even when this thread is stored. Otherwise its late answer would
    // replace the thread opened here.
    if (const std::optional<Thread> thread = m_threadStore.fetchThread(*threadId)) {
        emitThreadSelected(*thread);
        return true;
    }
    QPointer<ActivityFeedDataSourceDelegate> self(this);
    const QString id = *threadId;
    m_cancelable.add(m_threadStore.get(id)
                         .observeOn(Scheduler::main())
                         .subscribe(
                             [self](const Thread &thread) {
                                 if (self)
                                     self->emitThreadSelected(thread);
                             },
                             [id](const Error &) {
                                 // At most 64 characters of the id go into the log.
                                 qCInfo(systemLog())
                                     << "activity feed: the thread" << id.left(64) << "could not be fetched";
                             }));
    // The row is selected while the fetch is still running; the thread is announced when it
    // arrives.
    return true;
}

void ActivityFeedDataSourceDelegate::emitThreadSelected(const Thread &thread)
{
    // The footer goes first, so the mail section is chosen before the thread is announced. The
    // sender lets the feed's screen recognise its own selection and keep the row marked.
    m_states.emit(StateStoreAction::LsbFooterItemSelected { LSBFooterItem::mail });
    m_states.emit(StateStoreAction::ThreadSelected { thread, this });
}

} // namespace orvanta
