#pragma once

#include "Base/Store/ContactType.h"

#include <QtGlobal>

#include <initializer_list>
#include <optional>
#include <utility>

namespace orvanta {

// The source levels merged into a contact, as a set of bit flags over
// rawValue (any integer is a set). The raw values rank the levels from
// strongest (team) to weakest (generated), so a set above 7 holds team,
// above 3 team or personal.
struct ContactPatchLevel {
    qint64 rawValue = 0;

    static const ContactPatchLevel team; // 8
    static const ContactPatchLevel personal; // 4
    static const ContactPatchLevel enriched; // 2
    static const ContactPatchLevel generated; // 1

    constexpr ContactPatchLevel() = default;
    constexpr explicit ContactPatchLevel(qint64 raw)
        : rawValue(raw)
    {
    }
    // The union of the members (0 for none).
    constexpr ContactPatchLevel(std::initializer_list<ContactPatchLevel> members)
    {
        for (const ContactPatchLevel member : members)
            rawValue |= member.rawValue;
    }

    constexpr bool isEmpty() const { return rawValue == 0; }
    // Whether every bit of other is here.
    constexpr bool contains(ContactPatchLevel other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool isDisjoint(ContactPatchLevel other) const { return (rawValue & other.rawValue) == 0; }

    constexpr ContactPatchLevel united(ContactPatchLevel other) const
    {
        return ContactPatchLevel(rawValue | other.rawValue);
    }
    constexpr ContactPatchLevel intersection(ContactPatchLevel other) const
    {
        return ContactPatchLevel(rawValue & other.rawValue);
    }
    constexpr ContactPatchLevel symmetricDifference(ContactPatchLevel other) const
    {
        return ContactPatchLevel(rawValue ^ other.rawValue);
    }
    constexpr ContactPatchLevel subtracting(ContactPatchLevel other) const
    {
        return ContactPatchLevel(rawValue & ~other.rawValue);
    }

    // Adds member; true when not all of its bits were here before.
    constexpr std::pair<bool, ContactPatchLevel> insert(ContactPatchLevel member)
    {
        const bool inserted = !contains(member);
        rawValue |= member.rawValue;
        return { inserted, member };
    }
    // Clears member's bits; member when all of them were here, else none.
    constexpr std::optional<ContactPatchLevel> remove(ContactPatchLevel member)
    {
        const bool present = contains(member);
        rawValue &= ~member.rawValue;
        return present ? std::optional(member) : std::nullopt;
    }

    constexpr bool operator==(const ContactPatchLevel &) const = default;
};

inline constexpr ContactPatchLevel ContactPatchLevel::team(8);
inline constexpr ContactPatchLevel ContactPatchLevel::personal(4);
inline constexpr ContactPatchLevel ContactPatchLevel::enriched(2);
inline constexpr ContactPatchLevel ContactPatchLevel::generated(1);

// The level a record of this kind brings: team 8, personal 4, any other 1.
ContactPatchLevel patchLevel(ContactType type);

} // namespace orvanta
