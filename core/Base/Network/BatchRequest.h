#pragma once

#include "Base/Network/HTTPMethod.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// One element of a batch request to the service: a change the service is to
// apply as if it had been sent alone.
struct BatchRequest {
    HTTPMethod method = HTTPMethod::get;
    QString url; // the path on the service, written out unchanged
    std::optional<QJsonObject> body;

    // {"method": "PATCH", "url": ..., "body": <base64 of the pretty-printed
    // body>}; "body" only when there is one.
    QJsonObject json() const;
};

} // namespace orvanta
