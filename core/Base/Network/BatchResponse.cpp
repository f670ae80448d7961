/*
 * Reads one batch answer leniently, leaving a member at its default when its key does not fit.
 */
#include "Base/Network/BatchResponse.h"

#include <QJsonValue>

#include <limits>

namespace orvanta {

BatchResponse::BatchResponse(const QJsonObject &json)
{
    const QJsonValue code = json.value(QLatin1String("code"));
    if (code.isDouble()) {
        constexpr qint64 none = std::numeric_limits<qint64>::min();
        // A fraction yields the default, so 200.5 leaves code at 0, as does 3000000000, which
        // exceeds int.
        const qint64 whole = code.toInteger(none);
        if (whole != none && whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max())
            this->code = int(whole);
    }
    const QJsonValue answer = json.value(QLatin1String("body"));
    if (answer.isObject())
        body = answer.toObject();
}

} // namespace orvanta
