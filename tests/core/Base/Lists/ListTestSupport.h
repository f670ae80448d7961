#pragma once

// The row type and list the list-model tests drive: rows keyed by a string,
// ordered by a date, and equal when their dates are equal (as thread rows
// are), so an updated row with an unchanged date keeps its place.

#include "Base/Lists/DataSource.h"
#include "support/RecordingDataSourceDelegate.h"

#include <QString>

#include <memory>
#include <ostream>
#include <vector>

namespace orvanta::test {

struct Row {
    QString key;
    int date = 0;
    int version = 0;

    QString identifier() const { return key; }
    bool operator==(const Row &other) const { return date == other.date; }
    bool operator<(const Row &other) const { return date < other.date; }
};

// The same row in every field, not only the same place.
inline bool same(const Row &a, const Row &b)
{
    return a.key == b.key && a.date == b.date && a.version == b.version;
}

inline void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.key.toStdString() << "@" << row.date << "v" << row.version;
}

class TestList : public DataSource<Row, int> {
public:
    static std::shared_ptr<TestList> create(int mode = 0, std::weak_ptr<DataSourceDelegate> delegate = {})
    {
        std::shared_ptr<TestList> list(new TestList(mode, std::move(delegate)));
        list->set(list->mode());
        return list;
    }

    using DataSource::clear;
    using DataSource::remove;
    using DataSource::update;

    std::vector<QString> keys() const
    {
        std::vector<QString> keys;
        for (const Row &row : *this)
            keys.push_back(row.key);
        return keys;
    }

private:
    TestList(int mode, std::weak_ptr<DataSourceDelegate> delegate)
        : DataSource(mode, std::move(delegate), "TestList")
    {
    }
};

using Recorder = RecordingDataSourceDelegate<TestList>;

// A list with a recording delegate attached.
struct WatchedList {
    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
    std::shared_ptr<TestList> list = TestList::create(0, delegate);

    WatchedList() { delegate->watch(list); }
};

} // namespace orvanta::test
