#include "User/ThreadAction.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<ThreadAction, 11> table { {
    { ThreadAction::compose, u"compose" },
    { ThreadAction::inbox, u"inbox" },
    { ThreadAction::list, u"list" },
    { ThreadAction::readLater, u"later" },
    { ThreadAction::archive, u"archive" },
    { ThreadAction::delete_, u"trash" },
    { ThreadAction::unsubscribe, u"unsubscribe" },
    { ThreadAction::markAsUnread, u"unread" },
    { ThreadAction::markAsSpam, u"spam" },
    { ThreadAction::star, u"star" },
    { ThreadAction::none, u"none" },
} };
static_assert(tableCoversEnumerators(table, 11));

} // namespace

QString rawValue(ThreadAction action)
{
    return tableRawValue(table, action, u"compose");
}

std::optional<ThreadAction> threadActionFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(table, rawValue);
}

} // namespace orvanta
