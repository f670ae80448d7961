#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// What a share link of the service points at.
enum class ShareLinkType {
    message, // "message": one message of a thread
};

QString rawValue(ShareLinkType type);
// message for exactly "message"; none otherwise.
std::optional<ShareLinkType> shareLinkTypeFromRawValue(QStringView rawValue);

} // namespace orvanta
