/*
 * Converts statuses to their stored texts and back through one shared table.
 */
#include "Base/Commits/CommitStatus.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

// A new status needs a row here and both counts of 4 raised; changing a text orphans records
// already stored with it.
constexpr EnumTable<CommitStatus, 4> commitStatusTable { {
    { CommitStatus::Ready, u"ready" },
    { CommitStatus::Complete, u"complete" },
    { CommitStatus::Processing, u"processing" },
    { CommitStatus::Error, u"error" },
} };
static_assert(tableCoversEnumerators(commitStatusTable, 4));

} // namespace

QString rawValue(CommitStatus status)
{
    return tableRawValue(commitStatusTable, status, u"error");
}

std::optional<CommitStatus> commitStatusFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(commitStatusTable, rawValue);
}

} // namespace orvanta
