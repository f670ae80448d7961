/*
 * Maps HistoryClear to its wire names and back through one constant table, so both directions
 * share the same three rows.
 */
#include "History/HistoryClear.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<HistoryClear, 3> historyClearTable { {
    { HistoryClear::all, u"all" },
    { HistoryClear::queries, u"queries" },
    { HistoryClear::none, u"none" },
} };
// Evaluated at compile time; a fourth case needs its row and both counts raised.
static_assert(tableCoversEnumerators(historyClearTable, 3));

} // namespace

QString rawValue(HistoryClear clear)
{
    return tableRawValue(historyClearTable, clear, u"none");
}

std::optional<HistoryClear> historyClearFromRawValue(QStringView text)
{
    return tableFromRawValue(historyClearTable, text);
}

} // namespace orvanta
