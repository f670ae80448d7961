#pragma once

#include "kit/Key.h"
#include "kit/KeyModifier.h"

#include <QString>

#include <optional>

class QKeyEvent;

namespace orvanta {

// A shortcut: a key and a set of modifiers.
struct Hotkey {
    Key key;
    KeyModifiers modifiers;

    Hotkey(Key key, KeyModifiers modifiers = {})
        : key(key)
        , modifiers(modifiers)
    {
    }
    Hotkey(KeyModifier modifier, Key key)
        : key(key)
        , modifiers { modifier }
    {
    }

    // The hotkey of a key event, or none when its key is no Key. The key comes
    // from the event's XKB keycode, so shortcuts follow key positions on any
    // layout; an event without one (scan code 0) is read by its Qt key as on a
    // US layout. Ctrl is `command`, Alt `alt`, Shift `shift`; Meta, the keypad
    // flag and the group switch are ignored. Auto-repeats are translated too.
    static std::optional<Hotkey> fromEvent(const QKeyEvent &event);

    // The text of the shortcut as a Linux user presses it: the modifiers in
    // the order Ctrl, Alt, Shift, then the key, joined by "+":
    // "Ctrl+Shift+U", "Ctrl+Alt+↵", "Shift+3", "E".
    QString displayString() const;

    friend bool operator==(const Hotkey &a, const Hotkey &b) = default;
};

} // namespace orvanta
