/*
 * Serves a table that mixes threads, attachments, notes, tracked activity and two special rows:
 * their heights, their cells and what a click on them does. Each of these questions looks the row
 * up afresh through itemAt() and then goes by the item's kind. What must outlast a row's position
 * is kept by note id: a click flips whether a note is expanded, updateNoteHeight() records its
 * measured height, and heightOfRow() and viewFor() read the result. Chosen threads leave through
 * the shared state bus.
 */
#include "contacts/ResourceDataSourceDelegate.h"

#include "Base/Dispatch/TimeSource.h"
#include "Contacts/Resources/ResourceDataSource.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/NextEmitObservable.h"
#include "Observables/Scheduler.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/SystemLog.h"
#include "contacts/NotePreviewTableCellView.h"
#include "controls/AttachmentTableCellView.h"
#include "controls/ColorPalette.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/NotificationTableCellView.h"
#include "controls/TableRowView.h"
#include "rows/ThreadTableCellView.h"
#include "state/StateStore.h"

#include <QLayout>
#include <QPointer>

#include <cmath>
#include <limits>
#include <utility>

namespace orvanta {

namespace {

constexpr double threadRowHeight = 80;
constexpr double attachmentRowHeight = 60;
constexpr double activityRowHeight = 60;
constexpr double loadMoreRowHeight = 80;
constexpr double inboxZeroRowHeight = 20;
constexpr double collapsedNoteRowHeight = 80;
// Used from the moment a note is expanded until a usable height has been recorded for it.
constexpr double unmeasuredNoteRowHeight = 120;
// Added after the measured height is bounded, so the tallest note row is largestNoteHeight plus
// 40.
constexpr double noteRowMargin = 40;

bool hasThreadId(const std::optional<QString> &threadId)
{
    // An empty id counts as no thread, so no lookup or request is made with it.
    return threadId && !threadId->isEmpty();
}

} // namespace

ResourceDataSourceDelegate::ResourceDataSourceDelegate(ThreadStore &threadStore, Analytics &analytics,
    KitTableView *tableView, Lookup lookup, LookupMode lookupMode, DataSourceLookup dataSource, Count count)
    : TableViewDataSourceDelegate(tableView, std::move(count))
    , m_threadStore(threadStore)
    , m_lookup(std::move(lookup))
    , m_lookupMode(std::move(lookupMode))
    , m_dataSource(std::move(dataSource))
    , m_analytics(analytics)
{
}

ResourceDataSourceDelegate::~ResourceDataSourceDelegate()
{
    m_forever.dispose();
}

QVariantMap ResourceDataSourceDelegate::expandedNoteHeightMap() const
{
    QVariantMap heights;
    for (auto entry = m_expandedNoteHeight.cbegin(); entry != m_expandedNoteHeight.cend(); ++entry)
        heights.insert(entry.key(), entry.value());
    return heights;
}

void ResourceDataSourceDelegate::setExpandedNoteHeightMap(const QVariantMap &heights)
{
    // Built aside and then swapped in whole, so notes missing from the new map lose their recorded
    // height. Values that are no number are skipped; odd numbers are let in, since heightOfRow()
    // checks the range when it reads them.
    QHash<QString, double> copied;
    for (auto entry = heights.cbegin(); entry != heights.cend(); ++entry) {
        bool number = false;
        const double height = entry.value().toDouble(&number);
        if (number)
            copied.insert(entry.key(), height);
    }
    m_expandedNoteHeight = std::move(copied);
}

std::optional<ResourceDataSourceItem> ResourceDataSourceDelegate::itemAt(int row) const
{
    // Counted again for each question, because the list may have shrunk since the table last
    // asked. A missing count function means no rows.
    const qint64 rows = count() ? count()() : 0;
    if (row < 0 || row >= rows || !m_lookup)
        return std::nullopt;
    return lookup()(row);
}

bool ResourceDataSourceDelegate::isExpanded(const QString &noteId) const
{
    // A note never clicked has no entry and counts as collapsed.
    return m_expandedNotes.value(noteId, false);
}

std::optional<double> ResourceDataSourceDelegate::heightOfRow(KitTableView *, int row)
{
    using Case = ResourceDataSourceItem::Case;
    const std::optional<ResourceDataSourceItem> item = itemAt(row);
    if (!item)
        return std::nullopt;
    switch (item->kind()) {
    case Case::thread:
        return threadRowHeight;
    case Case::attachment:
        return attachmentRowHeight;
    case Case::activity:
        return activityRowHeight;
    case Case::loadMore:
        return loadMoreRowHeight;
    case Case::inboxZero:
        return inboxZeroRowHeight;
    case Case::contactNote: {
        const QString &id = item->contactNoteValue()->id;
        if (!isExpanded(id))
            return collapsedNoteRowHeight;
        const auto reported = m_expandedNoteHeight.constFind(id);
        // A height no layout can have counts as none; a huge one is bounded
        // so the table's sums of heights stay exact.
        if (reported == m_expandedNoteHeight.constEnd() || !std::isfinite(*reported) || *reported < 0)
            return unmeasuredNoteRowHeight;
        // A recorded 250 gives a row of 290. The note's own container is held to the same bound,
        // so the two stay in step for tall bodies.
        return std::min(*reported, largestNoteHeight) + noteRowMargin;
    }
    }
    return std::nullopt;
}

KitRowView *ResourceDataSourceDelegate::rowViewForRow(KitTableView *table, int row)
{
    return new TableRowView(row, table, ColorPalette::mist(), ColorPalette::translucentMist(), Qt::transparent);
}

QWidget *ResourceDataSourceDelegate::viewFor(KitTableView *table, int, int row)
{
    using Case = ResourceDataSourceItem::Case;
    const std::optional<ResourceDataSourceItem> item = itemAt(row);
    if (!item || !table)
        return nullptr;
    // A cell of another class under the identifier is given back unused.
    const auto take = [table]<class Cell>(const QString &identifier, Cell *) -> Cell * {
        // The class is deduced from the second argument, a typed null pointer that is not read.
        // The result is null both when the table has no such view and when the view is of another
        // class.
        QWidget *view = table->makeView(identifier);
        auto *cell = dynamic_cast<Cell *>(view);
        if (view && !cell)
            table->recycleView(view);
        return cell;
    };
    switch (item->kind()) {
    case Case::thread: {
        auto *cell = take(threadCell(), static_cast<ThreadTableCellView *>(nullptr));
        if (!cell)
            return nullptr;
        // Drawn and laid out again, within its row: the row's height is
        // the table's, so the row itself is not asked to lay out.
        cell->update();
        if (QLayout *own = cell->layout())
            own->invalidate();
        cell->configure(ThreadsDataSourceItem::thread(*item->threadValue(), ThreadsDataSourceItemSort::Internal), false,
            ThreadsDataSourceMode::of(ThreadsDataSourceMode::Kind::none));
        return cell;
    }
    case Case::attachment: {
        auto *cell = take(attachmentCell(), static_cast<AttachmentTableCellView *>(nullptr));
        if (cell)
            cell->configure(std::make_shared<Attachment>(*item->attachmentValue()));
        return cell;
    }
    case Case::contactNote: {
        const ContactNote &note = *item->contactNoteValue();
        // The two states use different cell classes, so toggling a note needs a new cell and not
        // just a new height.
        if (isExpanded(note.id)) {
            auto *cell = take(expandedNoteCell(), static_cast<NoteTableCellView *>(nullptr));
            if (cell)
                cell->configure(note, this);
            return cell;
        }
        auto *cell = take(collapsedNoteCell(), static_cast<NotePreviewTableCellView *>(nullptr));
        if (cell)
            cell->configure(note);
        return cell;
    }
    case Case::activity: {
        auto *cell = take(notificationCell(), static_cast<NotificationTableCellView *>(nullptr));
        if (!cell) {
            // Every table of a contact's resources carries this cell.
            static bool logged = false;
            // The flag is static, so the warning appears once per process however many tables and
            // rows lack the cell.
            if (!std::exchange(logged, true))
                qCWarning(systemLog()) << "contact resources: the table has no" << notificationCell()
                                       << "cell; tracking rows stay empty";
            return nullptr;
        }
        cell->configure(*item->activityValue(), false);
        return cell;
    }
    case Case::loadMore:
        if (auto *cell = take(loadMoreCell(), static_cast<LoadMoreTableCellView *>(nullptr))) {
            cell->configure();
            return cell;
        }
        // An empty cell stands in, so the row still has a view. A click on it still loads the next
        // page, as shouldSelectRow() tolerates a cell of another class.
        return new KitCellView;
    case Case::inboxZero:
        return new KitCellView;
    }
    return nullptr;
}

std::optional<bool> ResourceDataSourceDelegate::shouldSelectRow(KitTableView *table, int row)
{
    using Case = ResourceDataSourceItem::Case;
    // Comes from a click outside the rows or from noteTableCellViewShouldCollapse() when it has no
    // row to name; it clears the selection and opens nothing.
    if (row < 0) {
        if (table)
            table->deselectAll();
        return false;
    }
    const std::optional<ResourceDataSourceItem> item = itemAt(row);
    if (!item)
        return false;
    StateStore &bus = StateStore::sharedInstance();
    switch (item->kind()) {
    case Case::thread:
        // Of all the kinds, only a thread's click is counted here. The mail section is announced
        // before the thread that is to be shown in it.
        track(QStringLiteral("mail"));
        bus.emit(StateStoreAction::LsbFooterItemSelected { LSBFooterItem::mail });
        bus.emit(StateStoreAction::InteractionSelected { *item->threadValue() });
        return true;
    case Case::attachment: {
        const std::optional<QString> &threadId = item->attachmentValue()->threadId;
        if (!hasThreadId(threadId))
            return false;
        // Looked up once the click's own work is done; runs to its end on its
        // own. The value comes without a completion, which would hand it on
        // at once instead of after the wait; the subscription ends itself
        // when the value is in, which lets the wait's timer go.
        auto lookup = std::make_shared<std::optional<Disposable>>();
        *lookup = NextEmitObservable(true)
                      .debounce(durationFromSeconds(attachmentFollowUpSeconds), Scheduler::main())
                      .observeOn(Scheduler::main())
                      .subscribe([&threads = m_threadStore, id = *threadId, lookup](bool) {
                          // The slot holds the subscription and the subscription's handler holds
                          // the slot. Emptying the slot before disposing breaks that circle, so
                          // both can be freed.
                          if (std::optional<Disposable> own = std::exchange(*lookup, std::nullopt))
                              own->dispose();
                          // A thread the store doesn't have ends the matter quietly, unlike an
                          // activity row, which goes on to request it. The click has already been
                          // answered with true.
                          const std::optional<Thread> thread = threads.fetchThread(id);
                          if (!thread)
                              return;
                          StateStore::sharedInstance().emit(
                              StateStoreAction::LsbFooterItemSelected { LSBFooterItem::mail });
                          StateStore::sharedInstance().emit(StateStoreAction::InteractionSelected { *thread });
                      });
        return true;
    }
    case Case::contactNote: {
        const QString &id = item->contactNoteValue()->id;
        // Flipped before the table is told, since the table's questions about cell and height are
        // answered from this map. Without a table the flag still changes and shows at the next
        // load.
        m_expandedNotes.insert(id, !isExpanded(id));
        if (table) {
            // The reload swaps the cell for one of the other class; the second call makes the
            // table ask for the new height.
            table->reloadData({ row }, { 0 });
            table->noteHeightOfRowsChanged({ row });
        }
        return true;
    }
    case Case::activity: {
        const std::optional<QString> &threadId = item->activityValue()->threadId;
        if (!hasThreadId(threadId))
            return false;
        // A thread already in the store is announced at once. Otherwise it is requested, and the
        // row counts as selected before the answer is in.
        if (const std::optional<Thread> thread = m_threadStore.fetchThread(*threadId))
            emitThreadSelected(*thread);
        else
            openActivityThread(*threadId);
        return true;
    }
    case Case::loadMore: {
        if (KitTableView *own = tableView()) {
            if (auto *more = dynamic_cast<LoadMoreTableCellView *>(own->viewAt(0, row)))
                more->execute();
        }
        if (m_dataSource) {
            if (const std::shared_ptr<ResourceDataSource> list = dataSource()())
                list->nextPage();
        }
        // The row is not selected, so it can be clicked again for another page.
        return false;
    }
    case Case::inboxZero:
        return true;
    }
    return false;
}

void ResourceDataSourceDelegate::emitThreadSelected(const Thread &thread)
{
    // Mail comes first here as well. The announcement carries this object as its sender, which is
    // why openActivityThread() keeps it alive until the answer.
    StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { LSBFooterItem::mail });
    StateStore::sharedInstance().emit(StateStoreAction::ThreadSelected { thread, this });
}

