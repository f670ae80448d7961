#include "User/SocialMediaNetwork.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<SocialMediaNetwork, 7> table { {
    { SocialMediaNetwork::facebook, u"facebook", u"Facebook" },
    { SocialMediaNetwork::twitter, u"twitter", u"Twitter" },
    { SocialMediaNetwork::instagram, u"instagram", u"Instagram" },
    { SocialMediaNetwork::linkedIn, u"linkedin", u"LinkedIn" },
    { SocialMediaNetwork::angelList, u"angellist", u"AngelList" },
    { SocialMediaNetwork::crunchbase, u"crunchbase", u"CrunchBase" },
    { SocialMediaNetwork::unknown, u"unknown", u"" },
} };
static_assert(tableCoversEnumerators(table, 7));

} // namespace

QString rawValue(SocialMediaNetwork network)
{
    return tableRawValue(table, network, u"unknown");
}

std::optional<SocialMediaNetwork> socialMediaNetworkFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(table, rawValue);
}

QString name(SocialMediaNetwork network)
{
    return tableName(table, network, u"");
}

} // namespace orvanta
