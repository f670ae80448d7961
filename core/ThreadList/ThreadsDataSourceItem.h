#pragma once

#include "Mail/Records/Thread.h"
#include "Mail/Records/ThreadsDataSourceItemSort.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

struct Attachment;
struct Contact;
struct Draft;

// One row of a thread list: a thread (a copy, ordered by the date its sort
// names), a draft, a contact or an attachment (shared), or one of the two
// placeholder rows, the load-more row and the empty inbox.
//
// Order: rows of every kind newest first by sortDate(), except that a thread
// row sorted by When puts the earlier date first (a list gives all its thread
// rows one sort); the placeholders come after every other row and neither
// is before the other. Equality compares dates only: two rows with the same
// date are equal (the list then updates a row in place), and a placeholder
// equals nothing, not even itself. Rows are told apart by identifier().
class ThreadsDataSourceItem {
public:
    using Sort = ThreadsDataSourceItemSort;
    enum class Kind { thread, draft, contact, attachment, loadMore, inboxZero };

    static ThreadsDataSourceItem thread(Thread thread, Sort sort);
    static ThreadsDataSourceItem draft(std::shared_ptr<Draft> draft);
    static ThreadsDataSourceItem contact(std::shared_ptr<Contact> contact);
    static ThreadsDataSourceItem attachment(std::shared_ptr<Attachment> attachment);
    static ThreadsDataSourceItem loadMore();
    static ThreadsDataSourceItem inboxZero();

    Kind kind() const { return m_kind; }
    bool isPlaceholder() const { return m_kind == Kind::loadMore || m_kind == Kind::inboxZero; }
    // The payload of the row's kind; none (null) for the others.
    const std::optional<Thread> &threadValue() const { return m_thread; }
    Sort sort() const { return m_sort; }
    const std::shared_ptr<Draft> &draftValue() const { return m_draft; }
    const std::shared_ptr<Contact> &contactValue() const { return m_contact; }
    const std::shared_ptr<Attachment> &attachmentValue() const { return m_attachment; }

    // "thread-", "draft-", "contact-" or "attachment-" and the id;
    // "loadMore", "inboxZero". The sort takes no part.
    QString identifier() const;
    // A thread's date under its sort (the last sent date falling back to the
    // internal date), a draft's creation, a contact's or attachment's update;
    // the current time, at each call, for a placeholder.
    QDateTime sortDate() const;

    friend bool operator<(const ThreadsDataSourceItem &left, const ThreadsDataSourceItem &right);
    friend bool operator==(const ThreadsDataSourceItem &left, const ThreadsDataSourceItem &right);
    friend bool operator<=(const ThreadsDataSourceItem &left, const ThreadsDataSourceItem &right)
    {
        return !(right < left);
    }
    friend bool operator>(const ThreadsDataSourceItem &left, const ThreadsDataSourceItem &right)
    {
        return right < left;
    }
    friend bool operator>=(const ThreadsDataSourceItem &left, const ThreadsDataSourceItem &right)
    {
        return !(left < right);
    }

private:
    explicit ThreadsDataSourceItem(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind;
    std::optional<Thread> m_thread;
    Sort m_sort = Sort::Internal;
    std::shared_ptr<Draft> m_draft;
    std::shared_ptr<Contact> m_contact;
    std::shared_ptr<Attachment> m_attachment;
};

} // namespace orvanta
