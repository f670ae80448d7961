#pragma once

#include "Contacts/Contact.h"

#include <QList>
#include <QString>

#include <variant>

namespace orvanta {

// What the contact change bus carries:
//   delete_  the computed records of these contacts' addresses are stale
//            (the contacts arrive already marked computed);
//   strip    a contact group is gone; its id must leave every stored contact.
class ContactAction {
public:
    enum class Case { delete_, strip };

    static ContactAction delete_(QList<Contact> contacts) { return ContactAction(std::move(contacts)); }
    static ContactAction strip(QString groupId) { return ContactAction(std::move(groupId)); }

    Case kind() const { return std::holds_alternative<QList<Contact>>(m_payload) ? Case::delete_ : Case::strip; }
    // The contacts of delete_; empty for strip.
    QList<Contact> contacts() const
    {
        const auto *contacts = std::get_if<QList<Contact>>(&m_payload);
        return contacts ? *contacts : QList<Contact>();
    }
    // The group id of strip; empty for delete_.
    QString groupId() const
    {
        const auto *id = std::get_if<QString>(&m_payload);
        return id ? *id : QString();
    }

private:
    explicit ContactAction(std::variant<QList<Contact>, QString> payload)
        : m_payload(std::move(payload))
    {
    }

    std::variant<QList<Contact>, QString> m_payload;
};

} // namespace orvanta
