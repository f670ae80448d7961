#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// What a follow-up reminder waits for.
enum class WaitingType {
    NoReply, // "noReply"
};

QString rawValue(WaitingType type);
// NoReply for exactly "noReply"; none otherwise.
std::optional<WaitingType> waitingTypeFromRawValue(QStringView rawValue);

} // namespace orvanta
