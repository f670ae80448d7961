/*
 * Maps thread actions to their wire names and back through one table, so both directions share the
 * same spelling.
 */
#include "Mail/ThreadAction.h"

#include <array>

namespace orvanta {

namespace {

struct Name {
    ThreadAction action;
    const char16_t *raw;
};

// Rows must stand in the numeric order of the enum, from 0, because rawValue() uses the action as
// an index. Some names differ from the enumerator, such as delete_ and "trash".
constexpr std::array<Name, 11> table { {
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

} // namespace

QString rawValue(ThreadAction action)
{
    return QString::fromUtf16(table[static_cast<std::size_t>(action)].raw);
}

// Matches the exact spelling, case included; anything else gives nullopt.
std::optional<ThreadAction> threadActionFromRawValue(QStringView rawValue)
{
    for (const Name &name : table) {
        if (QStringView(name.raw) == rawValue)
            return name.action;
    }
    return std::nullopt;
}

} // namespace orvanta
