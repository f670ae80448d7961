#pragma once

namespace orvanta {

// Which sublists of a list List::sublists() gives: those one level below it,
// or all below it at any depth.
enum class Sublists { children, descendents };

} // namespace orvanta
