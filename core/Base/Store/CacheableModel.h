#pragma once

#include "Base/Store/ManagedObject.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/Query.h"

#include <concepts>

namespace orvanta {

// A model kept in the local store:
//   singleQuery()             the Query selecting this value's stored rows (the replace key);
//   T::entityName()           the entity holding the model's rows;
//   explicit T(const ManagedObject &)   builds a value from one stored row, never failing;
//   managedObject(context)    inserts a new row into the context, filled from the value, without saving.
// Optionally, T::attributesRead() names the attributes T(row) reads (the
// others are not decoded for it) and T::attributesReadEncoded() those of
// them it reads from their stored bytes (ManagedObject::storedCbor).
template<typename T>
concept CacheableModel = requires(const T &model, ManagedObjectContext &context, const ManagedObject &row)
{
    {
        model.singleQuery()
        } -> std::convertible_to<Query>;
    {
        T::entityName()
        } -> std::convertible_to<QString>;
    T(row);
    {
        model.managedObject(context)
        } -> std::same_as<ManagedObject &>;
};

} // namespace orvanta
