#include "Base/Store/ContactType.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<ContactType, 5> table { {
    { ContactType::team, u"team" },
    { ContactType::personal, u"personal" },
    { ContactType::enriched, u"enriched" },
    { ContactType::computed, u"computed" },
    { ContactType::generated, u"generated" },
} };
static_assert(tableCoversEnumerators(table, 5));

} // namespace

QString rawValue(ContactType type)
{
    return tableRawValue(table, type, u"");
}

std::optional<ContactType> contactTypeFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(table, rawValue);
}

} // namespace orvanta
