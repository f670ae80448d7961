/*
 * Translates account types to and from the service's text through one table, so both directions
 * agree.
 */
#include "Base/Network/AccountType.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

// The Office 365 text differs from its enumerator's name. A further row needs the count changed
// both here and in the assertion below.
constexpr EnumTable<AccountType, 6> accountTypeTable { {
    { AccountType::google, u"google" },
    { AccountType::icloud, u"icloud" },
    { AccountType::alias, u"alias" },
    { AccountType::office365, u"microsoft" },
    { AccountType::imap, u"imap" },
    { AccountType::unknown, u"unknown" },
} };
static_assert(tableCoversEnumerators(accountTypeTable, 6));

} // namespace

QString rawValue(AccountType type)
{
    return tableRawValue(accountTypeTable, type, u"unknown");
}

std::optional<AccountType> accountTypeFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(accountTypeTable, rawValue);
}

} // namespace orvanta
