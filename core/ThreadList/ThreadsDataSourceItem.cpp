#include "ThreadList/ThreadsDataSourceItem.h"

#include "Base/Dispatch/TimeSource.h"
#include "Contacts/Contact.h"
#include "Drafts/Draft.h"
#include "Mail/Records/Attachment.h"

namespace orvanta {

ThreadsDataSourceItem ThreadsDataSourceItem::thread(Thread thread, Sort sort)
{
    ThreadsDataSourceItem item(Kind::thread);
    item.m_thread = std::move(thread);
    item.m_sort = sort;
    return item;
}

ThreadsDataSourceItem ThreadsDataSourceItem::draft(std::shared_ptr<Draft> draft)
{
    ThreadsDataSourceItem item(Kind::draft);
    item.m_draft = draft ? std::move(draft) : std::make_shared<Draft>();
    return item;
}

ThreadsDataSourceItem ThreadsDataSourceItem::contact(std::shared_ptr<Contact> contact)
{
    ThreadsDataSourceItem item(Kind::contact);
    item.m_contact = contact ? std::move(contact) : std::make_shared<Contact>();
    return item;
}

ThreadsDataSourceItem ThreadsDataSourceItem::attachment(std::shared_ptr<Attachment> attachment)
{
    ThreadsDataSourceItem item(Kind::attachment);
    item.m_attachment = attachment ? std::move(attachment) : std::make_shared<Attachment>();
    return item;
}

ThreadsDataSourceItem ThreadsDataSourceItem::loadMore()
{
    return ThreadsDataSourceItem(Kind::loadMore);
}

ThreadsDataSourceItem ThreadsDataSourceItem::inboxZero()
{
    return ThreadsDataSourceItem(Kind::inboxZero);
}

QString ThreadsDataSourceItem::identifier() const
{
    switch (m_kind) {
    case Kind::thread:
        return QStringLiteral("thread-") + m_thread->id;
    case Kind::draft:
        return QStringLiteral("draft-") + m_draft->id;
    case Kind::contact:
        return QStringLiteral("contact-") + m_contact->id;
    case Kind::attachment:
        return QStringLiteral("attachment-") + m_attachment->id;
    case Kind::loadMore:
        return QStringLiteral("loadMore");
    case Kind::inboxZero:
        return QStringLiteral("inboxZero");
    }
    return QString();
}

QDateTime ThreadsDataSourceItem::sortDate() const
{
    switch (m_kind) {
    case Kind::thread:
        switch (m_sort) {
        case Sort::SortDate:
        case Sort::When:
            return m_thread->sortDate;
        case Sort::Internal:
            return m_thread->internalDate;
        case Sort::LastSent:
            return m_thread->lastSent.value_or(m_thread->internalDate);
        }
        break;
    case Kind::draft:
        return m_draft->createdDate;
    case Kind::contact:
        return m_contact->updatedDate;
    case Kind::attachment:
        return m_attachment->updatedDate;
    case Kind::loadMore:
    case Kind::inboxZero:
        break;
    }
    return TimeSource::instance().currentDateTime();
}

bool operator<(const ThreadsDataSourceItem &left, const ThreadsDataSourceItem &right)
{
    if (left.isPlaceholder())
        return false;
    if (right.isPlaceholder())
        return true;
    if (left.m_kind == ThreadsDataSourceItem::Kind::thread && left.m_sort == ThreadsDataSourceItem::Sort::When)
        return left.sortDate() < right.sortDate();
    return left.sortDate() > right.sortDate();
}

bool operator==(const ThreadsDataSourceItem &left, const ThreadsDataSourceItem &right)
{
    if (left.isPlaceholder() || right.isPlaceholder())
        return false;
    return left.sortDate() == right.sortDate();
}

} // namespace orvanta
