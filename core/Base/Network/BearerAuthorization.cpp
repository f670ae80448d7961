/*
 * Builds the header as a name and value pair, the token as UTF-8.
 */
#include "Base/Network/BearerAuthorization.h"

namespace orvanta {

std::pair<QByteArray, QByteArray> bearerAuthorization(const QString &token)
{
    return { QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8() };
}

} // namespace orvanta
