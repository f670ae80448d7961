#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// A physical key of a shortcut, by position: the key where `a` sits on a US
// keyboard is `a` on every layout. The raw values are the shortcut tables'
// historical key numbers; on Linux a key is read from the event's XKB keycode.
enum class Key {
    a = 0,
    s = 1,
    d = 2,
    f = 3,
    h = 4,
    g = 5,
    z = 6,
    x = 7,
    c = 8,
    v = 9,
    b = 11,
    q = 12,
    w = 13,
    e = 14,
    r = 15,
    y = 16,
    t = 17,
    num1 = 18,
    num2 = 19,
    num3 = 20,
    num4 = 21,
    num5 = 23,
    num6 = 22,
    equals = 24,
    num9 = 25,
    num7 = 26,
    minus = 27,
    num8 = 28,
    num0 = 29,
    rightBracket = 30,
    o = 31,
    u = 32,
    leftBracket = 33,
    i = 34,
    p = 35,
    return_ = 36,
    l = 37,
    j = 38,
    apostrophe = 39,
    k = 40,
    semicolon = 41,
    backSlash = 42,
    comma = 43,
    frontSlash = 44,
    n = 45,
    m = 46,
    period = 47,
    tab = 48,
    backApostrophe = 50,
    delete_ = 51, // backspace
    escape = 53,
    capsLock = 57,
    extendedDelete = 117, // forward delete
    left = 123,
    right = 124,
    down = 125,
    up = 126,
};

// Every key, in declaration order.
inline constexpr int keyCount = 57;
const Key *allKeys();

// The key with this raw value; none for any other number.
std::optional<Key> keyFromRawValue(int rawValue);
// The key at this XKB keycode (the evdev code plus 8, what X11 and Wayland
// report as the native scan code); none for keys that are no Key (space,
// function keys, the keypad, modifiers, Home, End, the page keys).
std::optional<Key> keyFromScanCode(quint32 scanCode);
// The key that types the Qt key on a US layout, shifted or not; for events
// that carry no scan code. The keypad is no Key.
std::optional<Key> keyFromQtKey(int qtKey);

// What a shortcut text shows for the key: "A", "↵", "⌫", "⎋ (esc)", ...
QString displayName(Key key);

// The XKB keycode of the key and the Qt key and text it gives unshifted on a
// US layout; what a window system reports for it.
quint32 scanCodeOf(Key key);
int qtKeyOf(Key key);
QString usTextOf(Key key);

} // namespace orvanta
