#pragma once

#include <QtGlobal>

#include <limits>

namespace orvanta {

// Where an instant sits in the interval a calendar view shows: 0 at its
// start date, 1 at its end date, linear in between.
using SCKRelativeTimeLocation = double;

// The largest signed 64-bit integer as a double: an instant outside the
// interval, a point outside the content, or no value. Compared exactly, and
// never turned into geometry.
inline constexpr SCKRelativeTimeLocation SCKRelativeTimeLocationNotFound = double(std::numeric_limits<qint64>::max());

inline bool isFoundLocation(SCKRelativeTimeLocation location)
{
    return location != SCKRelativeTimeLocationNotFound;
}

} // namespace orvanta
