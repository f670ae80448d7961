/*
 * Maps the date that orders a thread list to its text and back, using one table for both
 * directions.
 */
#include "Mail/Records/ThreadsDataSourceItemSort.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<ThreadsDataSourceItemSort, 4> threadsDataSourceItemSortTable { {
    { ThreadsDataSourceItemSort::SortDate, u"sortDate" },
    { ThreadsDataSourceItemSort::Internal, u"internal" },
    { ThreadsDataSourceItemSort::LastSent, u"lastSent" },
    { ThreadsDataSourceItemSort::When, u"when" },
} };
// Checked while compiling, so a mismatch never reaches a running program. A new case needs a row
// here, and the table's size and this count both go from 4 to 5.
static_assert(tableCoversEnumerators(threadsDataSourceItemSortTable, 4));

} // namespace

QString rawValue(ThreadsDataSourceItemSort sort)
{
    return tableRawValue(threadsDataSourceItemSortTable, sort, u"internal");
}

std::optional<ThreadsDataSourceItemSort> threadsDataSourceItemSortFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(threadsDataSourceItemSortTable, rawValue);
}

} // namespace orvanta
