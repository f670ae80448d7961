/*
 * Ties each thread action to its wire text and its display name through one constant table, used
 * for both directions of conversion.
 */
#include "User/ThreadAction.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

// The wire text can differ from the enumerator: readLater is "later", delete_ is "trash" and
// markAsUnread is "unread". Go through the table instead of deriving one from the other.
constexpr EnumTable<ThreadAction, 11> threadActionTable { {
    { ThreadAction::compose, u"compose", u"Compose" },
    { ThreadAction::inbox, u"inbox", u"Inbox" },
    { ThreadAction::list, u"list", u"Move to List" },
    { ThreadAction::readLater, u"later", u"Read Later" },
    { ThreadAction::archive, u"archive", u"Archive" },
    { ThreadAction::delete_, u"trash", u"Trash" },
    { ThreadAction::unsubscribe, u"unsubscribe", u"Unsubscribe" },
    { ThreadAction::markAsUnread, u"unread", u"Mark as (Un)read" },
    { ThreadAction::markAsSpam, u"spam", u"Mark as Spam" },
    { ThreadAction::star, u"star", u"Star" },
    { ThreadAction::none, u"none", u"None" },
} };
// A new action needs a row above and a higher count in both places, or the build stops here.
static_assert(tableCoversEnumerators(threadActionTable, 11));

} // namespace

QString rawValue(ThreadAction action)
{
    // The fallback passed is "compose", not "none", and displayName() passes the matching
    // "Compose"; keep the two in step.
    return tableRawValue(threadActionTable, action, u"compose");
}

QString displayName(ThreadAction action)
{
    return tableName(threadActionTable, action, u"Compose");
}

std::optional<ThreadAction> threadActionFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(threadActionTable, rawValue);
}

} // namespace orvanta
