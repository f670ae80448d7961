#include "Base/Commits/CommitStatus.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<CommitStatus, 4> table { {
    { CommitStatus::Ready, u"ready" },
    { CommitStatus::Complete, u"complete" },
    { CommitStatus::Processing, u"processing" },
    { CommitStatus::Error, u"error" },
} };
static_assert(tableCoversEnumerators(table, 4));

} // namespace

QString rawValue(CommitStatus status)
{
    return tableRawValue(table, status, u"error");
}

std::optional<CommitStatus> commitStatusFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(table, rawValue);
}

} // namespace orvanta
