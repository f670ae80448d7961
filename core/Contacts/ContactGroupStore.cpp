#include "Contacts/ContactGroupStore.h"

#include "Contacts/ContactDispatcher.h"

namespace orvanta {

ContactGroupStore::ContactGroupStore(Dependencies dependencies, ContactDispatcher &dispatcher)
    : MultiStore(std::move(dependencies))
    , m_dispatcher(dispatcher)
{
}

std::shared_ptr<ContactGroupStore> ContactGroupStore::create(Dependencies dependencies, ContactDispatcher &dispatcher)
{
    auto store = std::make_shared<ContactGroupStore>(std::move(dependencies), dispatcher);
    // The bus asks nothing of groups; the subscription keeps the store on it
    // as the contact store is.
    dispatcher.subscribe([](const ContactAction &) {}).addTo(store->forever());
    return store;
}

} // namespace orvanta
