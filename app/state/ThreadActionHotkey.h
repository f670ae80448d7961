#pragma once

#include "User/ThreadAction.h"

#include <QString>

namespace orvanta {

// The hover text of the keyboard command that does the thread action under
// the user's current shortcut scheme ("Archive (E)"); empty for markAsSpam and
// none.
QString hotkeyString(ThreadAction action);

} // namespace orvanta
