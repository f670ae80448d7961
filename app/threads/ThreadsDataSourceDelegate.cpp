/*
 * Answers the table's questions about a thread list by calling the list's callbacks afresh each
 * time, so that no rows are kept here; a row is checked against the count before it is looked up.
 * Selections leave through the shared state store and those made elsewhere come back through the
 * same store, with the sender telling the two apart. Changes of the list arrive as positions,
 * which are either refreshed in their cells or passed to the base class. The subscriptions and the
 * delayed follow-ups share one disposable, which ends them with the adaptor.
 */
#include "threads/ThreadsDataSourceDelegate.h"

#include "Base/Dispatch/TimeSource.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "Reporting/Analytics.h"
#include "User/Preferences.h"
#include "User/Session/PreferenceStore.h"
#include "controls/AttachmentTableCellView.h"
#include "controls/ColorPalette.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/TableRowView.h"
#include "kit/TableTransitions.h"
#include "state/StateStore.h"
#include "threads/ThreadsTableView.h"

#include <QJsonDocument>
#include <QPointer>

namespace orvanta {

namespace {

const QString expandedCell = QStringLiteral("swipeThreadCell");
const QString compactCell = QStringLiteral("swipeCompactThreadCell");
const QString loadMoreCell = QStringLiteral("loadMoreCell");
const QString attachmentCell = QStringLiteral("attachmentCell");
constexpr double densityFadeSeconds = 0.2;

bool isAttachmentList(const ThreadsDataSourceMode &mode)
{
    return mode.kind == ThreadsDataSourceMode::Kind::interactions && mode.attachmentsOnly;
}

bool swipeAllowedIn(const ThreadsDataSourceMode &mode)
{
    return mode.kind == ThreadsDataSourceMode::Kind::mail || mode.kind == ThreadsDataSourceMode::Kind::search;
}

DisplayMode density()
{
    return Preferences::sharedPreferences()->settings().displayMode;
}

} // namespace

// The empty string at the end answers only a value outside the enum.
QString rawValue(ThreadsDataSourceDelegateType type)
{
    switch (type) {
    case ThreadsDataSourceDelegateType::Default:
        return QStringLiteral("default");
    case ThreadsDataSourceDelegateType::Compact:
        return QStringLiteral("compact");
    case ThreadsDataSourceDelegateType::Attachments:
        return QStringLiteral("attachments");
    }
    return {};
}

// Goes through rawValue for each listed type, so the two directions cannot disagree; a type added
// to the enum must be added to this list too. The match is exact: "compact" gives Compact,
// "Compact" gives nothing.
std::optional<ThreadsDataSourceDelegateType> threadsDataSourceDelegateTypeFromRawValue(const QString &raw)
{
    for (auto type : { ThreadsDataSourceDelegateType::Default, ThreadsDataSourceDelegateType::Compact,
             ThreadsDataSourceDelegateType::Attachments }) {
        if (rawValue(type) == raw)
            return type;
    }
    return std::nullopt;
}

ThreadsDataSourceDelegate::ThreadsDataSourceDelegate(const LibraryStores &stores, KitTableView *tableView,
    ThreadsDataSourceDelegateType cellType, Lookup lookup, LookupMode lookupMode, DataSourceLookup dataSource,
    Count count)
    : TableViewDataSourceDelegate(tableView, std::move(count))
    , m_stores(stores)
    , m_cellType(cellType)
    , m_lookup(std::move(lookup))
    , m_lookupMode(std::move(lookupMode))
    , m_dataSource(std::move(dataSource))
{
    if (tableView) {
        // Drops of threads are the sidebar's; the table takes only these.
        tableView->registerForDraggedTypes({ threadType() });
        // With this adaptor as the context, the connection ends when either the table or the
        // adaptor is destroyed.
        QObject::connect(tableView, &KitTableView::selectionDidChange, this, [this] { selectionDidChange(); });
    }
    subscribePreferenceStore();
    subscribeStateStore();
}

ThreadsDataSourceDelegate::~ThreadsDataSourceDelegate()
{
    m_forever.dispose();
}

// The makers hold the stores by reference and run whenever the table needs a new cell, so the
// stores must outlive the table's use of them. The identifiers are the ones viewFor asks for, and
// each must go on making the class that viewFor casts to.
void ThreadsDataSourceDelegate::registerCells(const LibraryStores &stores, KitTableView *tableView)
{
    tableView->registerCell(expandedCell, [&stores] { return ThreadTableCellView::make(stores, expandedCell); });
    tableView->registerCell(compactCell, [&stores] { return ThreadTableCellView::make(stores, compactCell); });
    tableView->registerCell(loadMoreCell, [] { return new LoadMoreTableCellView; });
    tableView->registerCell(
        attachmentCell, [&stores] { return new AttachmentTableCellView(stores.messageStore(), stores.userStore()); });
}

// Without a mode callback the list counts as none: no swipes, no attachment cells, and threads are
// still selected as in a mail list.
ThreadsDataSourceMode ThreadsDataSourceDelegate::mode() const
{
    return m_lookupMode ? lookupMode()() : ThreadsDataSourceMode::of(ThreadsDataSourceMode::Kind::none);
}

void ThreadsDataSourceDelegate::subscribePreferenceStore()
{
    QPointer<ThreadsDataSourceDelegate> self(this);
    m_forever.add(
        m_stores.preferenceStore().observeOn(Scheduler::main()).subscribe([self](const PreferenceStoreAction &action) {
            if (!self || action.kind() != PreferenceStoreAction::Case::displayMode)
                return;
            if (KitTableView *table = self->tableView()) {
                kit::addFadeTransition(table, densityFadeSeconds);
                // The heights change with the density, so the reload runs with the new height read
                // once for all its rows.
                self->withRowHeight([table] { table->reloadData(); });
            }
        }));
}

void ThreadsDataSourceDelegate::subscribeStateStore()
{
    QPointer<ThreadsDataSourceDelegate> self(this);
    m_forever.add(
        StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([self](const StateStoreAction &action) {
            const auto *selected = action.payload<StateStoreAction::ThreadSelected>();
            // The adaptor's own event comes back here too; without the sender test a click would
            // clear the selection it had just made.
            if (!self || !selected || selected->sender == self.data())
                return;
            KitTableView *table = self->tableView();
            if (!table)
                return;
            // A copy of the selection, since deselecting rows changes the set while the loop runs.
            const std::set<int> rows = table->selectedRowIndexes();
            for (int row : rows)
                table->deselectRow(row);
        }));
}

// A contact's list of files is 75 whatever the density; the same contact's list of conversations
// follows the density, 110 or 80.
double ThreadsDataSourceDelegate::rowHeight(const ThreadsDataSourceMode &mode) const
{
    if (isAttachmentList(mode))
        return 75;
    return density() == DisplayMode::Expanded ? 110 : 80;
}

void ThreadsDataSourceDelegate::withRowHeight(const std::function<void()> &change)
{
    // Nested changes keep the outer one's reading.
    if (m_rowHeight) {
        change();
        return;
    }
    // While the change runs, heightOfRow answers with this value; it is reset afterwards so that a
    // later question sees a new mode or density.
    m_rowHeight = rowHeight();
    change();
    m_rowHeight.reset();
}

std::optional<double> ThreadsDataSourceDelegate::heightOfRow(KitTableView *, int)
{
    // The preferences are read once per change of the table, not per row.
    return m_rowHeight ? *m_rowHeight : rowHeight();
}

void ThreadsDataSourceDelegate::dataSourceWithInserted(const std::vector<qint64> &positions)
{
    withRowHeight([this, &positions] { TableViewDataSourceDelegate::dataSourceWithInserted(positions); });
}

KitRowView *ThreadsDataSourceDelegate::rowViewForRow(KitTableView *table, int row)
{
    return new TableRowView(row, table, ColorPalette::mist(), ColorPalette::translucentMist(), ColorPalette::clear());
}

QWidget *ThreadsDataSourceDelegate::viewFor(KitTableView *table, int, int row)
{
    // The mode and the row's item are read once for the cell.
    const ThreadsDataSourceMode current = mode();
    // A missing count callback stands for an empty list, here and in the other methods.
    const qint64 rows = count() ? count()() : 0;
    if (isAttachmentList(current)) {
        auto *cell = dynamic_cast<AttachmentTableCellView *>(table->makeView(attachmentCell));
        if (cell && row >= 0 && row < rows)
            cell->configure(lookup()(row));
        return cell;
    }
    auto *cell = dynamic_cast<ThreadTableCellView *>(
        table->makeView(density() == DisplayMode::Expanded ? expandedCell : compactCell));
    if (cell) {
        cell->update();
        cell->updateGeometry();
        // Makes the cell report a finished swipe to swipeActionDidFinish.
        cell->setDelegate(this);
    }
    if (rows <= 0 || row < 0 || row >= rows)
        return nullptr;
    const ThreadsDataSourceItem item = lookup()(row);
    if (item.kind() == ThreadsDataSourceItem::Kind::loadMore) {
        if (auto *more = dynamic_cast<LoadMoreTableCellView *>(table->makeView(loadMoreCell))) {
            // The thread cell made above waits for the next row.
            if (cell)
                table->recycleView(cell);
            more->configure();
            return more;
        }
    }
    if (cell)
        cell->configure(item, swipeAllowedIn(current), current);
    return cell;
}

// Decides on the selection and also sends its events, so calling it acts as a click would. False
// keeps the row from being selected.
std::optional<bool> ThreadsDataSourceDelegate::shouldSelectRow(KitTableView *table, int row)
{
    using Kind = ThreadsDataSourceItem::Kind;
    const qint64 rows = count() ? count()() : 0;
    if (row < 0 || row >= rows) {
        // A negative row means that no row was hit and clears the selection; a row past the end is
        // refused and leaves the selection as it is.
        if (row < 0)
            table->deselectAll();
        return false;
    }
    const ThreadsDataSourceItem item = lookup()(row);
    switch (item.kind()) {
    case Kind::thread: {
        const Thread &thread = *item.threadValue();
        if (mode().kind == ThreadsDataSourceMode::Kind::interactions) {
            track(QStringLiteral("mail"));
            // The switch to mail goes out before the conversation, so listeners get the two in
            // that order.
            StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { LSBFooterItem::mail });
            StateStore::sharedInstance().emit(StateStoreAction::InteractionSelected { thread });
        } else {
            StateStore::sharedInstance().emit(StateStoreAction::ThreadSelected { thread, this });
        }
        return true;
    }
    case Kind::draft:
        StateStore::sharedInstance().emit(StateStoreAction::DraftSelected { item.draftValue() });
        return true;
    case Kind::attachment: {
        const std::shared_ptr<Attachment> &attachment = item.attachmentValue();
        // A file is reached through its conversation, so one without a thread id cannot be opened
        // and its row is refused.
        if (!attachment || !attachment->threadId || attachment->threadId->isEmpty())
            return false;
        track(QStringLiteral("attachment"));
        startAttachmentFollowUp(*attachment->threadId);
        return true;
    }
    case Kind::contact:
    case Kind::inboxZero:
        return false;
    case Kind::loadMore: {
        // In mail and contact lists the row acts as a button: it asks for the next page and is
        // never selected, so it can be pressed again. In other modes it is selected like a plain
        // row and loads nothing.
        const ThreadsDataSourceMode::Kind kind = mode().kind;
        if (kind != ThreadsDataSourceMode::Kind::mail && kind != ThreadsDataSourceMode::Kind::interactions)
            return true;
        if (auto *more = dynamic_cast<LoadMoreTableCellView *>(table->viewAt(0, row)))
            more->execute();
        if (m_dataSource) {
            if (const std::shared_ptr<ThreadsDataSource> list = dataSource()())
                list->nextPage();
        }
        return false;
    }
    }
    return false;
}

