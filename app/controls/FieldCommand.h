#pragma once

#include <optional>

class QKeyEvent;

namespace orvanta {

// The editing commands a field's owner may take before the field: Tab,
// Return or Enter, Escape, the four arrows and Backspace pressed without
// Ctrl, Alt, Shift or Meta (the keypad flag aside). Any other key, or one
// of these with a modifier, is no command and stays the field's own.
enum class FieldCommand {
    insertTab,
    insertNewline,
    cancelOperation,
    moveUp,
    moveDown,
    moveLeft,
    moveRight,
    deleteBackward,
};

std::optional<FieldCommand> fieldCommandOf(const QKeyEvent &event);

} // namespace orvanta
