#pragma once

#include "Base/Commits/ResourceType.h"
#include "Base/Store/CacheableModel.h"

#include <QString>

#include <concepts>
#include <optional>

namespace orvanta {

// A stored record that travels to the service as a commit: a cacheable model
// that names the kind of resource it changes.
template<typename T>
concept Committable = CacheableModel<T> && requires(const T &model)
{
    {
        model.resourceType
        } -> std::convertible_to<ResourceType>;
};

// The service path of a resource of the given type, without a leading slash:
// "v" and the version (1 when absent), "/" and the type's raw value, then "/"
// and the id and "/" and the action when given: "v2/threads/<id>/<action>".
// The id and the action are percent-encoded as path segments.
QString resourcePath(ResourceType type, const std::optional<QString> &id = std::nullopt,
    const std::optional<QString> &action = std::nullopt, std::optional<int> version = std::nullopt);

// The service path of a resource of the model's own type.
template<Committable T>
QString url(const T &model, const std::optional<QString> &id = std::nullopt,
    const std::optional<QString> &action = std::nullopt, std::optional<int> version = std::nullopt)
{
    return resourcePath(model.resourceType, id, action, version);
}

} // namespace orvanta
