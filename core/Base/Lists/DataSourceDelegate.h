#pragma once

#include <QtGlobal>

#include <vector>

namespace orvanta {

// The receiver of a DataSource's change reports: row positions inserted,
// updated in place, or removed. Each report comes after the list already shows
// the change and before the next one, synchronously on the list's thread, so a
// table that reads the list's count or rows inside a report sees exactly what
// it has applied so far. The positions belong to the receiver. Reading the
// list inside a report is fine; changing it there is a programming error.
class DataSourceDelegate {
public:
    virtual ~DataSourceDelegate();

    virtual void dataSourceWithInserted(const std::vector<qint64> &positions) = 0;
    virtual void dataSourceWithUpdated(const std::vector<qint64> &positions) = 0;
    virtual void dataSourceWithRemoved(const std::vector<qint64> &positions) = 0;
};

} // namespace orvanta
