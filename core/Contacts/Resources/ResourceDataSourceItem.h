#pragma once

#include "Activity/Activity.h"
#include "Contacts/ContactNote.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/Thread.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

namespace orvanta {

// One row of the contact sidebar's list: a thread, an attachment, a note or a
// tracking event of the contact, or a placeholder (load more, inbox zero).
//
// identifier(): "thread-", "attachment-", "contactNote-" or "actiivty-" (as
// the application's table spells it) followed by the model's id, or
// "loadMore" / "inboxZero". Rows of every kind sort together by date, newest
// first (a thread's sortDate, an attachment's updatedDate, a note's created,
// an activity's date); placeholders sort after every other row. == compares
// dates only, and a placeholder equals nothing, itself included: rows are
// told apart by identifier, never by ==.
class ResourceDataSourceItem {
public:
    enum class Case { thread, attachment, contactNote, activity, loadMore, inboxZero };

    static ResourceDataSourceItem thread(Thread thread) { return ResourceDataSourceItem(std::move(thread)); }
    static ResourceDataSourceItem attachment(Attachment attachment)
    {
        return ResourceDataSourceItem(std::move(attachment));
    }
    static ResourceDataSourceItem contactNote(ContactNote note) { return ResourceDataSourceItem(std::move(note)); }
    static ResourceDataSourceItem activity(Activity activity) { return ResourceDataSourceItem(std::move(activity)); }
    static ResourceDataSourceItem loadMore() { return ResourceDataSourceItem(Placeholder::loadMore); }
    static ResourceDataSourceItem inboxZero() { return ResourceDataSourceItem(Placeholder::inboxZero); }

    Case kind() const;
    QString identifier() const;
    // The date the row is ordered by; none for a placeholder.
    std::optional<QDateTime> date() const;

    // The model of each kind; null for the other kinds.
    const Thread *threadValue() const { return std::get_if<Thread>(&m_payload); }
    const Attachment *attachmentValue() const { return std::get_if<Attachment>(&m_payload); }
    const ContactNote *contactNoteValue() const { return std::get_if<ContactNote>(&m_payload); }
    const Activity *activityValue() const { return std::get_if<Activity>(&m_payload); }

    friend bool operator<(const ResourceDataSourceItem &left, const ResourceDataSourceItem &right);
    friend bool operator==(const ResourceDataSourceItem &left, const ResourceDataSourceItem &right);
    friend bool operator<=(const ResourceDataSourceItem &left, const ResourceDataSourceItem &right)
    {
        return !(right < left);
    }
    friend bool operator>(const ResourceDataSourceItem &left, const ResourceDataSourceItem &right)
    {
        return right < left;
    }
    friend bool operator>=(const ResourceDataSourceItem &left, const ResourceDataSourceItem &right)
    {
        return !(left < right);
    }

private:
    enum class Placeholder { loadMore, inboxZero };
    using Payload = std::variant<Thread, Attachment, ContactNote, Activity, Placeholder>;
    explicit ResourceDataSourceItem(Payload payload)
        : m_payload(std::move(payload))
    {
    }

    Payload m_payload;
};

} // namespace orvanta
