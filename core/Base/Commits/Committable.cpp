/*
 * Builds a service path by appending the given parts in order: type Thread, id "a", action "b" and
 * version 2 give "v2/threads/a/b".
 */
#include "Base/Commits/Committable.h"

#include "Base/Network/API.h"

namespace orvanta {

QString resourcePath(ResourceType type, const std::optional<QString> &id, const std::optional<QString> &action,
    std::optional<int> version)
{
    QString path = QLatin1Char('v') + QString::number(version.value_or(1)) + QLatin1Char('/') + rawValue(type);
    if (id)
        path += QLatin1Char('/') + API::pathSegment(*id);
    if (action)
        path += QLatin1Char('/') + API::pathSegment(*action);
    return path;
}

} // namespace orvanta
