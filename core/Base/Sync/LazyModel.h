#pragma once

#include "Base/Commits/Commit.h"
#include "Base/Network/APIInitable.h"
#include "Base/Store/CacheableModel.h"

#include <concepts>

namespace orvanta {

// A record of a LazyStore: built from the service's JSON object, kept in the
// local store, and able to take a queued change before the service has seen
// it: stored.patch(copyOfStored, commit) returns the record with the commit's
// change applied (what each commit changes is the model's own business).
template<class T>
concept LazyModel = APIInitable<T> && CacheableModel<T> && std::copy_constructible<T> && requires(
    const T &model, const T &copy, const Commit &commit)
{
    {
        model.patch(copy, commit)
        } -> std::convertible_to<T>;
};

} // namespace orvanta
