/*
 * Copies a full contact into the light suggestion record, turning absent family and full names
 * into empty strings.
 */
#include "Contacts/SuggestedContact.h"

#include "Contacts/Contact.h"

namespace orvanta {

SuggestedContact::SuggestedContact(const Contact &contact)
    : givenName(contact.givenName)
    , familyName(contact.familyName.value_or(QString()))
    , fullName(contact.fullName.value_or(QString()))
    , email(contact.email)
    , photoUrl(contact.photoUrl)
{
}

} // namespace orvanta
