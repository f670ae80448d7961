/*
 * Turns a key event into a key with its modifiers, and that pair back into the text a user reads;
 * the scan code picks the key when there is one, the Qt key otherwise.
 */
#include "kit/Hotkey.h"

#include <QKeyEvent>

namespace orvanta {

QString glyph(KeyModifier modifier)
{
    switch (modifier) {
    case KeyModifier::command:
        return QStringLiteral("Ctrl");
    case KeyModifier::shift:
        return QStringLiteral("Shift");
    case KeyModifier::alt:
        return QStringLiteral("Alt");
    }
    return {};
}

std::optional<Hotkey> Hotkey::fromEvent(const QKeyEvent &event)
{
    const quint32 scanCode = event.nativeScanCode();
    std::optional<Key> key;
    // A scan code that maps to no key ends in none; the Qt key is not tried after it. The fallback
    // has to rule out the keypad itself, because Qt gives keypad 1 the same key code as the 1
    // above the letters.
    if (scanCode != 0)
        key = keyFromScanCode(scanCode);
    else if (!event.modifiers().testFlag(Qt::KeypadModifier))
        key = keyFromQtKey(event.key());
    if (!key)
        return std::nullopt;

    const Qt::KeyboardModifiers flags = event.modifiers();
    KeyModifiers modifiers;
    if (flags.testFlag(Qt::ControlModifier))
        modifiers |= KeyModifier::command;
    if (flags.testFlag(Qt::AltModifier))
        modifiers |= KeyModifier::alt;
    if (flags.testFlag(Qt::ShiftModifier))
        modifiers |= KeyModifier::shift;
    return Hotkey(*key, modifiers);
}

QString Hotkey::displayString() const
{
    QString text;
    for (KeyModifier modifier : { KeyModifier::command, KeyModifier::alt, KeyModifier::shift }) {
        if (modifiers.contains(modifier))
            text += glyph(modifier) + QLatin1Char('+');
    }
    return text + displayName(key);
}

} // namespace orvanta
