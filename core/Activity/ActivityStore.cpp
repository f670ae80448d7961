#include "Activity/ActivityStore.h"

#include "Base/Store/Cache.h"
#include "Base/Store/Predicate.h"
#include "Contacts/Contact.h"

namespace orvanta {

ActivityStore::ActivityStore(Cache &cache)
    : m_cache(cache)
{
}

std::vector<Activity> ActivityStore::fetch(const Contact &contact) const
{
    if (contact.email.isEmpty())
        return {}; // every recipient contains the empty text
    const Query query { .entity = Activity::entityName(),
        .predicate = Predicate::format(QStringLiteral("recipient CONTAINS[cd] %@"), { contact.email }),
        .sort = QuerySort::descending(QStringLiteral("date")) };
    return filterDuplicates(m_cache.fetchAll<Activity>(query));
}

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

} // namespace orvanta
