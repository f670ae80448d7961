/*
 * Answers lookups between keys, raw values, scan codes and Qt keys from one constant table. The
 * first lookup builds the indexes over that table, once, and later ones only read them. Lookups
 * that start from a number check it and give none when it fits no row. Lookups that start from a
 * Key go through infoOf() unchecked, so they need a Key that has a row.
 */
#include "kit/Key.h"

#include <QHash>

#include <array>

namespace orvanta {

namespace {

struct KeyInfo {
    Key key;
    quint16 evdev; // Linux input event code; XKB adds 8
    int qtKey; // unshifted on a US layout
    int shiftedQtKey; // with Shift on a US layout; 0 where Shift changes nothing
    const char16_t *display;
};

// Declaration order of Key; display names are what shortcut texts show.
constexpr std::array<KeyInfo, keyCount> keyInfos { {
    { Key::a, 30, Qt::Key_A, 0, u"A" },
    { Key::s, 31, Qt::Key_S, 0, u"S" },
    { Key::d, 32, Qt::Key_D, 0, u"D" },
    { Key::f, 33, Qt::Key_F, 0, u"F" },
    { Key::h, 35, Qt::Key_H, 0, u"H" },
    { Key::g, 34, Qt::Key_G, 0, u"G" },
    { Key::z, 44, Qt::Key_Z, 0, u"Z" },
    { Key::x, 45, Qt::Key_X, 0, u"X" },
    { Key::c, 46, Qt::Key_C, 0, u"C" },
    { Key::v, 47, Qt::Key_V, 0, u"V" },
    { Key::b, 48, Qt::Key_B, 0, u"B" },
    { Key::q, 16, Qt::Key_Q, 0, u"Q" },
    { Key::w, 17, Qt::Key_W, 0, u"W" },
    { Key::e, 18, Qt::Key_E, 0, u"E" },
    { Key::r, 19, Qt::Key_R, 0, u"R" },
    { Key::y, 21, Qt::Key_Y, 0, u"Y" },
    { Key::t, 20, Qt::Key_T, 0, u"T" },
    { Key::num1, 2, Qt::Key_1, Qt::Key_Exclam, u"1" },
    { Key::num2, 3, Qt::Key_2, Qt::Key_At, u"2" },
    { Key::num3, 4, Qt::Key_3, Qt::Key_NumberSign, u"3" },
    { Key::num4, 5, Qt::Key_4, Qt::Key_Dollar, u"4" },
    { Key::num5, 6, Qt::Key_5, Qt::Key_Percent, u"5" },
    { Key::num6, 7, Qt::Key_6, Qt::Key_AsciiCircum, u"6" },
    { Key::equals, 13, Qt::Key_Equal, Qt::Key_Plus, u"=" },
    { Key::num9, 10, Qt::Key_9, Qt::Key_ParenLeft, u"9" },
    { Key::num7, 8, Qt::Key_7, Qt::Key_Ampersand, u"7" },
    { Key::minus, 12, Qt::Key_Minus, Qt::Key_Underscore, u"-" },
    { Key::num8, 9, Qt::Key_8, Qt::Key_Asterisk, u"8" },
    { Key::num0, 11, Qt::Key_0, Qt::Key_ParenRight, u"0" },
    { Key::rightBracket, 27, Qt::Key_BracketRight, Qt::Key_BraceRight, u"]" },
    { Key::o, 24, Qt::Key_O, 0, u"O" },
    { Key::u, 22, Qt::Key_U, 0, u"U" },
    { Key::leftBracket, 26, Qt::Key_BracketLeft, Qt::Key_BraceLeft, u"[" },
    { Key::i, 23, Qt::Key_I, 0, u"I" },
    { Key::p, 25, Qt::Key_P, 0, u"P" },
    { Key::return_, 28, Qt::Key_Return, 0, u"\u21B5" },
    { Key::l, 38, Qt::Key_L, 0, u"L" },
    { Key::j, 36, Qt::Key_J, 0, u"J" },
    { Key::apostrophe, 40, Qt::Key_Apostrophe, Qt::Key_QuoteDbl, u"\"" },
    { Key::k, 37, Qt::Key_K, 0, u"K" },
    { Key::semicolon, 39, Qt::Key_Semicolon, Qt::Key_Colon, u";" },
    { Key::backSlash, 43, Qt::Key_Backslash, Qt::Key_Bar, u"\\" },
    { Key::comma, 51, Qt::Key_Comma, Qt::Key_Less, u"," },
    { Key::frontSlash, 53, Qt::Key_Slash, Qt::Key_Question, u"/" },
    { Key::n, 49, Qt::Key_N, 0, u"N" },
    { Key::m, 50, Qt::Key_M, 0, u"M" },
    { Key::period, 52, Qt::Key_Period, Qt::Key_Greater, u"." },
    { Key::tab, 15, Qt::Key_Tab, Qt::Key_Backtab, u"tab" },
    { Key::backApostrophe, 41, Qt::Key_QuoteLeft, Qt::Key_AsciiTilde, u"`" },
    { Key::delete_, 14, Qt::Key_Backspace, 0, u"\u232B" },
    { Key::escape, 1, Qt::Key_Escape, 0, u"\u238B (esc)" },
    { Key::capsLock, 58, Qt::Key_CapsLock, 0, u"caps" },
    { Key::extendedDelete, 111, Qt::Key_Delete, 0, u"del" },
    { Key::left, 105, Qt::Key_Left, 0, u"\u2190" },
    { Key::right, 106, Qt::Key_Right, 0, u"\u2192" },
    { Key::down, 108, Qt::Key_Down, 0, u"\u2193" },
    { Key::up, 103, Qt::Key_Up, 0, u"\u2191" },
} };

constexpr quint32 xkbOffset = 8;
// The two bounds size the arrays of Indexes. They must not be lower than the largest raw value
// (up, 126) and the largest evdev code in the table (extendedDelete, 111), or the constructor
// would write past the end.
constexpr int highestRawValue = 126;
constexpr int highestEvdev = 111;

// Index into keyInfos by raw value and by evdev code; -1 for none.
struct Indexes {
    std::array<qint8, highestRawValue + 1> byRawValue {};
    std::array<qint8, highestEvdev + 1> byEvdev {};
    std::array<Key, keyCount> keys {};
    QHash<int, Key> byQtKey;

