#pragma once

#include "User/ThreadAction.h"

#include <array>
#include <optional>
#include <span>

namespace orvanta {

// The decisions of a row swipe, as functions of where the content stands and
// the row's four swipe actions (long right, short right, short left, long
// left; an empty span for a row without a thread). x is the left edge of the
// visible part of a content three rows wide: width at rest, below it with the
// content moved right, above it with the content moved left.

// Where the zones begin: width - 160, width - 70, width + 70, width + 160.
std::array<double, 4> swipeBreakpoints(double width);

// The index (0 to 3) of the action a release at x performs; none in the dead
// zone and for an x that is not finite. A long swipe whose own action is none
// falls back to the short one of its side. Lower bounds are inclusive.
std::optional<int> swipeActionIndex(double x, double width, std::span<const ThreadAction> actions);

// What the end of a gesture does with the content at x.
struct SwipeRelease {
    // Slide back at once and act on nothing (a quick flick in the dead zone).
    bool slideBack = false;
    // The swipe is being finished from now on.
    bool completed = false;
    // The action to finish with; none slides the content back unperformed.
    std::optional<ThreadAction> action;
    // The horizontal bar value the content slides to: -width (out to the
    // right), 0 or width (out to the left).
    double target = 0;
};
// slow: the gesture lasted more than 0.2 s. A slow release performs the
// action of its zone; a quick one past the dead zone the short action of its
// side, however far it went.
SwipeRelease swipeRelease(double x, double width, bool slow, std::span<const ThreadAction> actions);

// Whether content at rest may start moving right (left): not when both actions
// of that side are none. A row without a thread may.
bool swipeAllowed(bool right, std::span<const ThreadAction> actions);

// Where a list command's action slides the content: out to the right for one
// of the two right swipe actions, out to the left for anything else.
double swipePerformTarget(ThreadAction action, double width, std::span<const ThreadAction> actions);

} // namespace orvanta