void ThreadsDataSourceDelegate::track(const QString &segmentType)
{
    m_stores.analytics().track(
        AnalyticsEvent::ContactInteraction, QVariantMap { { QStringLiteral("segmentType"), segmentType } });
}

// The action holds the id and the thread store, not the adaptor or the attachment. The thread is
// fetched when the delay is over, so one that is gone from the store by then sends nothing.
void ThreadsDataSourceDelegate::startAttachmentFollowUp(const QString &threadId)
{
    // Looked up once the click's own work is done; a screen gone meanwhile
    // ends it (the handle is filed in forever).
    m_forever.add(Scheduler::main().scheduleAfter(
        durationFromSeconds(attachmentFollowUpSeconds), [threadId, &threads = m_stores.threadStore()] {
            if (const std::optional<Thread> thread = threads.fetchThread(threadId))
                StateStore::sharedInstance().emit(StateStoreAction::InteractionSelected { *thread });
        }));
}

void ThreadsDataSourceDelegate::selectionDidChange()
{
    KitTableView *table = tableView();
    if (!table || mode().kind != ThreadsDataSourceMode::Kind::mail || !table->selectedRowIndexes().empty())
        return;
    StateStore::sharedInstance().emit(StateStoreAction::ThreadsSelected { {} });
}

std::optional<PasteboardItem> ThreadsDataSourceDelegate::pasteboardWriterForRow(KitTableView *table, int row)
{
    auto *cell = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, row));
    std::optional<Thread> thread = cell ? cell->thread() : std::nullopt;
    // A row out of view has no cell: the list's thread at that row stands in.
    if (!cell && row >= 0 && count() && row < count()()) {
        const ThreadsDataSourceItem item = lookup()(row);
        if (item.kind() == ThreadsDataSourceItem::Kind::thread)
            thread = item.threadValue();
    }
    if (cell) {
        // Being listed gives the cell its white card look, which the table takes off again as the
        // drag moves.
        if (auto *threads = dynamic_cast<ThreadsTableView *>(table))
            threads->addDraggingCell(cell);
    }
    // The null is written by hand because a QJsonDocument holds only an object or an array.
    const QByteArray data
        = thread ? QJsonDocument(thread->json()).toJson(QJsonDocument::Compact) : QByteArrayLiteral("null");
    return PasteboardItem { { threadType(), data } };
}

