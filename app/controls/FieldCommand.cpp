/*
 * Turns a key press into an editing command by its key code, after ruling out held modifiers; it
 * keeps no state and leaves the event as it was.
 */
#include "controls/FieldCommand.h"

#include <QKeyEvent>

namespace orvanta {

std::optional<FieldCommand> fieldCommandOf(const QKeyEvent &event)
{
    // Keypad Enter and keypad arrows arrive with KeypadModifier set, so without this mask they
    // would fail the modifier test.
    const Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
    if (held != Qt::NoModifier)
        return std::nullopt;
    switch (event.key()) {
    case Qt::Key_Tab:
        return FieldCommand::insertTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return FieldCommand::insertNewline;
    case Qt::Key_Escape:
        return FieldCommand::cancelOperation;
    case Qt::Key_Up:
        return FieldCommand::moveUp;
    case Qt::Key_Down:
        return FieldCommand::moveDown;
    case Qt::Key_Left:
        return FieldCommand::moveLeft;
    case Qt::Key_Right:
        return FieldCommand::moveRight;
    case Qt::Key_Backspace:
        return FieldCommand::deleteBackward;
    default:
        return std::nullopt;
    }
}

} // namespace orvanta
