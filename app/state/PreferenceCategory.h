#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The panes of the preferences window, in the order the menu lists them.
enum class PreferenceCategory { General, Accounts, Notifications, Composing, Templates, Advanced, Team, Integrations };

// The category's title, which the menu shows.
QString rawValue(PreferenceCategory category);
// The category of exactly that title (case counts); none for any other text.
std::optional<PreferenceCategory> preferenceCategory(QStringView rawValue);

} // namespace orvanta
