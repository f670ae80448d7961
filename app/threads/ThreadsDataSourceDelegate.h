#pragma once

#include "Observables/CompositeDisposable.h"
#include "ThreadList/ThreadsDataSource.h"
#include "kit/TableViewDataSourceDelegate.h"
#include "rows/ThreadTableCellView.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class Analytics;

// The kind of thread list a screen asks for; kept, never read here (cells
// follow the list's mode and the density preference).
enum class ThreadsDataSourceDelegateType { Default, Compact, Attachments };
QString rawValue(ThreadsDataSourceDelegateType type);
std::optional<ThreadsDataSourceDelegateType> threadsDataSourceDelegateTypeFromRawValue(const QString &raw);

// The adaptor of the thread list: heights by density (110 expanded, 80
// compact, 75 for a contact's files), the cells by identifier
// ("swipeThreadCell", "swipeCompactThreadCell", "loadMoreCell",
// "attachmentCell", each registered on the table), and the select decision
// that turns a click or key into the state bus's event: threadSelected (the
// adaptor as sender), draftSelected, the footer switch and
// interactionSelected in a contact's list, the next page for the load-more
// row of a mail or contact list. A thread selected elsewhere clears this
// table's selection; a mail list's emptied selection is reported as
// threadsSelected with none. A density change fades and reloads the table.
//
// Dragged rows: each one item holding its thread's record as compact JSON
// under threadType ("null" for a row without a thread), the thread from the
// row's cell, else from the list at that row. Updated rows that still show
// the same conversation (same id, message count and box) are refreshed in
// their cell; the others are reloaded in one batch. Either way only the
// named rows on screen are laid out again; rows off screen are made and
// measured when they scroll in.
//
// The list is read only through the four callbacks, which must answer from
// one list at every moment. Main thread only.
class ThreadsDataSourceDelegate : public TableViewDataSourceDelegate<ThreadsDataSourceItem>,
                                  public ThreadTableCellViewDelegate {
public:
    using Lookup = std::function<ThreadsDataSourceItem(qint64 row)>;
    using LookupMode = std::function<ThreadsDataSourceMode()>;
    using DataSourceLookup = std::function<std::shared_ptr<ThreadsDataSource>()>;

    static QString threadType() { return QStringLiteral("application/x-orvanta-thread+json"); }
    static constexpr double attachmentFollowUpSeconds = 0.3;

    ThreadsDataSourceDelegate(const LibraryStores &stores, KitTableView *tableView,
        ThreadsDataSourceDelegateType cellType, Lookup lookup, LookupMode lookupMode, DataSourceLookup dataSource,
        Count count);
    ~ThreadsDataSourceDelegate() override;

    // Makes the table's cells by identifier, as the screen's table holds them.
    static void registerCells(const LibraryStores &stores, KitTableView *tableView);

    virtual ThreadsDataSourceDelegateType cellType() const { return m_cellType; }
    virtual void setCellType(ThreadsDataSourceDelegateType type) { m_cellType = type; }
    virtual Lookup lookup() const { return m_lookup; }
    virtual void setLookup(Lookup lookup) { m_lookup = std::move(lookup); }
    virtual LookupMode lookupMode() const { return m_lookupMode; }
    virtual void setLookupMode(LookupMode mode) { m_lookupMode = std::move(mode); }
    virtual DataSourceLookup dataSource() const { return m_dataSource; }
    virtual void setDataSource(DataSourceLookup dataSource) { m_dataSource = std::move(dataSource); }
    virtual const CompositeDisposable &forever() const { return m_forever; }
    virtual void setForever(CompositeDisposable forever) { m_forever = std::move(forever); }

    // Table delegate.
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;
    // Typing never selects rows.
    QString typeSelectString(KitTableView *, int, int) override { return {}; }
    bool decidesSelection() const override { return true; }
    void selectionDidChange();
    std::optional<PasteboardItem> pasteboardWriterForRow(KitTableView *table, int row) override;

    bool shouldAllowSwipeActions() const;
    void swipeActionDidFinish(ThreadTableCellView *cell) override;
    void dataSourceWithInserted(const std::vector<qint64> &positions) override;
    void dataSourceWithUpdated(const std::vector<qint64> &positions) override;
    // The height every row of a list in that mode has, at the density.
    double rowHeight(const ThreadsDataSourceMode &mode) const;

protected:
    void subscribePreferenceStore();
    void subscribeStateStore();

private:
    ThreadsDataSourceMode mode() const;
    // Every row has the height of the mode and density.
    double rowHeight() const { return rowHeight(mode()); }
    // Runs a change of the table with the rows' height read once for it: the
    // table asks it of every row inserted or reloaded.
    void withRowHeight(const std::function<void()> &change);
    void startAttachmentFollowUp(const QString &threadId);
    void track(const QString &segmentType);

    const LibraryStores &m_stores;
    ThreadsDataSourceDelegateType m_cellType;
    Lookup m_lookup;
    LookupMode m_lookupMode;
    DataSourceLookup m_dataSource;
    CompositeDisposable m_forever;
    std::optional<double> m_rowHeight;
};

} // namespace orvanta
