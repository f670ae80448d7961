#pragma once

namespace orvanta {

// How much the sidebar shows: collapsed leaves out the spam tab.
enum class TabsDataSourceMode { expanded, collapsed };

} // namespace orvanta
