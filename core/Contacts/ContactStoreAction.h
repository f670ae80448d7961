#pragma once

#include "Contacts/Contact.h"

#include <QList>

namespace orvanta {

// The contact store's own event, carried by APIStoreAction::completed:
//   invalidated  the computed records of these contacts' addresses have been
//                deleted; whoever shows them asks computed() again.
// The note store uses the type too and never publishes it.
class ContactStoreAction {
public:
    enum class Case { invalidated };

    static ContactStoreAction invalidated(QList<Contact> contacts) { return ContactStoreAction(std::move(contacts)); }

    Case kind() const { return Case::invalidated; }
    const QList<Contact> &contacts() const { return m_contacts; }

private:
    explicit ContactStoreAction(QList<Contact> contacts)
        : m_contacts(std::move(contacts))
    {
    }

    QList<Contact> m_contacts;
};

} // namespace orvanta
