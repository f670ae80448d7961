#pragma once

#include "Mail/Records/ShareLinkType.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// The service's link to one message of a thread, which the user can hand on.
// Only read from the service's answer: never written back, never stored.
struct ShareLink {
    std::optional<QString> id;
    std::optional<ShareLinkType> type;
    // The address of the shared message.
    std::optional<QString> link;
    std::optional<QDateTime> created;
    std::optional<QString> threadId;
    std::optional<QString> rfcId;
    std::optional<QString> accountId;
    std::optional<QDateTime> internalDate;
    std::optional<QString> messageId;

    // Never fails: each property only from a text under its key ("thread",
    // "account", "message" and "internal" for the ids and the date), a date
    // only when it parses, the type only for its exact raw text; the rest
    // stays absent.
    explicit ShareLink(const QJsonObject &json);
};

} // namespace orvanta
