#pragma once

#include <concepts>

namespace orvanta {

// A Boolean from an integer of any width or sign: true exactly when it is not
// zero (negative values included).
template<std::integral Integer>
requires(!std::same_as<Integer, bool>) constexpr bool Bool(Integer value)
{
    return value != 0;
}

// 1 for true, 0 for false.
constexpr int intValue(bool value)
{
    return value ? 1 : 0;
}

} // namespace orvanta
