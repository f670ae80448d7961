#pragma once

#include "Base/Network/APIProtocol.h"
#include "Base/Runtime/Store.h"
#include "User/ListStoreAction.h"

#include <memory>

namespace orvanta {

// Where the user's mail lists are created, renamed and deleted on the service,
// and the publisher of those changes (ListStoreAction) that the sidebar's tab
// list follows. Actions are delivered on the thread that publishes them.
// The requests and their worker are added with the list editing screens.
class ListStore : public Store<ListStoreAction> {
public:
    // Made on first use over a new service client, and never destroyed.
    static ListStore &instance();

    explicit ListStore(std::shared_ptr<APIProtocol> api)
        : m_api(std::move(api))
    {
    }

    const std::shared_ptr<APIProtocol> &api() const { return m_api; }

private:
    std::shared_ptr<APIProtocol> m_api;
};

} // namespace orvanta
