#pragma once

namespace orvanta {

// The web apps of the apps menu.
enum class AppsMenuItem { teamAnalytics, campaigns };

} // namespace orvanta
