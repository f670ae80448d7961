#include "Base/Network/AccountType.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<AccountType, 6> table { {
    { AccountType::google, u"google" },
    { AccountType::icloud, u"icloud" },
    { AccountType::alias, u"alias" },
    { AccountType::office365, u"microsoft" },
    { AccountType::imap, u"imap" },
    { AccountType::unknown, u"unknown" },
} };
static_assert(tableCoversEnumerators(table, 6));

} // namespace

QString rawValue(AccountType type)
{
    return tableRawValue(table, type, u"unknown");
}

std::optional<AccountType> accountTypeFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(table, rawValue);
}

} // namespace orvanta
