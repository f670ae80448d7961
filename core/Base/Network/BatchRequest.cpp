/*
 * Writes one batch element as JSON, with its body packed as text.
 */
#include "Base/Network/BatchRequest.h"

#include <QJsonDocument>

namespace orvanta {

QJsonObject BatchRequest::json() const
{
    QJsonObject json { { QStringLiteral("method"), QString::fromLatin1(rawValue(method).toUpper()) },
        { QStringLiteral("url"), url } };
    // An empty object still counts as a body and is written; only an absent one omits the key.
    if (body) {
        const QByteArray written = QJsonDocument(*body).toJson(QJsonDocument::Indented);
        json.insert(QStringLiteral("body"), QString::fromLatin1(written.toBase64()));
    }
    return json;
}

} // namespace orvanta
