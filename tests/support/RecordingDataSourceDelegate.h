/*
 * Checks a list's change reports by applying each one to a copy of the rows and comparing the
 * result with the list itself. watch() takes the starting copy, then the three overrides pass
 * their positions to replay(), which records the report, updates the mirror and compares counts
 * and identifiers. A mismatch fails the running test through GoogleTest. The list must already
 * show its new rows when it reports, and the mirror must have matched it before the change.
 */
#pragma once

// A list delegate that keeps what a table would show: every change report is
// replayed on a mirror of the rows, and inside the report the list's count and
// rows must agree with the mirror, as a table that reads the list while it
// applies a report expects.

#include "Base/Lists/DataSourceDelegate.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvanta::test {

// The order matters: PrintTo uses the value as an index into its names.
enum class ReportKind { Inserted, Updated, Removed };

struct ListReport {
    ReportKind kind;
    std::vector<qint64> positions;
    bool operator==(const ListReport &) const = default;
};

// Gives GoogleTest a readable form, such as "inserted [1, 2]".
inline void PrintTo(const ListReport &report, std::ostream *out)
{
    static const char *const names[] = { "inserted", "updated", "removed" };
    *out << names[int(report.kind)] << " [";
    for (std::size_t i = 0; i < report.positions.size(); ++i)
        *out << (i ? ", " : "") << report.positions[i];
    *out << "]";
}

// List: a list model with count() and operator[] whose rows have
// identifier(). Attach the list with watch() before it reports.
template<class List> class RecordingDataSourceDelegate : public DataSourceDelegate {
public:
    using Item = std::decay_t<decltype(std::declval<const List &>()[0])>;

    // Starts the mirror from the rows the list has now, so rows present before the call need no
    // report. Reports already recorded are kept.
    void watch(const std::shared_ptr<List> &list)
    {
        m_list = list;
        m_mirror.clear();
        for (qint64 position = 0; position < list->count(); ++position)
            m_mirror.push_back((*list)[position]);
    }

    // Runs inside every report, after the mirror has taken it in.
    std::function<void()> duringReport;

    const std::vector<ListReport> &reports() const { return m_reports; }
    // Hands over the reports so far and leaves none, so a test can check one step at a time; the
    // mirror stays as it is.
    std::vector<ListReport> takeReports() { return std::exchange(m_reports, {}); }
    const std::vector<Item> &mirror() const { return m_mirror; }

    void dataSourceWithInserted(const std::vector<qint64> &positions) override
    {
        replay(ReportKind::Inserted, positions);
    }
    void dataSourceWithUpdated(const std::vector<qint64> &positions) override
    {
        replay(ReportKind::Updated, positions);
    }
    void dataSourceWithRemoved(const std::vector<qint64> &positions) override
    {
        replay(ReportKind::Removed, positions);
    }

private:
    // A failed ASSERT returns from this function at once, leaving the mirror partly updated and
    // duringReport uncalled. Later reports may then fail as a consequence of the first.
    void replay(ReportKind kind, const std::vector<qint64> &positions)
    {
        // Recorded before any check, so that a report which fails is still listed.
        m_reports.push_back({ kind, positions });
        // The pointer is also null when the list has been destroyed, as the delegate does not keep
        // it alive.
        const std::shared_ptr<List> list = m_list.lock();
        if (!list) {
            ADD_FAILURE() << "a report reached the delegate before it was given its list";
            return;
        }
        switch (kind) {
        case ReportKind::Inserted:
            // Positions are those in the finished list and are applied in the order given, so they
            // should ascend. With A, D shown and A, B, C, D in the list, {1, 2} inserts B and then
            // C correctly; {2, 1} would give A, B, D, C and fail the comparison below.
            for (const qint64 position : positions) {
                ASSERT_GE(position, 0);
                ASSERT_LE(position, qint64(m_mirror.size())) << "inserted past the rows shown";
                ASSERT_LT(position, list->count()) << "inserted a row the list does not have";
                m_mirror.insert(m_mirror.begin() + position, (*list)[position]);
            }
            break;
        case ReportKind::Updated:
            for (const qint64 position : positions) {
                ASSERT_GE(position, 0);
                ASSERT_LT(position, qint64(m_mirror.size())) << "updated a row not shown";
                ASSERT_LT(position, list->count());
                // An update may change a row's content but not which row it is. This check does
                // not stop the replay, so the row is still copied.
                EXPECT_EQ(m_mirror[position].identifier(), (*list)[position].identifier())
                    << "an update at " << position << " names another row";
                m_mirror[position] = (*list)[position];
            }
            break;
        case ReportKind::Removed: {
            // Removed positions refer to the rows before the report, so the highest goes first and
            // the lower ones stay valid. From A, B, C, D, E, {1, 3} erases D, then B, leaving A,
            // C, E; in ascending order the second step would erase E. Sorting also puts duplicates
            // side by side for the check.
            std::vector<qint64> descending = positions;
            std::sort(descending.rbegin(), descending.rend());
            ASSERT_EQ(std::adjacent_find(descending.begin(), descending.end()), descending.end())
                << "a row removed twice in one report";
            for (const qint64 position : descending) {
                ASSERT_GE(position, 0);
                ASSERT_LT(position, qint64(m_mirror.size())) << "removed a row not shown";
                m_mirror.erase(m_mirror.begin() + position);
            }
            break;
        }
        }
        ASSERT_EQ(qint64(m_mirror.size()), list->count()) << "the row count disagrees inside the report";
        // Only identifiers are compared, so a row whose content changed without an update report
        // is not noticed here.
        for (qint64 position = 0; position < list->count(); ++position)
            ASSERT_EQ(m_mirror[position].identifier(), (*list)[position].identifier())
                << "row " << position << " disagrees inside the report";
        if (duringReport)
            duringReport();
    }

    std::weak_ptr<List> m_list;
    std::vector<Item> m_mirror;
    std::vector<ListReport> m_reports;
};

} // namespace orvanta::test
