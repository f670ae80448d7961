#pragma once

namespace orvanta {

// The direction of a horizontal swipe over a row.
enum class SwipeDirection { left, right };

} // namespace orvanta
