#include "Mail/Records/Box.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<Box, 6> boxTable { {
    { Box::inbox, u"inbox" },
    { Box::archive, u"archive" },
    { Box::list, u"list" },
    { Box::later, u"later" },
    { Box::trash, u"trash" },
    { Box::spam, u"spam" },
} };
static_assert(tableCoversEnumerators(boxTable, 6));

} // namespace

QString rawValue(Box box)
{
    return tableRawValue(boxTable, box, u"archive");
}

std::optional<Box> boxFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(boxTable, rawValue);
}

} // namespace orvanta
