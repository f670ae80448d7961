/*
 * Derives a row's kind, identifier and sort date from the one variant it holds. kind() reads the
 * variant, identifier() and date() switch on kind() to reach the matching model, and the
 * comparisons use nothing but date().
 */
#include "Contacts/Resources/ResourceDataSourceItem.h"

namespace orvanta {

ResourceDataSourceItem::Case ResourceDataSourceItem::kind() const
{
    // The numbers follow the order of the alternatives in Payload; reordering that variant means
    // renumbering these cases.
    switch (m_payload.index()) {
    case 0:
        return Case::thread;
    case 1:
        return Case::attachment;
    case 2:
        return Case::contactNote;
    case 3:
        return Case::activity;
    default:
        // Index 4 holds both placeholders, so the stored value tells them apart.
        return std::get<Placeholder>(m_payload) == Placeholder::loadMore ? Case::loadMore : Case::inboxZero;
    }
}

QString ResourceDataSourceItem::identifier() const
{
    switch (kind()) {
    case Case::thread:
        return QStringLiteral("thread-") + threadValue()->id;
    case Case::attachment:
        return QStringLiteral("attachment-") + attachmentValue()->id;
    case Case::contactNote:
        return QStringLiteral("contactNote-") + contactNoteValue()->id;
    case Case::activity:
        return QStringLiteral("actiivty-") + activityValue()->id;
    case Case::loadMore:
        return QStringLiteral("loadMore");
    case Case::inboxZero:
        return QStringLiteral("inboxZero");
    }
    return QString();
}

std::optional<QDateTime> ResourceDataSourceItem::date() const
{
    switch (kind()) {
    case Case::thread:
        return threadValue()->sortDate;
    case Case::attachment:
        return attachmentValue()->updatedDate;
    case Case::contactNote:
        return contactNoteValue()->created;
    case Case::activity:
        return activityValue()->date;
    case Case::loadMore:
    case Case::inboxZero:
        return std::nullopt;
    }
    return std::nullopt;
}

bool operator<(const ResourceDataSourceItem &left, const ResourceDataSourceItem &right)
{
    const std::optional<QDateTime> leftDate = left.date();
    // A placeholder is never less than anything, so two placeholders are equivalent in the order
    // and a dated row precedes either.
    if (!leftDate)
        return false;
    const std::optional<QDateTime> rightDate = right.date();
    if (!rightDate)
        return true;
    // The later date counts as less: today's note sorts before yesterday's thread.
    return *leftDate > *rightDate;
}

bool operator==(const ResourceDataSourceItem &left, const ResourceDataSourceItem &right)
{
    const std::optional<QDateTime> leftDate = left.date();
    const std::optional<QDateTime> rightDate = right.date();
    return leftDate && rightDate && *leftDate == *rightDate;
}

} // namespace orvanta
