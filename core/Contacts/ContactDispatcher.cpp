/*
 * Publishes contact changes; contacts are marked computed before the emit, since subscribers run
 * inside that call.
 */
#include "Contacts/ContactDispatcher.h"

namespace orvanta {

void ContactDispatcher::invalidate(QList<Contact> &contacts)
{
    for (Contact &contact : contacts)
        contact.type = ContactType::computed;
    emit(ContactAction::delete_(contacts));
}

void ContactDispatcher::strip(const QString &groupId)
{
    emit(ContactAction::strip(groupId));
}

} // namespace orvanta