void ResourceDataSourceDelegate::openActivityThread(const QString &threadId)
{
    // The request holds the adaptor, its sender, until it ends; the hold is
    // let go on the main thread, wherever the stream itself ends.
    auto held = std::make_shared<std::shared_ptr<ResourceDataSourceDelegate>>(weak_from_this().lock());
    // The strong hold is empty if no shared_ptr owns this object; then this weak pointer alone
    // keeps the handler from using a deleted delegate.
    QPointer<ResourceDataSourceDelegate> self(this);
    // Shared by value, error and completion. A stream that sends a value and then completes calls
    // it twice, and the second reset does nothing.
    const auto release = [held] { held->reset(); };
    m_threadStore.get(threadId)
        .observeOn(Scheduler::main())
        .subscribe(
            [self, release](const Thread &thread) {
                // Has to come before release(), which may let go of the last owner and destroy
                // this object.
                if (self)
                    self->emitThreadSelected(thread);
                release();
            },
            [release, threadId](const Error &) {
                qCInfo(systemLog()) << "contact resources: the tracked thread" << threadId.left(64)
                                    << "could not be fetched";
                release();
            },
            release);
}

void ResourceDataSourceDelegate::noteTableCellViewShouldCollapse(NoteTableCellView *cell)
{
    KitTableView *table = tableView();
    if (!table)
        return;
    // Collapsing is the click's own toggle: the note is expanded, so flipping it closes it.
    // Without a cell the row is -1, which just clears the selection.
    shouldSelectRow(table, cell ? table->rowForView(cell) : -1);
}

void ResourceDataSourceDelegate::updateNoteHeight(const ContactNote &note, double height)
{
    // Recorded before the checks below, so the height is there for heightOfRow() even if the list
    // or the table is missing now.
    m_expandedNoteHeight.insert(note.id, height);
    if (!m_dataSource)
        return;
    const std::shared_ptr<ResourceDataSource> list = dataSource()();
    if (!list)
        return;
    // The row is found anew from the note, since rows may have been added or removed while the
    // body loaded. A note no longer in the list has no position.
    const std::optional<qint64> position = list->position(ResourceDataSourceItem::contactNote(note).identifier());
    KitTableView *table = tableView();
    if (!position || !table || *position > std::numeric_limits<int>::max())
        return;
    // Only the height is announced as changed. The cell is not reloaded, so the body that was just
    // measured stays in place.
    table->noteHeightOfRowsChanged({ int(*position) });
}

void ResourceDataSourceDelegate::track(const QString &segmentType)
{
    m_analytics.track(
        AnalyticsEvent::ContactInteraction, QVariantMap { { QStringLiteral("segmentType"), segmentType } });
}

} // namespace orvanta
