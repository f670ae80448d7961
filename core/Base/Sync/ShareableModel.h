#pragma once

#include "Base/Sync/APIModel.h"

#include <QString>

#include <concepts>
#include <optional>
#include <utility>

namespace orvanta {

// A record of a MultiStore: an APIModel (id, updatedDate, isNew, JSON both
// ways, stored by its singleQuery) that the user may share with a team;
// team is the sharing team's id, absent while the record is the user's own.
template<class T>
concept ShareableModel = APIModel<T> && requires(T model)
{
    {
        std::as_const(model).team
        } -> std::convertible_to<std::optional<QString>>;
    model.team = std::optional<QString>();
};

} // namespace orvanta
