#pragma once

#include "Contacts/Resources/ResourceDataSourceItem.h"
#include "Contacts/Resources/ResourceDataSourceMode.h"
#include "Observables/CompositeDisposable.h"
#include "contacts/NoteTableCellView.h"
#include "kit/TableViewDataSourceDelegate.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class Analytics;
class ResourceDataSource;
class ThreadStore;

// The adaptor of the contact sidebar's table: one contact's threads, files,
// notes, tracking events and the load-more row, over a ResourceDataSource.
//
// | item       | height                   | cell ("...Cell")         | click                         |
// |------------|--------------------------|--------------------------|-------------------------------|
// | thread     | 80                       | swipeCompactThread       | footer to mail, interaction   |
// | attachment | 60                       | attachment               | its stored thread, 0.3 s on   |
// | note       | 80; open: reported + 40, | collapsedNote or         | flips it: its row reloaded    |
// |            | 120 before a report      | expandedNote             | and measured again            |
// | activity   | 60                       | notification             | footer to mail, threadSelected|
// | loadMore   | 80                       | loadMore, else empty     | next page, never selected     |
// | inboxZero  | 20                       | an empty cell            | nothing                       |
//
// Cells come from the table's registry; the owner registers them, and a row
// whose cell is missing gets no view (load-more an empty one). A tracking
// row's thread not stored is asked of the service; that request holds the
// adaptor until it ends. Reported note heights outside 0 to 20,000 are
// bounded: not finite or below 0 count as none, above as 20,000.
//
// The list is read only through the callbacks. Kept by its owner in a
// std::shared_ptr (the list holds it weakly). Main thread only.
class ResourceDataSourceDelegate : public TableViewDataSourceDelegate<ResourceDataSourceItem>,
                                   public NoteTableCellViewDelegate,
                                   public std::enable_shared_from_this<ResourceDataSourceDelegate> {
public:
    using Lookup = std::function<ResourceDataSourceItem(qint64 row)>;
    using LookupMode = std::function<ResourceDataSourceMode()>;
    using DataSourceLookup = std::function<std::shared_ptr<ResourceDataSource>()>;

    static QString threadCell() { return QStringLiteral("swipeCompactThreadCell"); }
    static QString attachmentCell() { return QStringLiteral("attachmentCell"); }
    static QString collapsedNoteCell() { return QStringLiteral("collapsedNoteCell"); }
    static QString expandedNoteCell() { return QStringLiteral("expandedNoteCell"); }
    static QString notificationCell() { return QStringLiteral("notificationCell"); }
    static QString loadMoreCell() { return QStringLiteral("loadMoreCell"); }
    static constexpr double attachmentFollowUpSeconds = 0.3;
    static constexpr double largestNoteHeight = 20000;

    ResourceDataSourceDelegate(ThreadStore &threadStore, Analytics &analytics, KitTableView *tableView, Lookup lookup,
        LookupMode lookupMode, DataSourceLookup dataSource, Count count);
    ~ResourceDataSourceDelegate() override;

    virtual Lookup lookup() const { return m_lookup; }
    virtual void setLookup(Lookup lookup) { m_lookup = std::move(lookup); }
    virtual LookupMode lookupMode() const { return m_lookupMode; }
    virtual void setLookupMode(LookupMode mode) { m_lookupMode = std::move(mode); }
    virtual DataSourceLookup dataSource() const { return m_dataSource; }
    virtual void setDataSource(DataSourceLookup dataSource) { m_dataSource = std::move(dataSource); }
    virtual const CompositeDisposable &forever() const { return m_forever; }
    virtual void setForever(CompositeDisposable forever) { m_forever = std::move(forever); }
    // Per note id: true while shown in full.
    virtual const QHash<QString, bool> &expandedNotes() const { return m_expandedNotes; }
    virtual void setExpandedNotes(QHash<QString, bool> notes) { m_expandedNotes = std::move(notes); }
    // Per note id: the last content height reported.
    virtual const QHash<QString, double> &expandedNoteHeight() const { return m_expandedNoteHeight; }
    virtual void setExpandedNoteHeight(QHash<QString, double> heights) { m_expandedNoteHeight = std::move(heights); }
    // The height map as numbers by id, a copy either way; entries that are
    // not numbers are left out.
    QVariantMap expandedNoteHeightMap() const;
    void setExpandedNoteHeightMap(const QVariantMap &heights);

    // A note's content height, as its expanded cell measured it: kept, and
    // its row (if listed) measured again, nothing reloaded.
    void updateNoteHeight(const ContactNote &note, double height);

    // Table delegate.
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;
    // Typing never selects a row.
    bool shouldTypeSelect() const { return false; }
    QString typeSelectString(KitTableView *, int, int) override { return {}; }
    bool decidesSelection() const override { return true; }

    // The collapse button of an expanded note: flips it as a click on its
    // row would, leaving the selection alone.
    void noteTableCellViewShouldCollapse(NoteTableCellView *cell) override;

private:
    std::optional<ResourceDataSourceItem> itemAt(int row) const;
    bool isExpanded(const QString &noteId) const;
    void track(const QString &segmentType);
    void openActivityThread(const QString &threadId);
    void emitThreadSelected(const Thread &thread);

    ThreadStore &m_threadStore;
    Lookup m_lookup;
    LookupMode m_lookupMode;
    DataSourceLookup m_dataSource;
    CompositeDisposable m_forever;
    QHash<QString, bool> m_expandedNotes;
    QHash<QString, double> m_expandedNoteHeight;
    Analytics &m_analytics;
};

} // namespace orvanta
