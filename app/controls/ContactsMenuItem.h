#pragma once

#include "state/StateStoreAction.h"

#include <QColor>
#include <QPixmap>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

struct ContactGroup;

// An entry of the contacts menu: one group, all contacts, or the heading of
// the groups. Entries are equal when their identifiers are: a group entry
// still matches its earlier self after the group was renamed.
class ContactsMenuItem {
public:
    enum class Kind { group, all, groups };

    static ContactsMenuItem group(std::shared_ptr<ContactGroup> group)
    {
        ContactsMenuItem item(Kind::group);
        item.m_group = std::move(group);
        return item;
    }
    static ContactsMenuItem all() { return ContactsMenuItem(Kind::all); }
    static ContactsMenuItem groups() { return ContactsMenuItem(Kind::groups); }

    Kind kind() const { return m_kind; }
    // The group of a group entry; null for the others.
    const std::shared_ptr<ContactGroup> &contactGroup() const { return m_group; }

    // A group entry's title is the group's name as it is now.
    QString title() const;
    // "contactsBlue16", "contactGroupBlue16"; none for a group.
    std::optional<QString> iconName() const;
    // Made anew on each read; null for a group.
    QPixmap icon() const;
    QColor textColor() const;
    QString identifier() const;

    // The entry as the state bus carries it (contactMenuItemSelected), and
    // the entry a received one names.
    StateStoreAction::ContactMenuItemSelected selection() const;
    static ContactsMenuItem fromSelection(const StateStoreAction::ContactMenuItemSelected &selected);

    friend bool operator==(const ContactsMenuItem &a, const ContactsMenuItem &b)
    {
        return a.identifier() == b.identifier();
    }

private:
    explicit ContactsMenuItem(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind;
    std::shared_ptr<ContactGroup> m_group;
};

} // namespace orvanta
