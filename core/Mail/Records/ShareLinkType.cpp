#include "Mail/Records/ShareLinkType.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<ShareLinkType, 1> table { {
    { ShareLinkType::message, u"message" },
} };
static_assert(tableCoversEnumerators(table, 1));

} // namespace

QString rawValue(ShareLinkType type)
{
    return tableRawValue(table, type, u"message");
}

std::optional<ShareLinkType> shareLinkTypeFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(table, rawValue);
}

} // namespace orvanta
