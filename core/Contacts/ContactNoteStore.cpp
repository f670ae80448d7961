#include "Contacts/ContactNoteStore.h"

#include "Contacts/ContactDispatcher.h"

namespace orvanta {

ContactNoteStore::ContactNoteStore(Dependencies dependencies, ContactDispatcher &dispatcher)
    : MultiStore(std::move(dependencies))
    , m_dispatcher(dispatcher)
{
}

std::shared_ptr<ContactNoteStore> ContactNoteStore::create(Dependencies dependencies, ContactDispatcher &dispatcher)
{
    auto store = std::make_shared<ContactNoteStore>(std::move(dependencies), dispatcher);
    // Notes do not depend on the computed contacts, so every action is ignored.
    dispatcher.subscribe([](const ContactAction &) {}).addTo(store->forever());
    return store;
}

} // namespace orvanta
