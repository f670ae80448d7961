#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// Known tracking services a blocked image may be attributed to. Two raw values
// differ from their case names in capitalisation: "Launchbit" and
// "InfusionSoft".
enum class PixelHost {
    Unknown,
    SideKick,
    BananaTag,
    Boomerang,
    CirrusInsight,
    Yesware,
    Streak,
    LaunchBit,
    MailChimp,
    Postmark,
    IContact,
    Infusionsoft,
    Intercom,
    Mandrill,
    Hubspot,
    RelateIQ,
    RJMetrics,
    Mixpanel,
    FrontApp,
    Mailtrack,
    ToutApp,
    Vuradadu,
};

QString rawValue(PixelHost host);
// The case with exactly this raw value (case matters); none otherwise.
std::optional<PixelHost> pixelHostFromRawValue(QStringView rawValue);

// The tracking image removed from a message's body. Blocking never names a
// host; one arrives only through a stored or received record.
struct BlockedPixel {
    // The image's "src".
    std::optional<QString> url;
    std::optional<PixelHost> host;

    BlockedPixel() = default;
    // "url" when a string, "host" when one of the raw values. Never fails.
    explicit BlockedPixel(const QJsonObject &json);

    // Only the keys of present fields.
    QJsonObject json() const;

    bool operator==(const BlockedPixel &) const = default;
};

} // namespace orvanta
