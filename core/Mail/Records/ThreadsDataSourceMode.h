#pragma once

#include "Mail/Records/APIQuery.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Records/ThreadsDataSourceItemSort.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace orvanta {

// The filters a mailbox list can carry.
enum class ThreadsDataSourceModeFilter {
    unread,
};

// What a thread list shows: one mailbox view (with its filters), the threads
// exchanged with one contact, the results of a search, the drafts, the
// drafts sent later, or nothing.
struct ThreadsDataSourceMode {
    enum class Kind { mail, interactions, search, drafts, sendLater, none };

    Kind kind = Kind::none;
    // mail: the view and its filters.
    std::optional<MailBox> mailbox;
    QList<ThreadsDataSourceModeFilter> filters;
    // interactions: the contact's e-mail as stored (it may carry a display
    // name), none without a contact; and whether only files are shown.
    std::optional<QString> contactEmail;
    bool attachmentsOnly = false;
    // search: the query text; the mailbox above limits it when given.
    QString query;

    // The date that orders the thread rows: the sort date in the inbox, the
    // read-later order in read later, the last sent date in follow-up and
    // sent, the internal date everywhere else. The account and the filters
    // play no part.
    ThreadsDataSourceItemSort sort() const;
    // The paging record of a mail list's mailbox, the one the thread store
    // keeps (filters play no part), as stored reads it by id (the thread
    // store's APIQueryStore::fetch), when it has a start date; none for the
    // other modes, which read no record.
    using StoredQuery = std::function<std::optional<APIQuery>(const QString &id)>;
    std::optional<APIQuery> apiQuery(const StoredQuery &stored) const;

    static ThreadsDataSourceMode mail(MailBox mailbox, QList<ThreadsDataSourceModeFilter> filters = {})
    {
        ThreadsDataSourceMode mode = of(Kind::mail);
        mode.mailbox = std::move(mailbox);
        mode.filters = std::move(filters);
        return mode;
    }
    static ThreadsDataSourceMode interactions(std::optional<QString> contactEmail, bool attachmentsOnly)
    {
        ThreadsDataSourceMode mode = of(Kind::interactions);
        mode.contactEmail = std::move(contactEmail);
        mode.attachmentsOnly = attachmentsOnly;
        return mode;
    }
    static ThreadsDataSourceMode search(QString query, std::optional<MailBox> mailbox = std::nullopt)
    {
        ThreadsDataSourceMode mode = of(Kind::search);
        mode.query = std::move(query);
        mode.mailbox = std::move(mailbox);
        return mode;
    }
    static ThreadsDataSourceMode of(Kind kind)
    {
        ThreadsDataSourceMode mode;
        mode.kind = kind;
        return mode;
    }
};

} // namespace orvanta
