#include "Base/Commits/ResourceType.h"

namespace orvanta {

QString rawValue(ResourceType type)
{
    switch (type) {
    case ResourceType::Thread:
        return QStringLiteral("threads");
    case ResourceType::Draft:
        return QStringLiteral("drafts");
    case ResourceType::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

ResourceType resourceTypeFromRawValue(QStringView rawValue)
{
    for (ResourceType type : { ResourceType::Thread, ResourceType::Draft }) {
        if (rawValue == orvanta::rawValue(type))
            return type;
    }
    return ResourceType::Unknown;
}

} // namespace orvanta
