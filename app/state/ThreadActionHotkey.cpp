/*
 * Pairs each thread action with the keyboard command that does it and returns that command's hover
 * text. Some pairs differ in name: list and readLater go to popover commands, markAsUnread and
 * star to toggles.
 */
#include "state/ThreadActionHotkey.h"

#include "state/HotkeyStoreAction.h"

namespace orvanta {

QString hotkeyString(ThreadAction action)
{
    using Kind = HotkeyStoreAction::Kind;
    switch (action) {
    case ThreadAction::compose:
        return HotkeyStoreAction(Kind::newDraft).hoverText();
    case ThreadAction::inbox:
        return HotkeyStoreAction(Kind::inboxThread).hoverText();
    case ThreadAction::list:
        return HotkeyStoreAction(Kind::listPopover).hoverText();
    case ThreadAction::readLater:
        return HotkeyStoreAction(Kind::readLaterPopover).hoverText();
    case ThreadAction::archive:
        return HotkeyStoreAction(Kind::archiveThread).hoverText();
    case ThreadAction::delete_:
        return HotkeyStoreAction(Kind::deleteThread).hoverText();
    case ThreadAction::unsubscribe:
        return HotkeyStoreAction(Kind::unsubscribe).hoverText();
    case ThreadAction::markAsUnread:
        return HotkeyStoreAction(Kind::toggleReadStatus).hoverText();
    case ThreadAction::star:
        return HotkeyStoreAction(Kind::toggleStar).hoverText();
    case ThreadAction::markAsSpam:
    case ThreadAction::none:
        return {};
    }
    // Reached only by a value that no case names. The switch has no default, so a compiler can
    // warn of an enumerator left out.
    return {};
}

} // namespace orvanta
