#pragma once

#include "Base/Store/ContactType.h"

#include <QtGlobal>

namespace orvanta {

// The source levels merged into a contact, as bit flags; the raw values rank
// them from strongest (team) to weakest (generated).
struct ContactPatchLevel {
    qint64 rawValue = 0;

    static constexpr qint64 team = 8;
    static constexpr qint64 personal = 4;
    static constexpr qint64 enriched = 2;
    static constexpr qint64 generated = 1;

    bool isEmpty() const { return rawValue == 0; }
    bool contains(qint64 level) const { return (rawValue & level) == level; }
    ContactPatchLevel united(ContactPatchLevel other) const { return { rawValue | other.rawValue }; }

    bool operator==(const ContactPatchLevel &) const = default;
};

// The level a record of this kind brings: team 8, personal 4, any other 1.
ContactPatchLevel patchLevel(ContactType type);

} // namespace orvanta
