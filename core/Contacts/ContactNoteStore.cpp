#include "Contacts/ContactNoteStore.h"

#include "Base/Store/Predicate.h"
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

std::vector<ContactNote> ContactNoteStore::fetch(const Contact &contact) const
{
    const QString format = QStringLiteral("contact == %@");
    Predicate predicate = Predicate::format(format, { contact.idHash(std::nullopt) });
    if (contact.team) {
        predicate = Predicate::orPredicate(
            { predicate, Predicate::format(format, { contact.idHash(ContactType::personal) }) });
    }
    return cache().fetchAll<ContactNote>(Query { .entity = ContactNote::entityName(), .predicate = predicate });
}

} // namespace orvanta
