/*
 * Maps the kinds of history object to their wire names and back through one table, so both
 * directions agree.
 */
#include "Base/Sync/HistoryObject.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

// A new kind needs a row here, and the 10 raised both here and in the assertion below.
constexpr EnumTable<HistoryObject, 10> historyObjectTable { {
    { HistoryObject::thread, u"thread" },
    { HistoryObject::contact, u"contact" },
    { HistoryObject::contactNote, u"contactNote" },
    { HistoryObject::contactGroup, u"contactGroup" },
    { HistoryObject::draft, u"draft" },
    { HistoryObject::template_, u"template" },
    { HistoryObject::teamMember, u"teamMember" },
    { HistoryObject::integration, u"integration" },
    { HistoryObject::team, u"team" },
    { HistoryObject::unknown, u"unknown" },
} };
static_assert(tableCoversEnumerators(historyObjectTable, 10));

} // namespace

QString rawValue(HistoryObject object)
{
    return tableRawValue(historyObjectTable, object, u"unknown");
}

std::optional<HistoryObject> historyObjectFromRawValue(QStringView text)
{
    // The text "unknown" gives HistoryObject::unknown, while a name without a row gives no value.
    return tableFromRawValue(historyObjectTable, text);
}

} // namespace orvanta
