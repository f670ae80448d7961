#include "User/AddressType.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<AddressType, 4> table { {
    { AddressType::Personal, u"personal" },
    { AddressType::Home, u"home" },
    { AddressType::Work, u"work" },
    { AddressType::Other, u"other" },
} };
static_assert(tableCoversEnumerators(table, 4));

} // namespace

QString rawValue(AddressType type)
{
    return tableRawValue(table, type, u"");
}

std::optional<AddressType> addressTypeFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(table, rawValue);
}

} // namespace orvanta
