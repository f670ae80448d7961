/*
 * Converts the share link type to and from its JSON text through one shared table; a new case
 * needs a row and both counts raised.
 */
#include "Mail/Records/ShareLinkType.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<ShareLinkType, 1> shareLinkTypeTable { {
    { ShareLinkType::message, u"message" },
} };
static_assert(tableCoversEnumerators(shareLinkTypeTable, 1));

} // namespace

QString rawValue(ShareLinkType type)
{
    return tableRawValue(shareLinkTypeTable, type, u"message");
}

std::optional<ShareLinkType> shareLinkTypeFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(shareLinkTypeTable, rawValue);
}

} // namespace orvanta
