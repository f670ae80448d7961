/*
 * Converts how a thread operation was triggered to and from its text, with both directions going
 * through one table so that the spellings cannot drift apart.
 */
#include "Mail/Records/ThreadOperationInput.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<ThreadOperationInput, 3> threadOperationInputTable { {
    { ThreadOperationInput::Swipe, u"swipe" },
    { ThreadOperationInput::Hotkey, u"hotkey" },
    { ThreadOperationInput::Click, u"click" },
} };
// A failed check stops the build; a new case needs its row and both counts of 3 raised.
static_assert(tableCoversEnumerators(threadOperationInputTable, 3));

} // namespace

QString rawValue(ThreadOperationInput input)
{
    return tableRawValue(threadOperationInputTable, input, u"click");
}

std::optional<ThreadOperationInput> threadOperationInputFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(threadOperationInputTable, rawValue);
}

} // namespace orvanta
