#pragma once

#include "Contacts/Contact.h"
#include "Contacts/ContactGroup.h"

#include <QString>

#include <optional>

namespace orvanta {

// What the contacts list shows: one group's members, the contacts a text
// finds (every contact for the empty text), or nothing.
//
// A mode's identifier is "group-<group id>", "search-<text>" or "none"; two
// modes are equal when their identifiers are. A group is told by its id, not
// its name, so two groups of one name never pass for each other.
class ContactsDataSourceMode {
public:
    enum class Kind { group, search, none };

    static ContactsDataSourceMode group(ContactGroup group);
    static ContactsDataSourceMode search(QString query);
    static ContactsDataSourceMode none() { return ContactsDataSourceMode(); }

    ContactsDataSourceMode() = default;

    Kind kind() const { return m_kind; }
    // The shown group (group mode only).
    const std::optional<ContactGroup> &contactGroup() const { return m_group; }
    // The search text (empty unless search mode).
    const QString &query() const { return m_query; }
    QString identifier() const;
    bool isNone() const { return identifier() == QLatin1String("none"); }

    friend bool operator==(const ContactsDataSourceMode &a, const ContactsDataSourceMode &b)
    {
        return a.identifier() == b.identifier();
    }

private:
    Kind m_kind = Kind::none;
    std::optional<ContactGroup> m_group;
    QString m_query;
};

// One row of the contacts list: a contact, keyed by its address.
//
// Order and equality follow the item's sort:
// - name: the key is the full name (the address when there is none)
//   followed by the address (contactNameKeyLess); equal keys are equal.
// - lastSent: a contact never written to comes first, then earlier dates
//   before later ones; equal when both have no date or the same date.
struct ContactsDataSourceItem {
    enum class Sort { name, lastSent };

    Contact contact;
    Sort sort = Sort::name;

    // "name" and "lastSent"; none for any other text.
    static std::optional<Sort> sortFromRawValue(const QString &raw);

    QString identifier() const { return contact.email; }
    // Whether a changed contact is to be listed in mode: only personal
    // records or stronger belong anywhere; a group lists its members (by
    // id); a search matches the text, case ignored, inside the address,
    // full, given or family name (the empty text matches all).
    bool belongs(const ContactsDataSourceMode &mode) const;

    friend bool operator<(const ContactsDataSourceItem &a, const ContactsDataSourceItem &b);
    friend bool operator==(const ContactsDataSourceItem &a, const ContactsDataSourceItem &b);
};

} // namespace orvanta
