/*
 * Converts a DraftStatus to its text and back through one shared table, so the two directions
 * cannot drift apart; a status added to the enum needs a row here and both counts raised.
 */
#include "Drafts/DraftStatus.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<DraftStatus, 5> draftStatusTable { {
    { DraftStatus::Draft, u"draft" },
    { DraftStatus::Scheduled, u"scheduled" },
    { DraftStatus::Sending, u"sending" },
    { DraftStatus::Failed, u"failed" },
    { DraftStatus::Unknown, u"unknown" },
} };
static_assert(tableCoversEnumerators(draftStatusTable, 5));

} // namespace

QString rawValue(DraftStatus status)
{
    return tableRawValue(draftStatusTable, status, u"draft");
}

std::optional<DraftStatus> draftStatusFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(draftStatusTable, rawValue);
}

} // namespace orvanta
