/*
 * Decides which contacts a list shows and in what order. A mode carries a group, a search text or
 * neither; identifier() turns it into a string by which modes are compared, and belongs() tells
 * whether a contact fits it. The two operators must agree: items are equal exactly when neither
 * sorts before the other.
 */
#include "Contacts/ContactsDataSourceItem.h"

#include "Contacts/ContactStore.h"

namespace orvanta {

ContactsDataSourceMode ContactsDataSourceMode::group(ContactGroup group)
{
    ContactsDataSourceMode mode;
    mode.m_kind = Kind::group;
    mode.m_group = std::move(group);
    return mode;
}

ContactsDataSourceMode ContactsDataSourceMode::search(QString query)
{
    ContactsDataSourceMode mode;
    mode.m_kind = Kind::search;
    mode.m_query = std::move(query);
    return mode;
}

QString ContactsDataSourceMode::identifier() const
{
    // The prefix keeps kinds apart: group id "x" gives "group-x", the text "x" gives "search-x".
    switch (m_kind) {
    case Kind::group:
        return QStringLiteral("group-") + (m_group ? m_group->id : QString());
    case Kind::search:
        return QStringLiteral("search-") + m_query;
    case Kind::none:
        break;
    }
    return QStringLiteral("none");
}

std::optional<ContactsDataSourceItem::Sort> ContactsDataSourceItem::sortFromRawValue(const QString &raw)
{
    if (raw == QLatin1String("name"))
        return Sort::name;
    if (raw == QLatin1String("lastSent"))
        return Sort::lastSent;
    // The match is exact and case-sensitive, so "Name" ends here too.
    return std::nullopt;
}

bool ContactsDataSourceItem::belongs(const ContactsDataSourceMode &mode) const
{
    // Tested before the mode, so a contact below personal is refused even when it lists the group
    // or matches the text.
    if (contact.patchLevel.rawValue < ContactPatchLevel::personal.rawValue)
        return false;
    switch (mode.kind()) {
    case ContactsDataSourceMode::Kind::none:
        return false;
    case ContactsDataSourceMode::Kind::group:
        return mode.contactGroup() && contact.groups.contains(mode.contactGroup()->id);
    case ContactsDataSourceMode::Kind::search: {
        if (mode.query().isEmpty())
            return true;
        const QString query = mode.query().toLower();
        // The text may stand anywhere in a field: "ann" matches "Joanna".
        return contact.email.toLower().contains(query)
            || (contact.fullName && contact.fullName->toLower().contains(query))
            || contact.givenName.toLower().contains(query)
            || (contact.familyName && contact.familyName->toLower().contains(query));
    }
    }
    return false;
}

bool operator<(const ContactsDataSourceItem &a, const ContactsDataSourceItem &b)
{
    if (a.sort == ContactsDataSourceItem::Sort::name)
        return contactNameKeyLess(a.contact, b.contact);
    // Never written to sorts first; then by date, earliest first.
    if (!b.contact.lastSent)
        return false;
    // Two contacts without a date have already returned false above, so neither precedes the
    // other, as a strict order requires.
    if (!a.contact.lastSent)
        return true;
    return *a.contact.lastSent < *b.contact.lastSent;
}

bool operator==(const ContactsDataSourceItem &a, const ContactsDataSourceItem &b)
{
    // Equality means the same place in the order, not the same content: a contact whose groups
    // changed still equals its earlier self.
    if (a.sort == ContactsDataSourceItem::Sort::name)
        return !contactNameKeyLess(a.contact, b.contact) && !contactNameKeyLess(b.contact, a.contact);
    if (!a.contact.lastSent || !b.contact.lastSent)
        return !a.contact.lastSent && !b.contact.lastSent;
    return *a.contact.lastSent == *b.contact.lastSent;
}

} // namespace orvanta
