/*
 * Checks how key presses become Key values and hotkeys, and how these are named. The scan code
 * table is read in both directions and has to cover each Key. The event tests send presses to a
 * recorder and pass what arrived to Hotkey::fromEvent(), which goes by the scan code, falls back
 * on Qt's key code when the scan code is 0, and gives nothing for a position that is no Key. Tests
 * that send raw presses empty the recorder first, so that its last entry is the press just made.
 */
#include "app/state/KeyFixture.h"

#include "support/QtPrinters.h"

#include <QSet>

namespace orvanta::test {
namespace {

constexpr KeyModifier cmd = KeyModifier::command;
constexpr KeyModifier shift = KeyModifier::shift;
constexpr KeyModifier alt = KeyModifier::alt;

struct ScanCase {
    // The key at the position of A is evdev code 30, so it stands here as 38.
    quint32 xkb; // evdev + 8
    // Empty for a key that exists on keyboards but has no Key, and for numbers that are no key at
    // all.
    std::optional<Key> key;
};

// The keys of a US keyboard by position, and keys that are no Key.
const ScanCase scanCases[] = {
    { 38, Key::a },
    { 39, Key::s },
    { 40, Key::d },
    { 41, Key::f },
    { 43, Key::h },
    { 42, Key::g },
    { 52, Key::z },
    { 53, Key::x },
    { 54, Key::c },
    { 55, Key::v },
    { 56, Key::b },
    { 24, Key::q },
    { 25, Key::w },
    { 26, Key::e },
    { 27, Key::r },
    { 29, Key::y },
    { 28, Key::t },
    { 10, Key::num1 },
    { 11, Key::num2 },
    { 12, Key::num3 },
    { 13, Key::num4 },
    { 14, Key::num5 },
    { 15, Key::num6 },
    { 21, Key::equals },
    { 18, Key::num9 },
    { 16, Key::num7 },
    { 20, Key::minus },
    { 17, Key::num8 },
    { 19, Key::num0 },
    { 35, Key::rightBracket },
    { 32, Key::o },
    { 30, Key::u },
    { 34, Key::leftBracket },
    { 31, Key::i },
    { 33, Key::p },
    { 36, Key::return_ },
    { 46, Key::l },
    { 44, Key::j },
    { 48, Key::apostrophe },
    { 45, Key::k },
    { 47, Key::semicolon },
    { 51, Key::backSlash },
    { 59, Key::comma },
    { 61, Key::frontSlash },
    { 57, Key::n },
    { 58, Key::m },
    { 60, Key::period },
    { 23, Key::tab },
    { 49, Key::backApostrophe },
    { 22, Key::delete_ },
    { 9, Key::escape },
    { 66, Key::capsLock },
    { 119, Key::extendedDelete },
    { 113, Key::left },
    { 114, Key::right },
    { 116, Key::down },
    { 111, Key::up },
    // Space, F1, F12, keypad 7 and Enter, Home, End, Page Up, Insert, left
    // Ctrl and Shift, the Super key, the ISO key, out of range.
    { 65, std::nullopt },
    { 67, std::nullopt },
    { 96, std::nullopt },
    { 79, std::nullopt },
    { 104, std::nullopt },
    { 110, std::nullopt },
    { 115, std::nullopt },
    { 112, std::nullopt },
    { 118, std::nullopt },
    { 37, std::nullopt },
    { 50, std::nullopt },
    { 133, std::nullopt },
    { 94, std::nullopt },
    { 1, std::nullopt },
    { 7, std::nullopt },
    { 255, std::nullopt },
    { 100000, std::nullopt },
};

TEST(KeyTest, ScanCodesNameKeyPositions)
{
    QSet<int> seen;
    for (const ScanCase &c : scanCases) {
        SCOPED_TRACE(c.xkb);
        EXPECT_EQ(keyFromScanCode(c.xkb), c.key);
        // The way back is checked just for rows with a Key, since the others have nothing to turn
        // into a scan code.
        if (c.key) {
            seen.insert(static_cast<int>(*c.key));
            EXPECT_EQ(scanCodeOf(*c.key), c.xkb);
        }
    }
    // The set drops duplicates, so a Key added without a row in the table, or one listed twice in
    // place of another, makes this fail.
    EXPECT_EQ(seen.size(), keyCount);
}

TEST(KeyTest, RawValuesAndDisplayNames)
{
    // 5 and 6 have swapped numbers; 10, 49, 52 and the function range are none.
    EXPECT_EQ(keyFromRawValue(23), Key::num5);
    EXPECT_EQ(keyFromRawValue(22), Key::num6);
    // Gaps inside the range count as much as its ends: 10 lies between valid numbers, while -1 and
    // 1000 lie outside.
    for (int none : { -1, 10, 49, 52, 54, 56, 58, 116, 118, 122, 127, 1000 })
        EXPECT_EQ(keyFromRawValue(none), std::nullopt) << none;
    // The raw values have gaps, so the loop walks the list of keys by index and takes each raw
    // value from there.
    for (int index = 0; index < keyCount; ++index)
        EXPECT_EQ(keyFromRawValue(static_cast<int>(allKeys()[index])), allKeys()[index]);

    // The key is named by its shifted character, the double quote, and not by the apostrophe.
    EXPECT_EQ(displayName(Key::apostrophe), QStringLiteral("\""));
    EXPECT_EQ(displayName(Key::backSlash), QStringLiteral("\\"));
    EXPECT_EQ(displayName(Key::escape), QString::fromUtf16(u"\u238B (esc)"));
    EXPECT_EQ(displayName(Key::delete_), QString::fromUtf16(u"\u232B"));
    EXPECT_EQ(displayName(Key::extendedDelete), QStringLiteral("del"));
    EXPECT_EQ(displayName(Key::backApostrophe), QStringLiteral("`"));
}

TEST(HotkeyTest, DisplayStringNamesLinuxKeysInOrder)
{
    // Modifiers print as Ctrl, Alt, Shift and then the key, in whatever order they were given:
    // shift, alt, cmd with F gives Ctrl+Alt+Shift+F. The command modifier is what prints as Ctrl.
    const struct {
        Hotkey hotkey;
        const char16_t *text;
    } cases[] = {
        { Hotkey(Key::u, { shift, cmd }), u"Ctrl+Shift+U" },
        { Hotkey(Key::return_, { alt, cmd }), u"Ctrl+Alt+\u21B5" },
        { Hotkey(Key::return_, { cmd, shift }), u"Ctrl+Shift+\u21B5" },
        { Hotkey(shift, Key::num3), u"Shift+3" },
        { Hotkey(Key::f, { shift, alt, cmd }), u"Ctrl+Alt+Shift+F" },
        { Hotkey(alt, Key::backSlash), u"Alt+\\" },
        { Hotkey(Key::e), u"E" },
        { Hotkey(Key::apostrophe), u"\"" },
        { Hotkey(Key::escape), u"\u238B (esc)" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.hotkey.displayString(), QString::fromUtf16(c.text));
}

TEST(HotkeyTest, ModifiersAreASet)
{
    EXPECT_EQ(Hotkey(Key::u, { shift, cmd }), Hotkey(Key::u, { cmd, shift }));
    // A hotkey must match in full; sharing the key and one of two modifiers isn't enough.
    EXPECT_NE(Hotkey(Key::u, { shift, cmd }), Hotkey(cmd, Key::u));
    EXPECT_NE(Hotkey(Key::u, { shift, cmd }), Hotkey(shift, Key::u));
    EXPECT_NE(Hotkey(cmd, Key::u), Hotkey(cmd, Key::i));
}

using HotkeyEventTest = KeyFixture;

TEST_F(HotkeyEventTest, KeysDeliveredThroughTheWindowGiveHotkeys)
{
    // 5 and 6 are pressed by name because their raw values run against their order, which a mix-up
    // of the two would show.
    EXPECT_EQ(Hotkey::fromEvent(press(Key::num5)), Hotkey(Key::num5));
    EXPECT_EQ(Hotkey::fromEvent(press(Key::num6)), Hotkey(Key::num6));
    EXPECT_EQ(Hotkey::fromEvent(press(Key::u, { cmd, shift })), Hotkey(Key::u, { cmd, shift }));
    // Meta and the keypad flag are not shortcut modifiers.
    EXPECT_EQ(Hotkey::fromEvent(press(Key::backSlash, { alt }, Qt::MetaModifier)), Hotkey(alt, Key::backSlash));
    EXPECT_EQ(Hotkey::fromEvent(press(Key::up, {}, Qt::KeypadModifier)), Hotkey(Key::up));
}

TEST_F(HotkeyEventTest, PositionNotCharacterDecides)
{
    // On a French layout the key at the position of q types "a".
    recorder.presses.clear();
    // Scan code and key code disagree on purpose. Going by the character would give Ctrl+A, going
    // by the position gives Ctrl+Q.
    pressRawKey(&recorder, scanCodeOf(Key::q), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(recorder.presses.size(), 1u);
    EXPECT_EQ(Hotkey::fromEvent(*recorder.presses.back()), Hotkey(cmd, Key::q));
}

TEST_F(HotkeyEventTest, EventsWithoutScanCodeReadTheUsLayout)
{
    // Without a position the character is traced back to its US key: # is Shift+3, and Backtab is
    // Tab with Shift. The keypad flag matters here, as a 7 that carries it gives nothing, while an
    // Up with a scan code ignores the flag.
    const struct {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        std::optional<Hotkey> hotkey;
    } cases[] = {
        { Qt::Key_U, Qt::ControlModifier, Hotkey(cmd, Key::u) },
        { Qt::Key_NumberSign, Qt::ShiftModifier, Hotkey(shift, Key::num3) },
        { Qt::Key_Return, Qt::NoModifier, Hotkey(Key::return_) },
        { Qt::Key_Backtab, Qt::ShiftModifier, Hotkey(shift, Key::tab) },
        { Qt::Key_7, Qt::KeypadModifier, std::nullopt },
        { Qt::Key_Enter, Qt::KeypadModifier, std::nullopt },
        { Qt::Key_Space, Qt::NoModifier, std::nullopt },
        { Qt::Key_F5, Qt::NoModifier, std::nullopt },
        { Qt::Key_Home, Qt::NoModifier, std::nullopt },
        { Qt::Key_unknown, Qt::NoModifier, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.qtKey);
        recorder.presses.clear();
        // A scan code of 0 means that the event has none.
        pressRawKey(&recorder, 0, c.qtKey, c.modifiers);
        ASSERT_EQ(recorder.presses.size(), 1u);
        EXPECT_EQ(Hotkey::fromEvent(*recorder.presses.back()), c.hotkey);
    }
}

TEST_F(HotkeyEventTest, UnknownScanCodesGiveNothing)
{
    // Each press also carries Ctrl and the key code of A, which could be read as a hotkey without
    // a scan code. Getting nothing shows that an unknown position doesn't fall back on the
    // character.
    for (quint32 xkb : { 65u, 67u, 79u, 104u, 110u, 118u, 133u, 9999u }) {
        recorder.presses.clear();
        pressRawKey(&recorder, xkb, Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(recorder.presses.size(), 1u);
        EXPECT_EQ(Hotkey::fromEvent(*recorder.presses.back()), std::nullopt) << xkb;
    }
}

} // namespace
} // namespace orvanta::test
