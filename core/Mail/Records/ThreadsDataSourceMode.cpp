/*
 * Derives from a list's mode the date that orders its rows and the paging record of its mailbox,
 * with only mail lists that have a mailbox getting more than the defaults.
 */
#include "Mail/Records/ThreadsDataSourceMode.h"

namespace orvanta {

ThreadsDataSourceItemSort ThreadsDataSourceMode::sort() const
{
    if (kind != Kind::mail || !mailbox)
        return ThreadsDataSourceItemSort::Internal;
    switch (mailbox->kind()) {
    case MailBox::Kind::inbox:
        return ThreadsDataSourceItemSort::SortDate;
    case MailBox::Kind::readLater:
        return ThreadsDataSourceItemSort::When;
    case MailBox::Kind::followUp:
    case MailBox::Kind::sent:
        return ThreadsDataSourceItemSort::LastSent;
    // Listed without a default label, so that a compiler can warn when a new mailbox kind is not
    // handled here.
    case MailBox::Kind::trash:
    case MailBox::Kind::archive:
    case MailBox::Kind::spam:
    case MailBox::Kind::starred:
    case MailBox::Kind::list:
        break;
    }
    return ThreadsDataSourceItemSort::Internal;
}

std::optional<APIQuery> ThreadsDataSourceMode::apiQuery(const StoredQuery &stored) const
{
    // An empty std::function throws when called, so stored is tested first.
    if (kind != Kind::mail || !mailbox || !stored)
        return std::nullopt;
    std::optional<APIQuery> record = stored(APIQuery::idForThreads(*mailbox));
    if (!record || !record->from)
        return std::nullopt;
    return record;
}

} // namespace orvanta
