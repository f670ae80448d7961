#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The social networks the system knows, in a fixed order.
enum class SocialMediaNetwork { facebook, twitter, instagram, linkedIn, angelList, crunchbase, unknown };

// The wire text: "facebook", "twitter", "instagram", "linkedin", "angellist",
// "crunchbase", "unknown".
QString rawValue(SocialMediaNetwork network);
// The case with exactly this raw value (case matters); none otherwise.
std::optional<SocialMediaNetwork> socialMediaNetworkFromRawValue(QStringView rawValue);
// The display name ("LinkedIn", "CrunchBase"...); empty for unknown.
QString name(SocialMediaNetwork network);

} // namespace orvanta
