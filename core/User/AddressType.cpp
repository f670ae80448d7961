#include "User/AddressType.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<AddressType, 4> addressTypeTable { {
    { AddressType::Personal, u"personal" },
    { AddressType::Home, u"home" },
    { AddressType::Work, u"work" },
    { AddressType::Other, u"other" },
} };
static_assert(tableCoversEnumerators(addressTypeTable, 4));

} // namespace

QString rawValue(AddressType type)
{
    return tableRawValue(addressTypeTable, type, u"");
}

std::optional<AddressType> addressTypeFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(addressTypeTable, rawValue);
}

} // namespace orvanta
