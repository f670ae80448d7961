/*
 * Decides whether a thread falls in the loaded part of its lists by comparing one of its dates
 * with the from of each list's record. Box names become record ids, fetch() reads the records, and
 * a miss on a done record is saved back with done cleared, so the range questions can also write.
 */
#include "Mail/Stores/APIQueryStore.h"

#include "KeyValue/KeyValueStore.h"
#include "Mail/Records/Thread.h"

namespace orvanta {

namespace {

QString boxQueryId(const QString &box)
{
    return APIQuery::idFor(Thread::entityName(), { { QStringLiteral("box"), box } });
}

} // namespace

std::optional<APIQuery> APIQueryStore::fetch(const QString &id)
{
    KeyValueStore &values = KeyValueStore::sharedInstance();
    const std::optional<APIQuery> query = values.get<APIQuery>(id);
    if (!query) {
        values.save(id, APIQuery(QJsonObject()));
        return std::nullopt;
    }
    if (!query->from)
        return std::nullopt;
    return query;
}

void APIQueryStore::save(const APIQuery &query)
{
    KeyValueStore::sharedInstance().save(query.id, query);
}

void APIQueryStore::enablePagination(const APIQuery &query)
{
    APIQuery enabled = query;
    enabled.done = false;
    save(enabled);
}

std::optional<APIQuery> APIQueryStore::fetchBox(const QString &box)
{
    return fetch(boxQueryId(box));
}

bool APIQueryStore::inRange(const std::optional<APIQuery> &query, const std::optional<QDateTime> &date)
{
    // The comparison is strict: with from at 10:00, a thread dated 10:00 is outside and one at
    // 10:01 is inside.
    if (!query || !query->from || !date)
        return false;
    const bool result = *date > *query->from;
    if (query->done && !result)
        enablePagination(*query);
    return result;
}

bool APIQueryStore::starredPaginationRange(const Thread &thread)
{
    return inRange(fetchBox(QStringLiteral("starred")), thread.internalDate);
}

bool APIQueryStore::sentPaginationRange(const Thread &thread)
{
    // Both results are computed before the ||, since short-circuiting would skip the second list's
    // chance to have done cleared.
    const bool sent = inRange(fetchBox(QStringLiteral("sent")), thread.lastSent);
    const bool followUp = inRange(fetchBox(QStringLiteral("followUp")), thread.lastSent);
    return sent || followUp;
}

bool APIQueryStore::inboxPaginationRange(const Thread &thread)
{
    const MailBox mailbox = thread.mailbox();
    const bool withAccount = inRange(fetchBox(mailbox.compareCode(true)), thread.sortDate);
    const bool allAccounts = inRange(fetchBox(mailbox.compareCode(false)), thread.sortDate);
    return withAccount || allAccounts;
}

bool APIQueryStore::inPaginationRange(const Thread &thread)
{
    bool result = false;
    if (thread.starred())
        result = starredPaginationRange(thread);
    // The call stands left of || so that it runs even when the starred test already gave true.
    if (thread.sent())
        result = sentPaginationRange(thread) || result;

    const MailBox mailbox = thread.mailbox();
    if (mailbox.kind() == MailBox::Kind::inbox)
        return inboxPaginationRange(thread);

    // The dereferences of from below rely on fetch() returning only records that have one; a
    // derived fetch() must keep to that.
    const std::optional<APIQuery> query = fetchBox(mailbox.compareCode(false));
    if (!query)
        return result;
    if (mailbox.kind() == MailBox::Kind::readLater) {
        // The read-later list pages forward through due dates.
        if (thread.when)
            result = *thread.when < *query->from;
    } else {
        result = thread.internalDate > *query->from;
    }
    // For a read-later thread without when, this tests the answer carried over from the starred
    // and sent lists.
    if (query->done && !result)
        enablePagination(*query);
    return result;
}

} // namespace orvanta
