#pragma once

#include "User/ThreadAction.h"

#include <QString>

namespace orvanta {

// A short text shown next to a control while the pointer rests on it.
struct HoverTip {
    QString message;

    // The tip of a thread action: its keyboard shortcut's hover text.
    static HoverTip forAction(ThreadAction action);
};

} // namespace orvanta
