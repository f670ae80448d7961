#include "Base/Store/Query.h"

namespace orvanta {

FetchRequest Query::fetchRequest() const
{
    FetchRequest request;
    request.entityName = entity;

    if (predicate) {
        request.predicate = predicate;
    } else if (parameters && !parameters->isEmpty()) {
        // Keys are taken as attribute names, never as predicate text, so a key
        // cannot change what the condition means.
        std::vector<Predicate> conditions;
        conditions.reserve(std::size_t(parameters->size()));
        for (auto it = parameters->cbegin(); it != parameters->cend(); ++it)
            conditions.push_back(Predicate::keyEquals(it.key(), it.value()));
        request.predicate = Predicate::andPredicate(conditions);
    }

    if (sort)
        request.sortDescriptors.push_back({ sort->key(), sort->direction() == QuerySort::Direction::ascending });
    if (limit)
        request.fetchLimit = *limit;
    return request;
}

} // namespace orvanta
