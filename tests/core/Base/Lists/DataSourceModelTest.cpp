// The list model against a plain re-statement of its rules on a vector (every
// later key rewritten on each change), under a long seeded run of random
// changes over few keys and many equal dates: rows, positions, the recorded
// placeholder and every report must agree after each step, and the delegate's
// mirror must agree inside each report.
#include "ListTestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdio>
#include <map>
#include <optional>
#include <random>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The rules as stated, with no care for cost.
struct ReferenceList {
    std::vector<Row> data;
    // Must hold exactly the keys of data with their current indexes, so every erase or insert is
    // followed by a rewrite of the entries behind it.
    std::map<QString, qint64> locations;
    std::optional<Row> empty;
    // The key recorded when the placeholder is put in. It can outlive the row: clear(), or
    // removing the row by its key, leaves it set until an update() of another key drops it.
    std::optional<QString> emptyIdentifier;
    std::vector<ListReport> reports;

    // Entries before first are left alone, so callers pass the lowest position whose entry may be
    // stale. With first at the end of data nothing happens.
    void rekeyFrom(qint64 first)
    {
        for (qint64 i = first; i < qint64(data.size()); ++i)
            locations[data[i].key] = i;
    }

    void update(const Row &item)
    {
        const QString id = item.key;
        if (emptyIdentifier && *emptyIdentifier != id) {
            const QString placeholder = *emptyIdentifier;
            // emptyIdentifier is still set here, so remove() sees the placeholder's own key and
            // skips updateEmptyState(), which could put it straight back. If the row was already
            // cleared away, nothing is reported and the key is just forgotten.
            remove(placeholder);
            emptyIdentifier.reset();
        }
        std::optional<qint64> old;
        if (const auto found = locations.find(id); found != locations.end()) {
            old = found->second;
            // Equality is tested before order, so an equal row stays put even among rows out of
            // order. It is still stored, because equal rows may differ in version.
            if (data[*old] == item) {
                data[*old] = item;
                reports.push_back({ ReportKind::Updated, { *old } });
                return;
            }
            data.erase(data.begin() + *old);
            locations.erase(id);
            rekeyFrom(*old);
        }
        // Also reached when the only row changed: "a" going from date 1 to 2 reports Removed {0}
        // and Inserted {0}, not Updated, though it ends where it began.
        if (data.empty()) {
            if (old)
                reports.push_back({ ReportKind::Removed, { *old } });
            data.push_back(item);
            locations[id] = 0;
            reports.push_back({ ReportKind::Inserted, { 0 } });
            return;
        }
        // Finds the first row not less than item when the rows are in order. Dates 1, 2, 2, 3 and
        // a new 2: mid 1 gives hi = 1, mid 0 gives lo = 1, so the new row goes in front of its
        // equals.
        qint64 lo = 0;
        qint64 hi = qint64(data.size()) - 1;
        while (lo < hi) {
            const qint64 mid = lo + (hi - lo) / 2;
            if (data[mid] < item)
                lo = mid + 1;
            else
                hi = mid;
        }
        // lo never passes the last row, so this last comparison is what lets an item go behind it:
        // dates 1, 2 and a new 5 stop at lo = 1, and 2 < 5 makes pos 2.
        const qint64 pos = data[lo] < item ? qint64(data.size()) : lo;
        // old counts with the row still in, pos with it taken out, and equal numbers mean it kept
        // its place. Dates 1, 3, 5 with the first changed to 6 leave 3, 5 and pos 2: Removed {0},
        // then Inserted {2}.
        if (old && pos != *old)
            reports.push_back({ ReportKind::Removed, { *old } });
        data.insert(data.begin() + pos, item);
        locations[id] = pos;
        rekeyFrom(pos + 1);
        if (old && pos == *old)
            reports.push_back({ ReportKind::Updated, { *old } });
        else
            reports.push_back({ ReportKind::Inserted, { pos } });
    }

