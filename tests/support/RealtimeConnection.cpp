/*
 * Reads the token from a recorded URL, checking presence first so that a missing item gives a null
 * string.
 */
#include "support/RealtimeConnection.h"

#include <QUrlQuery>

namespace orvanta::test {

QString RealtimeConnection::token() const
{
    const QUrlQuery query(url);
    if (!query.hasQueryItem(QStringLiteral("token")))
        return {};
    return query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
}

} // namespace orvanta::test
