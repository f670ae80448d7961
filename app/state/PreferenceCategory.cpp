/*
 * Converts preference categories to and from text by scanning one table in both directions, so
 * each title doubles as the raw value.
 */
#include "state/PreferenceCategory.h"

#include <array>
#include <utility>

namespace orvanta {

namespace {

// Rewording a title changes the raw value too, and text kept in the old wording then finds no
// category.
constexpr std::array<std::pair<PreferenceCategory, const char16_t *>, 8> categoryTitles { {
    { PreferenceCategory::General, u"General" },
    { PreferenceCategory::Accounts, u"Accounts" },
    { PreferenceCategory::Notifications, u"Notifications" },
    { PreferenceCategory::Composing, u"Composing" },
    { PreferenceCategory::Templates, u"Templates" },
    { PreferenceCategory::Advanced, u"Advanced" },
    { PreferenceCategory::Team, u"Team" },
    { PreferenceCategory::Integrations, u"Integrations" },
} };

} // namespace

QString rawValue(PreferenceCategory category)
{
    for (const auto &[value, title] : categoryTitles) {
        if (value == category)
            return QString::fromUtf16(title);
    }
    // Reached only by a category without a row.
    return {};
}

std::optional<PreferenceCategory> preferenceCategory(QStringView rawValue)
{
    for (const auto &[value, title] : categoryTitles) {
        // The whole text must match, case included: "general" finds nothing.
        if (rawValue == QStringView(title))
            return value;
    }
    return std::nullopt;
}

} // namespace orvanta
