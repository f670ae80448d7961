/*
 * Maps a network to its stored text and its display name, and stored text back to a network,
 * through one shared table.
 */
#include "Contacts/SocialMediaNetwork.h"

#include <array>

namespace orvanta {

namespace {

struct Names {
    SocialMediaNetwork network;
    const char16_t *raw;
    const char16_t *display;
};

// The rows must stay in the order of the enumerators, because rawValue() and name() use the enum's
// number as the index.
constexpr std::array<Names, 7> table { {
    { SocialMediaNetwork::facebook, u"facebook", u"Facebook" },
    { SocialMediaNetwork::twitter, u"twitter", u"Twitter" },
    { SocialMediaNetwork::instagram, u"instagram", u"Instagram" },
    { SocialMediaNetwork::linkedIn, u"linkedin", u"LinkedIn" },
    { SocialMediaNetwork::angelList, u"angellist", u"AngelList" },
    { SocialMediaNetwork::crunchbase, u"crunchbase", u"CrunchBase" },
    { SocialMediaNetwork::unknown, u"unknown", u"" },
} };

} // namespace

QString rawValue(SocialMediaNetwork network)
{
    return QString::fromUtf16(table[static_cast<std::size_t>(network)].raw);
}

std::optional<SocialMediaNetwork> socialMediaNetworkFromRawValue(QStringView rawValue)
{
    // Compares exactly, so "Twitter" finds nothing while "twitter" does; the text "unknown" is
    // itself a match.
    for (const Names &names : table) {
        if (QStringView(names.raw) == rawValue)
            return names.network;
    }
    return std::nullopt;
}

QString name(SocialMediaNetwork network)
{
    return QString::fromUtf16(table[static_cast<std::size_t>(network)].display);
}

} // namespace orvanta
