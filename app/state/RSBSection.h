#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// The sections of the contact sidebar's header. The raw value is also the
// segment's title when the header shows titles.
enum class RSBSection { contactProfile, activityFeed, salesforce };

inline QString rawValue(RSBSection section)
{
    switch (section) {
    case RSBSection::contactProfile:
        return QStringLiteral("Contact Profile");
    case RSBSection::activityFeed:
        return QStringLiteral("Activity Feed");
    case RSBSection::salesforce:
        return QStringLiteral("Salesforce");
    }
    return {};
}

// Exact, case-sensitive; absent for any other text.
inline std::optional<RSBSection> rsbSectionFromRawValue(const QString &text)
{
    for (RSBSection section : { RSBSection::contactProfile, RSBSection::activityFeed, RSBSection::salesforce }) {
        if (rawValue(section) == text)
            return section;
    }
    return std::nullopt;
}

// The name of the segment's icon among the application's images.
inline QString iconName(RSBSection section)
{
    switch (section) {
    case RSBSection::contactProfile:
        return QStringLiteral("Avatar-30");
    case RSBSection::activityFeed:
        return QStringLiteral("ActivityFeed-Icon-15");
    case RSBSection::salesforce:
        return QStringLiteral("salesforceLogo");
    }
    return {};
}

} // namespace orvanta
