#pragma once

#include "Base/Store/FetchRequest.h"
#include "Base/Store/Predicate.h"
#include "Base/Store/QuerySort.h"

#include <QMap>
#include <QString>

#include <optional>

namespace orvanta {

using QueryParameters = QMap<QString, QString>;

// A selection of rows of the local store: which entity, which rows, in which
// order and how many. A plain value, built field by field, e.g.
//   Query{.entity = "Thread", .parameters = QueryParameters{{"id", id}}}
struct Query {
    QString entity = {};
    // Each key must equal its value (compared as the attribute's kind). Ignored
    // when a predicate is given.
    std::optional<QueryParameters> parameters = std::nullopt;
    std::optional<Predicate> predicate = std::nullopt;
    std::optional<QuerySort> sort = std::nullopt;
    // 0 means no limit.
    std::optional<qint64> limit = std::nullopt;

    FetchRequest fetchRequest() const;
};

} // namespace orvanta
