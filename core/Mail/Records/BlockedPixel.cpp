#include "Mail/Records/BlockedPixel.h"

#include "SupportingFiles/EnumTable.h"
#include "SupportingFiles/JsonValues.h"

namespace orvanta {

namespace {

constexpr EnumTable<PixelHost, 22> pixelHostTable { {
    { PixelHost::Unknown, u"Unknown" },
    { PixelHost::SideKick, u"SideKick" },
    { PixelHost::BananaTag, u"BananaTag" },
    { PixelHost::Boomerang, u"Boomerang" },
    { PixelHost::CirrusInsight, u"CirrusInsight" },
    { PixelHost::Yesware, u"Yesware" },
    { PixelHost::Streak, u"Streak" },
    { PixelHost::LaunchBit, u"Launchbit" },
    { PixelHost::MailChimp, u"MailChimp" },
    { PixelHost::Postmark, u"Postmark" },
    { PixelHost::IContact, u"IContact" },
    { PixelHost::Infusionsoft, u"InfusionSoft" },
    { PixelHost::Intercom, u"Intercom" },
    { PixelHost::Mandrill, u"Mandrill" },
    { PixelHost::Hubspot, u"Hubspot" },
    { PixelHost::RelateIQ, u"RelateIQ" },
    { PixelHost::RJMetrics, u"RJMetrics" },
    { PixelHost::Mixpanel, u"Mixpanel" },
    { PixelHost::FrontApp, u"FrontApp" },
    { PixelHost::Mailtrack, u"Mailtrack" },
    { PixelHost::ToutApp, u"ToutApp" },
    { PixelHost::Vuradadu, u"Vuradadu" },
} };
static_assert(tableCoversEnumerators(pixelHostTable, 22));

} // namespace

QString rawValue(PixelHost host)
{
    return tableRawValue(pixelHostTable, host, u"Unknown");
}

std::optional<PixelHost> pixelHostFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(pixelHostTable, rawValue);
}

BlockedPixel::BlockedPixel(const QJsonObject &json)
    : url(jsonString(json, u"url"))
{
    if (const std::optional<QString> value = jsonString(json, u"host"))
        host = pixelHostFromRawValue(*value);
}

QJsonObject BlockedPixel::json() const
{
    QJsonObject json;
    if (url)
        json.insert(QStringLiteral("url"), *url);
    if (host)
        json.insert(QStringLiteral("host"), rawValue(*host));
    return json;
}

} // namespace orvanta
