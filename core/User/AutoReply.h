#pragma once

#include <QJsonObject>
#include <QString>

namespace orvanta {

// An account's automatic reply. Account writes it into its own JSON.
struct AutoReply {
    AutoReply() = default;
    // "enabled" when a Boolean, "body" when a string; the defaults otherwise.
    explicit AutoReply(const QJsonObject &json);

    bool enabled = false;
    QString body; // HTML

    friend bool operator==(const AutoReply &, const AutoReply &) = default;
};

} // namespace orvanta
