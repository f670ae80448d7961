#pragma once

#include "Base/Store/Predicate.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

struct SortDescriptor {
    QString key;
    bool ascending = true;
};

// What a context runs: the rows of one entity that satisfy the predicate (all
// rows without one), in the order of the sort descriptors (the store's order
// without any; rows that tie keep the store's order), at most fetchLimit of
// them (0 means no limit).
struct FetchRequest {
    QString entityName = {};
    std::optional<Predicate> predicate = std::nullopt;
    std::vector<SortDescriptor> sortDescriptors = {};
    qint64 fetchLimit = 0;
};

} // namespace orvanta
