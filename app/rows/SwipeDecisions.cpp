/*
 * Maps a swipe's position and speed to an action and a place for the content to slide to.
 * swipeRelease() builds on swipeActionIndex(), which builds on the breakpoints. Nothing is stored,
 * so the same input gives the same decision.
 */
#include "rows/SwipeDecisions.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// An index past the end does not count as none, so a short span blocks no swipe.
bool isNone(std::span<const ThreadAction> actions, size_t index)
{
    return index < actions.size() && actions[index] == ThreadAction::none;
}

std::optional<ThreadAction> actionAt(std::span<const ThreadAction> actions, size_t index)
{
    if (index >= actions.size())
        return std::nullopt;
    return actions[index];
}

} // namespace

std::array<double, 4> swipeBreakpoints(double width)
{
    return { width - 160, width - 70, width + 70, width + 160 };
}

std::optional<int> swipeActionIndex(double x, double width, std::span<const ThreadAction> actions)
{
    if (!std::isfinite(x))
        return std::nullopt;
    // For a width of 400 the breakpoints are 240, 330, 470 and 560: x = 239 gives 0, 240 gives 1,
    // 330 gives nothing, 470 gives 2 and 560 gives 3.
    const std::array<double, 4> b = swipeBreakpoints(width);
    if (x < b[0])
        return isNone(actions, 0) ? 1 : 0;
    if (x < b[1])
        return 1;
    if (x < b[2])
        return std::nullopt;
    if (x < b[3])
        return actions.size() > 2 ? std::optional<int>(2) : std::nullopt;
    return isNone(actions, 3) ? 2 : 3;
}

SwipeRelease swipeRelease(double x, double width, bool slow, std::span<const ThreadAction> actions)
{
    // The content carries on the way it was moving until it has left the row.
    const double direction = x - width < 0 ? -1 : 1;
    const double out = direction * width;
    const std::optional<int> index = swipeActionIndex(x, width, actions);
    if (slow) {
        if (!index)
            return SwipeRelease { .slideBack = false, .completed = false, .action = std::nullopt, .target = 0 };
        return SwipeRelease {
            .slideBack = false, .completed = true, .action = actionAt(actions, size_t(*index)), .target = out
        };
    }
    if (!index)
        return SwipeRelease { .slideBack = true, .completed = false, .action = std::nullopt, .target = 0 };
    // The index only proved that x left the dead zone. At width 400, a quick release at 600 lies
    // in zone 3 yet takes action 2 and slides to 400.
    const std::optional<ThreadAction> action
        = direction > 0 && actions.size() > 2 ? actionAt(actions, 2) : actionAt(actions, 1);
    return SwipeRelease { .slideBack = false, .completed = true, .action = action, .target = out };
}

bool swipeAllowed(bool right, std::span<const ThreadAction> actions)
{
    if (actions.empty())
        return true;
    return right ? !(isNone(actions, 0) && isNone(actions, 1)) : !(isNone(actions, 2) && isNone(actions, 3));
}

double swipePerformTarget(ThreadAction action, double width, std::span<const ThreadAction> actions)
{
    // The first match counts, so an action set on both sides slides out to the right.
    const auto found = std::find(actions.begin(), actions.end(), action);
    const bool rightSide = found != actions.end() && found - actions.begin() <= 1;
    return rightSide ? -width : width;
}

} // namespace orvanta
