#pragma once

#include "kit/KeyModifier.h"

#include <functional>

namespace orvanta::kit {

// The modifier keys held on the keyboard at the moment of a click (Ctrl is
// `command`, Alt `alt`, Shift `shift`), as the window system reported them
// with the press being handled. Main thread.
KeyModifiers clickModifiers();

// Runs action with clickModifiers() answering modifiers instead of the
// keyboard: a menu entry that stands for a modified click (window managers
// often take Alt with a press for themselves). Nested calls restore the
// outer set.
void withClickModifiers(KeyModifiers modifiers, const std::function<void()> &action);

} // namespace orvanta::kit