    Indexes()
    {
        // The braces leave the arrays at 0, which is the index of Key::a. Without these fills a
        // gap such as raw value 10 would read as that key.
        byRawValue.fill(-1);
        byEvdev.fill(-1);
        for (int index = 0; index < keyCount; ++index) {
            const KeyInfo &info = keyInfos[index];
            keys[index] = info.key;
            // Key::b stands at index 10 with raw value 11 and evdev code 48, so byRawValue[11] and
            // byEvdev[48] both become 10. A qint8 is enough while the table has at most 128 rows.
            byRawValue[static_cast<int>(info.key)] = static_cast<qint8>(index);
            byEvdev[info.evdev] = static_cast<qint8>(index);
            byQtKey.insert(info.qtKey, info.key);
            // Both codes lead to the one key: Key_1 and Key_Exclam give num1. insert() replaces,
            // so a Qt key listed in two rows would belong to the later one.
            if (info.shiftedQtKey)
                byQtKey.insert(info.shiftedQtKey, info.key);
        }
    }
};

const Indexes &indexes()
{
    static const Indexes built;
    return built;
}

const KeyInfo &infoOf(Key key)
{
    return keyInfos[indexes().byRawValue[static_cast<int>(key)]];
}

} // namespace

const Key *allKeys()
{
    return indexes().keys.data();
}

std::optional<Key> keyFromRawValue(int rawValue)
{
    if (rawValue < 0 || rawValue > highestRawValue)
        return std::nullopt;
    const qint8 index = indexes().byRawValue[rawValue];
    if (index < 0)
        return std::nullopt;
    return keyInfos[index].key;
}

std::optional<Key> keyFromScanCode(quint32 scanCode)
{
    if (scanCode < xkbOffset || scanCode - xkbOffset > highestEvdev)
        return std::nullopt;
    // Scan code 38 is evdev 30, which is index 0, Key::a. Codes inside the range that no row lists
    // hold -1 and give none.
    const qint8 index = indexes().byEvdev[scanCode - xkbOffset];
    if (index < 0)
        return std::nullopt;
    return keyInfos[index].key;
}

std::optional<Key> keyFromQtKey(int qtKey)
{
    const auto &byQtKey = indexes().byQtKey;
    const auto found = byQtKey.constFind(qtKey);
    if (found == byQtKey.cend())
        return std::nullopt;
    return *found;
}

QString displayName(Key key)
{
    return QString::fromUtf16(infoOf(key).display);
}

quint32 scanCodeOf(Key key)
{
    return infoOf(key).evdev + xkbOffset;
}

int qtKeyOf(Key key)
{
    return infoOf(key).qtKey;
}

QString usTextOf(Key key)
{
    const int qtKey = qtKeyOf(key);
    switch (key) {
    case Key::return_:
        return QStringLiteral("\r");
    case Key::tab:
        return QStringLiteral("\t");
    case Key::delete_:
        return QStringLiteral("\b");
    case Key::escape:
        return QString(QChar(0x1b));
    case Key::extendedDelete:
        return QString(QChar(0x7f));
    // These keys type nothing. Left to the last line of the function, their Qt codes, far above 16
    // bits, would be cut down to a stray character.
    case Key::capsLock:
    case Key::left:
    case Key::right:
    case Key::down:
    case Key::up:
        return {};
    default:
        break;
    }
    // Qt's letter codes are the capitals' character codes, so the text is moved to lower case:
    // Key_E is 4 past Key_A and gives 'e'. Digits and punctuation below need no change, as their
    // Qt codes are their characters.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return QString(QChar(qtKey - Qt::Key_A + 'a'));
    return QString(QChar(qtKey));
}

} // namespace orvanta
