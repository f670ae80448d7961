#include "kit/ClickModifiers.h"

#include <QGuiApplication>

#include <optional>

namespace orvanta::kit {

namespace {

std::optional<KeyModifiers> &assumed()
{
    static std::optional<KeyModifiers> modifiers;
    return modifiers;
}

} // namespace

KeyModifiers clickModifiers()
{
    if (assumed())
        return *assumed();
    // As the click's own event carried them: the state the window system
    // reported with the press, on every platform.
    const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
    KeyModifiers modifiers;
    if (held.testFlag(Qt::ControlModifier))
        modifiers |= KeyModifier::command;
    if (held.testFlag(Qt::ShiftModifier))
        modifiers |= KeyModifier::shift;
    if (held.testFlag(Qt::AltModifier))
        modifiers |= KeyModifier::alt;
    return modifiers;
}

void withClickModifiers(KeyModifiers modifiers, const std::function<void()> &action)
{
    const std::optional<KeyModifiers> outer = assumed();
    assumed() = modifiers;
    // Put back even when the action unwinds.
    struct Restore {
        std::optional<KeyModifiers> outer;
        ~Restore() { assumed() = outer; }
    } restore { outer };
    action();
}

} // namespace orvanta::kit
