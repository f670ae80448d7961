#include "Drafts/DraftStatus.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<DraftStatus, 5> table { {
    { DraftStatus::Draft, u"draft" },
    { DraftStatus::Scheduled, u"scheduled" },
    { DraftStatus::Sending, u"sending" },
    { DraftStatus::Failed, u"failed" },
    { DraftStatus::Unknown, u"unknown" },
} };
static_assert(tableCoversEnumerators(table, 5));

} // namespace

QString rawValue(DraftStatus status)
{
    return tableRawValue(table, status, u"draft");
}

std::optional<DraftStatus> draftStatusFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(table, rawValue);
}

} // namespace orvanta
