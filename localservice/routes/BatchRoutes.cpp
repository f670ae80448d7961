// Answers POST v2/batch: each element routed as a request of its own.
#include "localservice/routes/RouteSupport.h"

#include <QJsonDocument>
#include <QUrl>

namespace orvanta::localservice::routes {

// The commit queue's batch: each element is routed as a request of its own
// (the same session), and answered with its status and body, in order.
Outcome batch(Context &context, const Call &call)
{
    // A body that is not an object reads as an empty one, so it ends in the same refusal as a
    // missing "requests".
    const QJsonValue requests = call.json.toObject().value(QLatin1String("requests"));
    if (!requests.isArray())
        return failure(400, QStringLiteral("a batch needs \"requests\", an array"));
    QJsonArray answers;
    for (const QJsonValue &value : requests.toArray()) {
        const QJsonObject element = value.toObject();
        const QString url = element.value(QLatin1String("url")).toString();
        const QString method = element.value(QLatin1String("method")).toString();
        if (url.isEmpty() || method.isEmpty()) {
            // A faulty element is answered in its own place and the loop goes on, so the answer at
            // an index belongs to the request at that index. What earlier elements changed stays
            // changed.
            answers.append(QJsonObject { { QStringLiteral("code"), 400 },
                { QStringLiteral("body"),
                    failure(400, QStringLiteral("an element needs \"method\" and \"url\"")).body } });
            continue;
        }
        Call inner;
        inner.method = method.toUpper().toLatin1();
        inner.host = call.host;
        inner.token = call.token;
        // The leading slash is dropped because it would give an empty first segment. The path is
        // split while still encoded and decoded piece by piece: "/v1/drafts/a%2Fb" becomes "v1",
        // "drafts" and "a/b".
        const QUrl parsed(url.startsWith(u'/') ? url.mid(1) : url);
        for (const QString &segment : parsed.path(QUrl::FullyEncoded).split(u'/'))
            inner.segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
        inner.query = loopback::decodeQuery(parsed.query(QUrl::FullyEncoded).toUtf8());
        if (element.value(QLatin1String("body")).isString()) {
            // The body travels as base64 of JSON text: "e30=" stands for {}. An element whose body
            // is not a text is routed without one.
            const QByteArray bytes = QByteArray::fromBase64(element.value(QLatin1String("body")).toString().toLatin1());
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
            if (error.error != QJsonParseError::NoError) {
                answers.append(QJsonObject { { QStringLiteral("code"), 400 },
                    { QStringLiteral("body"), failure(400, QStringLiteral("an element's body is not JSON")).body } });
                continue;
            }
            inner.json = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        }
        std::optional<Outcome> outcome;
        // Refused before dispatch, which would otherwise lead back into this function and let
        // batches nest without limit.
        if (inner.segments.value(0) == QLatin1String("v2") && inner.segments.value(1) == QLatin1String("batch"))
            outcome = failure(400, QStringLiteral("a batch cannot hold a batch"));
        else
            outcome = dispatch(context, inner);
        // No route took the request; only this element gets the 501.
        if (!outcome)
            outcome = failure(501, QStringLiteral("not served by the local service"));
        answers.append(
            QJsonObject { { QStringLiteral("code"), outcome->status }, { QStringLiteral("body"), outcome->body } });
    }
    return answer(answers);
}

} // namespace orvanta::localservice::routes
