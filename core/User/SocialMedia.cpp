/*
 * Converts one social network profile between its record and JSON, leaving the network's text to
 * the functions of SocialMediaNetwork.
 */
#include "User/SocialMedia.h"

#include "SupportingFiles/JsonValues.h"

namespace orvanta {

SocialMedia::SocialMedia(
    SocialMediaNetwork channelType, QString userId, QString profileUrl, std::optional<QString> userName)
    : id(std::move(userId))
    , username(std::move(userName))
    , network(channelType)
    , url(std::move(profileUrl))
{
}

SocialMedia::SocialMedia(const QJsonObject &json)
    : id(jsonString(json, u"id").value_or(QString()))
    , username(jsonString(json, u"username"))
    , url(jsonString(json, u"url"))
{
    // Without a network text the member's default, unknown, stays. A text such as "LinkedIn",
    // whose capitals match no raw value, also gives unknown, and json() then writes "unknown"
    // instead of the text read.
    if (const std::optional<QString> text = jsonString(json, u"network"))
        network = socialMediaNetworkFromRawValue(*text).value_or(SocialMediaNetwork::unknown);
}

QJsonObject SocialMedia::json() const
{
    QJsonObject result { { QStringLiteral("id"), id }, { QStringLiteral("network"), rawValue(network) } };
    // An absent value leaves its key out, while an empty string that is present is written.
    if (username)
        result.insert(QStringLiteral("username"), *username);
    if (url)
        result.insert(QStringLiteral("url"), *url);
    return result;
}

} // namespace orvanta
