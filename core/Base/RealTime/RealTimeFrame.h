#pragma once

#include "Base/RealTime/RealTimeEvent.h"

#include <QByteArray>

#include <optional>

namespace orvanta {

// The wire form of the realtime service's notices: one binary websocket
// message holding a JSON object {"name": <event name>, "data": {...}}.
//
// decode() turns one message into at most one event. Bytes that are not a JSON
// object, a missing or non-string "name", or a name it does not know (names
// compare exactly, letter case included) give nothing; so do "Notification"
// and "SearchResult" without an object in "data". A parameter of the wrong
// JSON kind counts as absent. A history "id" must be a string holding a
// signed 64-bit decimal integer ("+" or "-" allowed, nothing else).
//
// Received bytes are outside input: decode() never throws, logs nothing and
// keeps no state, so any thread may call it.
class RealTimeFrame {
public:
    static std::optional<RealTimeEvent> decode(const QByteArray &message);

    // The signed 64-bit value of text: an optional sign followed by one or
    // more ASCII digits; absent for anything else or a value out of range.
    static std::optional<qint64> parseDecimal(const QString &text);
};

} // namespace orvanta
