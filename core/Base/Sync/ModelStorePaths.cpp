/*
 * Builds the relative service paths and local queries that the model stores hand to their API
 * client and cache, working from the arguments alone.
 */
#include "Base/Sync/ModelStorePaths.h"

#include "Base/Network/API.h"

namespace orvanta {

QString modelStorePath(
    int version, const QString &resourceName, const std::optional<QString> &id, const std::optional<QString> &action)
{
    QString path = QStringLiteral("v%1/%2").arg(version).arg(resourceName);
    if (id)
        path += QLatin1Char('/') + API::pathSegment(*id);
    // Appended as given, unlike the identifier, so it must already be a valid path segment.
    if (action)
        path += QLatin1Char('/') + *action;
    return path;
}

Query modelIdQuery(const QString &entity, const QString &id)
{
    return Query { .entity = entity, .parameters = QueryParameters { { QStringLiteral("id"), id } } };
}

Query modelEntityQuery(const QString &entity)
{
    return Query { .entity = entity };
}

} // namespace orvanta
