#pragma once

#include "Base/Store/Query.h"

#include <QString>

#include <optional>

namespace orvanta {

// The service paths and local queries shared by the generic model stores
// (LazyStore, MultiStore).

// "v<version>/<resourceName>[/<id>][/<action>]", relative to the service
// base. The identifier is percent-encoded as one path segment, so that no
// identifier can reach another resource.
QString modelStorePath(
    int version, const QString &resourceName, const std::optional<QString> &id, const std::optional<QString> &action);

// The rows of an entity stored under one "id".
Query modelIdQuery(const QString &entity, const QString &id);

// Every row of an entity.
Query modelEntityQuery(const QString &entity);

} // namespace orvanta
