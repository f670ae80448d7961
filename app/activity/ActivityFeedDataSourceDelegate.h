#pragma once

#include "Activity/ActivityDataSourceItem.h"
#include "Observables/CancelableDisposable.h"
#include "kit/TableViewDataSourceDelegate.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class ActivityDataSource;
class StateStore;
struct Thread;
class ThreadStore;
class UserStore;

// The adaptor of the activity feed's table, over an ActivityDataSource read
// only through the owner's callbacks.
//
// | item     | height | cell ("...Cell") | click                                   |
// |----------|--------|------------------|-----------------------------------------|
// | activity | 56     | notification     | its thread: footer to mail, then        |
// |          |        |                  | threadSelected with this as the sender  |
// | loadMore | 56     | loadMore         | spinner, then the list's next page      |
// | empty    | 274    | emptyState       | nothing                                 |
//
// The owner registers the cells. A click on an activity whose thread is not
// stored asks the service; a later such click ends the earlier request, so
// the last click decides what opens. After the first insertion of activity
// rows (outside the onboarding flow, the user's feed flag still false) the
// flag is set and sent, and the feed's tip shows beside the first row two
// seconds later.
//
// Kept by its owner in a std::shared_ptr (the list holds it weakly). Main
// thread only.
class ActivityFeedDataSourceDelegate : public TableViewDataSourceDelegate<ActivityDataSourceItem> {
public:
    using Lookup = std::function<ActivityDataSourceItem(qint64 row)>;
    using DataSourceLookup = std::function<std::shared_ptr<ActivityDataSource>()>;

    static QString notificationCell() { return QStringLiteral("notificationCell"); }
    static QString loadMoreCell() { return QStringLiteral("loadMoreCell"); }
    static QString emptyStateCell() { return QStringLiteral("emptyStateCell"); }
    static constexpr double rowHeight = 56;
    static constexpr double emptyRowHeight = 274;
    static constexpr double tipDelaySeconds = 2;

    ActivityFeedDataSourceDelegate(ThreadStore &threadStore, UserStore &userStore, StateStore &states,
        KitTableView *tableView, Lookup lookup, DataSourceLookup dataSource, Count count);
    ~ActivityFeedDataSourceDelegate() override;

    void dataSourceWithInserted(const std::vector<qint64> &positions) override;

    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;
    bool decidesSelection() const override { return true; }

private:
    qint64 rows() const;
    // The item of a row; empty at or past the count.
    ActivityDataSourceItem itemAt(qint64 row) const;
    void offerTip();
    void emitThreadSelected(const Thread &thread);

    ThreadStore &m_threadStore;
    UserStore &m_userStore;
    StateStore &m_states;
    Lookup m_lookup;
    DataSourceLookup m_dataSource;
    // The pending thread fetch of the last click.
    CancelableDisposable m_cancelable;
};

} // namespace orvanta
