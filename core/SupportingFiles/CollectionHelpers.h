#pragma once

#include <algorithm>

namespace orvanta {

// The elements of receiver, in its order, that equal no element of any of
// the others; an element kept occurs as often as in receiver. Compares with
// the elements' own ==, nothing hashed or sorted, so the cost grows with the
// product of the lengths: meant for short lists (addresses, names). Works on
// any containers with begin/end, push_back on the receiver's type.
template<class Container, class... Others> Container difference(const Container &receiver, const Others &...others)
{
    Container result;
    for (const auto &element : receiver) {
        const bool found
            = (false || ... || (std::find(std::begin(others), std::end(others), element) != std::end(others)));
        if (!found)
            result.push_back(element);
    }
    return result;
}

} // namespace orvanta
