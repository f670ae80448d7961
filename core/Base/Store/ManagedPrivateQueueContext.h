#pragma once

#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/StoreError.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace orvanta {

using ContextOrError = std::variant<std::unique_ptr<ManagedObjectContext>, StoreError>;

// Where Cache gets its contexts and learns where the store file lies.
class ManagedPrivateQueueContext {
public:
    virtual ~ManagedPrivateQueueContext() = default;

    // The store file.
    virtual QUrl storeURL() = 0;

    // A new context on the store, opening (and if needed creating and
    // migrating) the store first; the error when that fails.
    virtual ContextOrError createPrivateQueueContext() = 0;

    // Runs whileClosed with every connection to the store closed and none
    // able to open until it returns, so the store files can be deleted; the
    // next context recreates the store. Waits for open contexts to end.
    // Returns false, running nothing, when called on a thread that has a
    // context open.
    virtual bool runWithStoreClosed(const std::function<void()> &whileClosed) = 0;

    // Records beside the store how many changes not yet delivered it holds;
    // a store that keeps no such record does nothing.
    virtual std::optional<StoreError> recordUndelivered() { return std::nullopt; }
};

} // namespace orvanta
