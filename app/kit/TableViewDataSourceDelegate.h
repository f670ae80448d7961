#pragma once

#include "Base/Lists/DataSource.h"
#include "Base/Lists/DataSourceDelegate.h"
#include "kit/KitTableView.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <limits>
#include <set>
#include <vector>

namespace orvanta {

// Binds one of the library's list models to a kit table: the table's data
// source and delegate, and the list's delegate, which replays each report as
// one animated batch. Rows are counted by the owner's callback at every ask,
// never cached; the base reads no item and draws no cell (subclasses do).
//
// Kept by its screen in a std::shared_ptr (the list holds it weakly); the
// table belongs to its parent widget and is held as a QPointer. The table
// given at construction points back at the adaptor until the adaptor goes,
// which clears that (and a later table's) delegate and data source where they
// still name it. Replacing tableView only stores the new table.
//
// Main thread only.
template<DataSourceItem Item>
class TableViewDataSourceDelegate : public QObject,
                                    public TableDataSource,
                                    public TableDelegate,
                                    public DataSourceDelegate {
public:
    using Count = std::function<qint64()>;

    TableViewDataSourceDelegate(KitTableView *tableView, Count count)
        : m_insertAnimation(TableAnimation::effectFade)
        , m_clearAnimation(TableAnimation::effectFade)
        , m_removeAnimation(TableAnimation::effectFade | TableAnimation::slideUp)
        , m_tableView(tableView)
        , m_count(std::move(count))
        , m_attached(tableView)
    {
        if (tableView) {
            tableView->setDelegate(this);
            tableView->setDataSource(this);
        }
    }
    TableViewDataSourceDelegate(const TableViewDataSourceDelegate &) = delete;
    TableViewDataSourceDelegate &operator=(const TableViewDataSourceDelegate &) = delete;

    ~TableViewDataSourceDelegate() override
    {
        detach(m_attached);
        detach(m_tableView);
    }

    virtual KitTableView *tableView() const { return m_tableView; }
    virtual void setTableView(KitTableView *tableView) { m_tableView = tableView; }
    virtual TableAnimation insertAnimation() const { return m_insertAnimation; }
    virtual void setInsertAnimation(TableAnimation animation) { m_insertAnimation = animation; }
    virtual TableAnimation clearAnimation() const { return m_clearAnimation; }
    virtual void setClearAnimation(TableAnimation animation) { m_clearAnimation = animation; }
    virtual TableAnimation removeAnimation() const { return m_removeAnimation; }
    virtual void setRemoveAnimation(TableAnimation animation) { m_removeAnimation = animation; }
    virtual Count count() const { return m_count; }
    virtual void setCount(Count count) { m_count = std::move(count); }

    void dataSourceWithInserted(const std::vector<qint64> &positions) override
    {
        KitTableView *table = tableView();
        if (!table)
            return;
        table->beginUpdates();
        table->insertRows(rowSet(positions), insertAnimation());
        table->endUpdates();
    }

    void dataSourceWithUpdated(const std::vector<qint64> &positions) override
    {
        KitTableView *table = tableView();
        if (!table)
            return;
        table->beginUpdates();
        table->reloadData(rowSet(positions), { 0 });
        table->endUpdates();
    }

    void dataSourceWithRemoved(const std::vector<qint64> &positions) override
    {
        KitTableView *table = tableView();
        if (!table)
            return;
        // Every row going takes the clear animation.
        const TableAnimation animation
            = qint64(table->numberOfRows()) == qint64(positions.size()) ? clearAnimation() : removeAnimation();
        table->beginUpdates();
        table->removeRows(rowSet(positions), animation);
        table->endUpdates();
    }

    int numberOfRows(KitTableView *) override
    {
        const qint64 rows = m_count ? count()() : 0;
        return int(std::clamp<qint64>(rows, 0, std::numeric_limits<int>::max()));
    }

    QWidget *viewFor(KitTableView *, int, int) override { return nullptr; }

protected:
    // The reported positions as a set; those no table can have are left out
    // (and end in the table's safety reload).
    static std::set<int> rowSet(const std::vector<qint64> &positions)
    {
        std::set<int> rows;
        for (qint64 position : positions) {
            if (position >= 0 && position <= std::numeric_limits<int>::max())
                rows.insert(int(position));
        }
        return rows;
    }

private:
    void detach(KitTableView *table)
    {
        if (!table)
            return;
        if (table->delegate() == static_cast<TableDelegate *>(this))
            table->setDelegate(nullptr);
        if (table->dataSource() == static_cast<TableDataSource *>(this))
            table->setDataSource(nullptr);
    }

    TableAnimation m_insertAnimation;
    TableAnimation m_clearAnimation;
    TableAnimation m_removeAnimation;
    QPointer<KitTableView> m_tableView;
    Count m_count;
    QPointer<KitTableView> m_attached;
};

} // namespace orvanta
