#pragma once

#include "Mail/Records/WaitingType.h"

#include <QDateTime>
#include <QJsonObject>

#include <optional>

namespace orvanta {

// A follow-up reminder: the user waits for a reply and wants the conversation
// back at when if none has come. Carried by threads and drafts as the
// three-key object of json(), in the service's JSON and in the local store.
struct ThreadWaiting {
    QDateTime when;
    // Given by the service or a draft with when; carried unchanged.
    qint64 whenRelative = 0;
    WaitingType type = WaitingType::NoReply;

    explicit ThreadWaiting(QDateTime when, std::optional<qint64> whenRelative = std::nullopt);
    // Never fails: "when" when it is an ISO 8601 date, else the current time;
    // "whenRelative" when it is an integer, else 0. Whatever "type" holds, the
    // reminder waits for a reply.
    explicit ThreadWaiting(const QJsonObject &json);

    // Always "when" (UTC, milliseconds), "type" and "whenRelative".
    QJsonObject json() const;
};

} // namespace orvanta
