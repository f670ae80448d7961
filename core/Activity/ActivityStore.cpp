/*
 * Answers the feed's and a contact's questions from the cache and announces the first save after a
 * full sync. Each fetch sorts newest first, because filterDuplicates() compares neighbours and
 * needs that order. handleFullSync() arms m_firstRun, and the next save of either kind uses it up.
 */
#include "Activity/ActivityStore.h"

#include "Base/Store/Predicate.h"
#include "Contacts/Contact.h"
#include "SupportingFiles/EmailAddressHelpers.h"

namespace orvanta {

ActivityStore::ActivityStore(std::shared_ptr<APISync<Activity>> syncInstance, const Dependencies &dependencies)
    : APIStore(std::move(syncInstance), dependencies)
{
}

std::vector<Activity> ActivityStore::fetch(const std::optional<QDateTime> &from, const std::optional<QString> &query,
    const std::vector<ActivityDataSourceFilter> &filters) const
{
    std::vector<Predicate> parts;
    // Inclusive, so activities sharing the last row's date are not skipped; the caller drops those
    // it already holds.
    if (from)
        parts.push_back(Predicate::format(QStringLiteral("date <= %@"), { *from }));
    if (query) {
        parts.push_back(Predicate::orPredicate({
            Predicate::format(QStringLiteral("recipient CONTAINS[cd] %@"), { *query }),
            Predicate::format(QStringLiteral("subject CONTAINS[cd] %@"), { *query }),
        }));
    }
    if (!filters.empty()) {
        std::vector<Predicate> kinds;
        kinds.reserve(filters.size());
        for (const ActivityDataSourceFilter filter : filters)
            kinds.push_back(Predicate::keyEquals(QStringLiteral("type"), rawValue(filter)));
        // Kinds are joined by "or" among themselves and by "and" with the date and the search.
        parts.push_back(Predicate::orPredicate(kinds));
    }
    Query page { .entity = Activity::entityName(),
        .sort = QuerySort::descending(QStringLiteral("date")),
        .limit = paginationLimit };
    if (!parts.empty())
        page.predicate = Predicate::andPredicate(parts);
    return filterDuplicates(cache().fetchAll<Activity>(page));
}

// Without a limit, since the address test afterwards removes candidates. A contact without an
// address gets an empty list.
std::vector<Activity> ActivityStore::fetch(const Contact &contact) const
{
    const QString address = extractEmailString(contact.email);
    if (address.isEmpty())
        return {};
    // The condition finds candidates; their addresses decide, so that one
    // address is not taken for a longer one that holds it.
    const Query query { .entity = Activity::entityName(),
        .predicate = Predicate::format(QStringLiteral("recipient CONTAINS[cd] %@"), { address }),
        .sort = QuerySort::descending(QStringLiteral("date")) };
    std::vector<Activity> found = cache().fetchAll<Activity>(query);
    std::erase_if(found, [&](const Activity &activity) {
        return !activity.recipient || extractEmailString(*activity.recipient) != address;
    });
    return filterDuplicates(found);
}

std::vector<Activity> ActivityStore::fetchAll() const
{
    return filterDuplicates(cache().fetchAll<Activity>(Query { .entity = Activity::entityName(),
        .sort = QuerySort::descending(QStringLiteral("date")),
        .limit = paginationLimit }));
}

// Drops an item that agrees with the one right before it, keeping the first of each run. With the
// sort used here that is the newest. A A B A becomes A B A: the last A stays because B parts it
// from the others.
std::vector<Activity> ActivityStore::filterDuplicates(const std::vector<Activity> &items)
{
    std::vector<Activity> kept;
    kept.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            const Activity &before = items[i - 1];
            const Activity &item = items[i];
            if (before.threadId == item.threadId && before.type == item.type && before.recipient == item.recipient)
                continue;
        }
        kept.push_back(items[i]);
    }
    return kept;
}

void ActivityStore::handleFullSync(const std::optional<QString> &team)
{
    Q_UNUSED(team);
    // What the pass no longer brings goes when it completes (the base's).
    m_firstRun = true;
}

void ActivityStore::handleSaveBatchNew(const QList<Activity> &models, bool skipDelete)
{
    // The base runs first, so its work on the batch is done when listeners hear of the completion
    // and count the cache.
    APIStore::handleSaveBatchNew(models, skipDelete);
    endFirstRun();
}

void ActivityStore::handleSave(const Activity &model)
{
    APIStore::handleSave(model);
    endFirstRun();
}

void ActivityStore::endFirstRun()
{
    // exchange() returns the old value while clearing it, so one full sync leads to at most one
    // event, however many saves follow.
    if (m_firstRun.exchange(false))
        emit(StoreAction::completed(ActivityAction::firstBatch));
}

} // namespace orvanta
