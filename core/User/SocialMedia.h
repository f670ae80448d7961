#pragma once

#include "User/SocialMediaNetwork.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// One profile of a person on a social network, as users and contacts carry
// them under "socialMedia".
struct SocialMedia {
    SocialMedia(
        SocialMediaNetwork channelType, QString userId, QString url, std::optional<QString> username = std::nullopt);
    // "id", "username" and "url" when strings; "network" when a string, an
    // unknown text giving unknown.
    explicit SocialMedia(const QJsonObject &json);

    QString id;
    std::optional<QString> username;
    SocialMediaNetwork network = SocialMediaNetwork::unknown;
    std::optional<QString> url;

    // "id" and "network" always; "username" and "url" when present.
    QJsonObject json() const;

    // By value: two reads of one JSON object are equal.
    bool operator==(const SocialMedia &) const = default;
};

} // namespace orvanta
