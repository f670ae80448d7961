#pragma once

#include <QtGlobal>

namespace orvanta {

// A span of a text in UTF-16 code units, as QString counts them. A capture
// group that took no part in a match has the location NotFound.
struct TextRange {
    static constexpr qsizetype NotFound = -1;

    qsizetype location = NotFound;
    qsizetype length = 0;

    bool isFound() const { return location != NotFound; }
    qsizetype end() const { return location + length; }

    friend bool operator==(const TextRange &, const TextRange &) = default;
};

} // namespace orvanta
