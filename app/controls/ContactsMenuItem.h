#pragma once

#include <memory>

namespace orvanta {

struct ContactGroup;

// An entry of the contacts menu: one group, all contacts, or the list of
// groups.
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

private:
    explicit ContactsMenuItem(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind;
    std::shared_ptr<ContactGroup> m_group;
};

} // namespace orvanta
