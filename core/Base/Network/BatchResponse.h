#pragma once

#include <QJsonObject>

#include <optional>

namespace orvanta {

// One element of the service's answer to a batch request, in the order of the
// request's elements. Reading never fails: "code" counts when it is a whole
// number (else 0), "body" when it is an object (else none); other keys are
// ignored.
struct BatchResponse {
    int code = 0;
    std::optional<QJsonObject> body;

    BatchResponse() = default;
    explicit BatchResponse(const QJsonObject &json);
};

} // namespace orvanta
