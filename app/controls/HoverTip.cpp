/*
 * Builds a tip whose message is the action's hotkey text.
 */
#include "controls/HoverTip.h"

#include "state/ThreadActionHotkey.h"

namespace orvanta {

HoverTip HoverTip::forAction(ThreadAction action)
{
    return HoverTip { hotkeyString(action) };
}

} // namespace orvanta
