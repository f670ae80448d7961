#pragma once

namespace orvanta {

// The panes of the preferences window, in the order shown.
enum class PreferenceCategory { General, Accounts, Notifications, Composing, Templates, Advanced, Team, Integrations };

} // namespace orvanta
