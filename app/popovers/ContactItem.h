#pragma once

#include "Contacts/ContactGroup.h"
#include "Contacts/SuggestedContact.h"

#include <utility>
#include <variant>

namespace orvanta {

// One entry of a contact suggestion list: a suggested contact or a contact
// group. A value: copies share nothing the list could change.
class ContactItem {
public:
    static ContactItem contactItem(SuggestedContact contact) { return ContactItem(std::move(contact)); }
    static ContactItem groupItem(ContactGroup group) { return ContactItem(std::move(group)); }

    // The contact of a contact entry; null for a group entry.
    const SuggestedContact *suggestedContact() const { return std::get_if<SuggestedContact>(&m_value); }
    // The group of a group entry; null for a contact entry.
    const ContactGroup *group() const { return std::get_if<ContactGroup>(&m_value); }

private:
    explicit ContactItem(std::variant<SuggestedContact, ContactGroup> value)
        : m_value(std::move(value))
    {
    }

    std::variant<SuggestedContact, ContactGroup> m_value;
};

} // namespace orvanta