bool ThreadsDataSourceDelegate::shouldAllowSwipeActions() const
{
    return swipeAllowedIn(mode());
}

// Moves the selection on from a swiped row, which must still be in the list when this is called.
// With five rows, a swipe on selected row 2 selects row 3; on row 4, the last, next is 5 and the
// selection goes back to row 3. A single row has no neighbour and nothing happens.
void ThreadsDataSourceDelegate::swipeActionDidFinish(ThreadTableCellView *cell)
{
    KitTableView *table = tableView();
    if (!table || table->selectedRowIndexes().empty())
        return;
    // The set is ordered, so this is the lowest selected row on screen: 3 for a selection of 1 and
    // 3.
    const int last = *table->selectedRowIndexes().rbegin();
    const qint64 rows = count() ? count()() : 0;
    if (rows == 0)
        return;
    const int next = last + 1;
    const int previous = last - 1;
    if (next > table->numberOfRows() || last >= rows)
        return;
    const ThreadsDataSourceItem item = lookup()(last);
    if (item.kind() == ThreadsDataSourceItem::Kind::thread) {
        const std::optional<Thread> &swiped = cell ? cell->thread() : std::nullopt;
        // A swipe on some other thread than the selected one leaves the selection where it is.
        if (!swiped || swiped->id != item.threadValue()->id)
            return;
    }
    int target = next;
    if (next == table->numberOfRows()) {
        if (previous < 0)
            return;
        target = previous;
    }
    table->selectRowIndexes({ target }, false);
    // Called by hand for its events, so that the newly selected row is also opened; the answer is
    // not needed.
    shouldSelectRow(table, target);
}