    void remove(const QString &id)
    {
        const auto found = locations.find(id);
        if (found == locations.end())
            return;
        // Copied out first, since erasing the map entry invalidates found.
        const qint64 p = found->second;
        locations.erase(found);
        data.erase(data.begin() + p);
        rekeyFrom(p);
        reports.push_back({ ReportKind::Removed, { p } });
        // Taking out the recorded placeholder must not re-evaluate it, or it would come back at
        // once. For another key, this is how a waiting placeholder appears when the last row goes.
        if (!emptyIdentifier || *emptyIdentifier != id)
            updateEmptyState(false);
    }

    // Sends one report for all rows and leaves the placeholder alone: a waiting one stays hidden
    // until a later change re-evaluates it, and a recorded key stays recorded.
    void clear()
    {
        if (data.empty())
            return;
        std::vector<qint64> all;
        for (qint64 i = 0; i < qint64(data.size()); ++i)
            all.push_back(i);
        data.clear();
        locations.clear();
        reports.push_back({ ReportKind::Removed, all });
    }

    void setEmpty(std::optional<Row> placeholder)
    {
        empty = placeholder;
        updateEmptyState(false);
    }

    void updateEmptyState(bool takeOutOnly)
    {
        if (takeOutOnly) {
            if (emptyIdentifier) {
                remove(*emptyIdentifier);
                emptyIdentifier.reset();
            }
            return;
        }
        if (!empty) {
            // Only the row goes; its key stays recorded.
            if (emptyIdentifier)
                remove(*emptyIdentifier);
            return;
        }
        const qint64 n = qint64(data.size());
        const QString e = empty->key;
        if (!emptyIdentifier) {
            if (n >= 1)
                return;
        } else {
            const QString s = *emptyIdentifier;
            if (n == 1 && e == s)
                return;
            if (n == 1) {
                // If the key is stale, the single row is an ordinary one: nothing is removed here,
                // and the new placeholder is placed beside that row.
                remove(s);
                emptyIdentifier.reset();
            } else if (n != 0) {
                return;
            }
        }
        // Recorded before update(), which would otherwise take a leftover older key for another
        // row's placeholder and drop it.
        emptyIdentifier = e;
        update(*empty);
    }

    void batch(const std::vector<Row> &items, bool append)
    {
        if (!append) {
            for (const Row &item : items)
                update(item);
            return;
        }
        std::vector<qint64> inserted;
        std::vector<qint64> updated;
        for (const Row &item : items) {
            // locations grows inside the loop, so a key given twice in one batch is appended the
            // first time and replaced the second, and its position appears in both reports.
            if (const auto found = locations.find(item.key); found != locations.end()) {
                data[found->second] = item;
                updated.push_back(found->second);
            } else {
                inserted.push_back(qint64(data.size()));
                locations[item.key] = qint64(data.size());
                data.push_back(item);
            }
        }
        // Both reports go out even when their lists are empty, and before any report the
        // placeholder causes.
        reports.push_back({ ReportKind::Inserted, inserted });
        reports.push_back({ ReportKind::Updated, updated });
        updateEmptyState(false);
    }
};

unsigned seedOfThisRun()
{
    // Text that is not a number gives seed 0, because toUInt() returns 0 on failure.
    const QByteArray fixed = qgetenv("ORVANTA_LIST_SEED");
    return fixed.isEmpty() ? std::random_device {}() : fixed.toUInt();
}

} // namespace

