#include "History/HistoryClear.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<HistoryClear, 3> table { {
    { HistoryClear::all, u"all" },
    { HistoryClear::queries, u"queries" },
    { HistoryClear::none, u"none" },
} };
static_assert(tableCoversEnumerators(table, 3));

} // namespace

QString rawValue(HistoryClear clear)
{
    return tableRawValue(table, clear, u"none");
}

std::optional<HistoryClear> historyClearFromRawValue(QStringView text)
{
    return tableFromRawValue(table, text);
}

} // namespace orvanta