void ThreadsDataSourceDelegate::dataSourceWithUpdated(const std::vector<qint64> &positions)
{
    using Kind = ThreadsDataSourceItem::Kind;
    std::vector<qint64> reload;
    KitTableView *table = tableView();
    const ThreadsDataSourceMode current = mode();
    const bool swiping = swipeAllowedIn(current);
    const qint64 rows = count() ? count()() : 0;
    for (qint64 position : positions) {
        // A position that does not fit an int becomes -1, finds no cell and goes to the reload.
        const int row = position >= 0 && position <= std::numeric_limits<int>::max() ? int(position) : -1;
        auto *cell = table && row >= 0 ? dynamic_cast<ThreadTableCellView *>(table->viewAt(0, row)) : nullptr;
        if (!cell || !cell->item() || position >= rows) {
            reload.push_back(position);
            continue;
        }
        const ThreadsDataSourceItem fresh = lookup()(row);
        const ThreadsDataSourceItem &old = *cell->item();
        if (fresh.kind() == Kind::draft && old.kind() == Kind::draft) {
            cell->configure(fresh, false, current);
            continue;
        }
        if (fresh.kind() == Kind::thread && old.kind() == Kind::thread) {
            const Thread &now = *fresh.threadValue();
            const Thread &before = *old.threadValue();
            // A thread of three messages that gets a fourth, or moves to another box, is reloaded;
            // one whose other details changed keeps its cell and is configured anew. The id guards
            // against a cell that still shows the row's former thread.
            if (now.id == before.id && now.messages.size() == before.messages.size() && now.box == before.box) {
                cell->configure(ThreadsDataSourceItem::thread(now, current.sort()), swiping, current);
                continue;
            }
        }
        reload.push_back(position);
    }
    // Gets only what was not refreshed above: for positions 0, 1 and 2, where just 1 gained a
    // message, the visible cells of 0 and 2 are configured and 1 is passed on.
    TableViewDataSourceDelegate::dataSourceWithUpdated(reload);
}

} // namespace orvanta
