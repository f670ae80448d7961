#include "controls/HoverTip.h"

#include "reading/ThreadActionHotkey.h"

namespace orvanta {

HoverTip HoverTip::forAction(ThreadAction action)
{
    return HoverTip { hotkeyString(action) };
}

} // namespace orvanta