TEST(DataSourceModel, AgreesWithTheStatedRulesUnderRandomChanges)
{
    const unsigned seed = seedOfThisRun();
    std::printf("list model seed: %u (ORVANTA_LIST_SEED=%u repeats this run)\n", seed, seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    // Raw mt19937 output with a modulo repeats for one seed on any standard library, which the
    // standard distributions do not promise. bound must be above zero.
    const auto below = [&random](int bound) { return int(random() % unsigned(bound)); };

    WatchedList watched;
    ReferenceList reference;
    // Goes up with each row made, so two rows with the same key and date can still be told apart.
    int version = 0;
    const auto anyRow = [&] {
        // Few keys and few dates, so moves, ties and replacements are common.
        return Row { QStringLiteral("k%1").arg(below(9)), below(5), ++version };
    };
    const auto anyPlaceholder = [&]() -> std::optional<Row> {
        switch (below(4)) {
        case 0:
            return std::nullopt;
        case 1:
            return Row { "empty-a", 9, ++version };
        case 2:
            return Row { "empty-b", 2, ++version };
        default:
            return Row { "empty-b", below(5), ++version };
        }
    };

    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        // Out of 20: 8 single updates, 3 removals, 1 clear, 3 placeholder changes, 3 appends and 2
        // batches without append.
        const int action = below(20);
        if (action < 8) {
            // Sometimes the placeholder's own key, which must not take it out.
            const Row row = below(10) == 0 ? Row { "empty-b", below(5), ++version } : anyRow();
            watched.list->update(row);
            reference.update(row);
        } else if (action < 11) {
            // anyRow() makes k0 to k8 only, so k9 is always an unknown key.
            const QString key = below(8) == 0 ? QStringLiteral("empty-%1").arg(below(2) ? "a" : "b")
                                              : QStringLiteral("k%1").arg(below(10));
            watched.list->remove(key);
            reference.remove(key);
        } else if (action < 12) {
            watched.list->clear();
            reference.clear();
        } else if (action < 15) {
            const std::optional<Row> placeholder = anyPlaceholder();
            watched.list->setEmpty(placeholder);
            reference.setEmpty(placeholder);
        } else {
            std::vector<Row> rows(below(5));
            for (Row &row : rows)
                row = anyRow();
            const bool append = action < 18;
            watched.list->update(rows, append);
            reference.batch(rows, append);
        }

        // The exchange empties the reference's reports, so each step is compared on its own
        // reports alone.
        ASSERT_EQ(watched.delegate->takeReports(), std::exchange(reference.reports, {}));
        const TestList &list = *watched.list;
        // Must stop the test on a mismatch, since the loop below indexes both sides by this count.
        ASSERT_EQ(list.count(), qint64(reference.data.size()));
        for (qint64 i = 0; i < list.count(); ++i) {
            ASSERT_TRUE(same(list[i], reference.data[i])) << "row " << i;
            ASSERT_TRUE(same(watched.delegate->mirror()[i], reference.data[i])) << "mirror row " << i;
            ASSERT_EQ(list.position(list[i].key), i);
        }
        for (const char *key : { "k0", "k5", "k9", "empty-a", "empty-b" })
            ASSERT_EQ(list.position(key).has_value(), reference.locations.count(key) == 1) << key;
        ASSERT_EQ(list.emptyIdentifier(), reference.emptyIdentifier);
    }
}

// Many rows, so the runs that hold them split, shift and merge; rows appended
// out of order must still place where the bisection's exact probes put them.
TEST(DataSourceModel, AgreesOnLongListsWithRowsOutOfOrder)
{
    const unsigned seed = seedOfThisRun();
    std::printf("list model seed: %u (ORVANTA_LIST_SEED=%u repeats this run)\n", seed, seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const auto below = [&random](int bound) { return int(random() % unsigned(bound)); };

    // No delegate and no placeholder here: the reference's reports pile up unread, and only the
    // final rows and positions are compared.
    const std::shared_ptr<TestList> list = TestList::create();
    ReferenceList reference;
    int version = 0;
    for (int step = 0; step < 6000; ++step) {
        const int action = below(10);
        const Row row { QStringLiteral("k%1").arg(below(1500)), below(400), ++version };
        if (action < 5) {
            list->update(row);
            reference.update(row);
        } else if (action < 8) {
            list->remove(row.key);
            reference.remove(row.key);
        } else {
            // Up to 39 rows on 2 steps in 10, against one key removed on 3 in 10, so the list
            // grows long.
            std::vector<Row> rows(below(40));
            for (Row &each : rows)
                each = Row { QStringLiteral("k%1").arg(below(1500)), below(400), ++version };
            list->update(rows, true);
            reference.batch(rows, true);
        }
    }
    ASSERT_EQ(list->count(), qint64(reference.data.size()));
    for (qint64 i = 0; i < list->count(); ++i) {
        ASSERT_TRUE(same((*list)[i], reference.data[i])) << "row " << i;
        ASSERT_EQ(list->position((*list)[i].key), i);
    }
}
