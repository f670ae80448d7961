#include "User/MailNotifications.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<MailNotifications, 2> table { {
    { MailNotifications::New, u"new" },
    { MailNotifications::None, u"none" },
} };
static_assert(tableCoversEnumerators(table, 2));

} // namespace

QString rawValue(MailNotifications value)
{
    return tableRawValue(table, value, u"none");
}

std::optional<MailNotifications> mailNotificationsFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(table, rawValue);
}

} // namespace orvanta
