/*
 * Maps contact kinds to their stored text and back through one table, so the two directions cannot
 * drift apart. Changing a text here leaves rows already stored under the old one unmatched.
 */
#include "Base/Store/ContactType.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<ContactType, 5> contactTypeTable { {
    { ContactType::team, u"team" },
    { ContactType::personal, u"personal" },
    { ContactType::enriched, u"enriched" },
    { ContactType::computed, u"computed" },
    { ContactType::generated, u"generated" },
} };
static_assert(tableCoversEnumerators(contactTypeTable, 5));

} // namespace

QString rawValue(ContactType type)
{
    return tableRawValue(contactTypeTable, type, u"");
}

std::optional<ContactType> contactTypeFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(contactTypeTable, rawValue);
}

} // namespace orvanta
