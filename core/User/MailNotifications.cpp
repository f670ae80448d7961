/*
 * Converts the new-mail setting to and from its raw value through one table, so both directions
 * agree.
 */
#include "User/MailNotifications.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

// The rows leave out the shown name that listStatusTable has, as only raw values are looked up
// here.
constexpr EnumTable<MailNotifications, 2> mailNotificationsTable { {
    { MailNotifications::New, u"new" },
    { MailNotifications::None, u"none" },
} };
static_assert(tableCoversEnumerators(mailNotificationsTable, 2));

} // namespace

QString rawValue(MailNotifications value)
{
    return tableRawValue(mailNotificationsTable, value, u"none");
}

std::optional<MailNotifications> mailNotificationsFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(mailNotificationsTable, rawValue);
}

} // namespace orvanta
