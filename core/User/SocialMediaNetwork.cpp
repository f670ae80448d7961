/*
 * Maps the social networks to their wire texts and display names through one constant table, which
 * all three functions consult, so that reading and writing cannot drift apart.
 */
#include "User/SocialMediaNetwork.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<SocialMediaNetwork, 7> socialMediaNetworkTable { {
    { SocialMediaNetwork::facebook, u"facebook", u"Facebook" },
    { SocialMediaNetwork::twitter, u"twitter", u"Twitter" },
    { SocialMediaNetwork::instagram, u"instagram", u"Instagram" },
    { SocialMediaNetwork::linkedIn, u"linkedin", u"LinkedIn" },
    { SocialMediaNetwork::angelList, u"angellist", u"AngelList" },
    { SocialMediaNetwork::crunchbase, u"crunchbase", u"CrunchBase" },
    { SocialMediaNetwork::unknown, u"unknown", u"" },
} };
// Checked at compile time. A new network needs a row above and a higher count both in the table's
// type and here.
static_assert(tableCoversEnumerators(socialMediaNetworkTable, 7));

} // namespace

QString rawValue(SocialMediaNetwork network)
{
    return tableRawValue(socialMediaNetworkTable, network, u"unknown");
}

std::optional<SocialMediaNetwork> socialMediaNetworkFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(socialMediaNetworkTable, rawValue);
}

QString name(SocialMediaNetwork network)
{
    // The row for unknown has an empty name as well, so a caller that shows the name must cope
    // with an empty text.
    return tableName(socialMediaNetworkTable, network, u"");
}

} // namespace orvanta
