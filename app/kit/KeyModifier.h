#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>

namespace orvanta {

// The modifier keys of shortcuts. `command` is Ctrl on Linux and `alt` the Alt
// key; Meta (the Super key), the keypad and the group switch take no part.
enum class KeyModifier : std::uint8_t {
    command = 1 << 0,
    shift = 1 << 1,
    alt = 1 << 2,
};

// What shortcut texts call the modifier: "Ctrl", "Shift", "Alt".
QString glyph(KeyModifier modifier);

// A set of modifiers: the order they are given in does not matter.
class KeyModifiers {
public:
    constexpr KeyModifiers() = default;
    constexpr KeyModifiers(std::initializer_list<KeyModifier> modifiers)
    {
        for (KeyModifier modifier : modifiers)
            m_bits |= static_cast<std::uint8_t>(modifier);
    }

    constexpr bool contains(KeyModifier modifier) const { return m_bits & static_cast<std::uint8_t>(modifier); }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr KeyModifiers &operator|=(KeyModifier modifier)
    {
        m_bits |= static_cast<std::uint8_t>(modifier);
        return *this;
    }
    constexpr std::uint8_t bits() const { return m_bits; }

    friend constexpr bool operator==(KeyModifiers, KeyModifiers) = default;

private:
    std::uint8_t m_bits = 0;
};

} // namespace orvanta
