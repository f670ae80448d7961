/*
 * Turns a thread's reading status into text and back through one shared table.
 */
#include "Mail/Records/ThreadStatus.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<ThreadStatus, 3> threadStatusTable { {
    { ThreadStatus::meta, u"meta" },
    { ThreadStatus::stale, u"stale" },
    { ThreadStatus::resolved, u"resolved" },
} };
static_assert(tableCoversEnumerators(threadStatusTable, 3));

} // namespace

QString rawValue(ThreadStatus status)
{
    return tableRawValue(threadStatusTable, status, u"meta");
}

// Thread's constructor takes meta when this finds no case, so a respelled text makes rows stored
// under the old one read as meta.
std::optional<ThreadStatus> threadStatusFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(threadStatusTable, rawValue);
}

} // namespace orvanta
