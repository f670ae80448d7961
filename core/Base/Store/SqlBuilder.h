#pragma once

#include "Base/Store/EntityDescription.h"
#include "Base/Store/FetchRequest.h"
#include "Base/Store/SqlValue.h"
#include "Base/Store/StoreError.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace orvanta {

// SQL text with the values to bind to its parameters, in order.
struct SqlStatementText {
    QByteArray sql;
    std::vector<SqlValue> bindings;
};

// Writes the SQL of fetch requests and inserts for one entity. Names in the
// text come only from the entity's description; every value is bound.
class SqlBuilder {
public:
    // Every attribute of the selected rows, in the order of the description.
    static std::optional<SqlStatementText> select(
        const EntityDescription &entity, const FetchRequest &request, StoreError *error);
    // Only the attributes at the given positions, in that order.
    static std::optional<SqlStatementText> selectColumns(const EntityDescription &entity, const FetchRequest &request,
        const std::vector<int> &positions, StoreError *error);
    static std::optional<SqlStatementText> count(
        const EntityDescription &entity, const FetchRequest &request, StoreError *error);
    // Removes the rows the request selects, honouring its order and limit.
    static std::optional<SqlStatementText> deleteRows(
        const EntityDescription &entity, const FetchRequest &request, StoreError *error);
    // The text deleteRows() writes for a request whose predicate is an AND of
    // key-equals-value conditions on the attributes at these positions, none
    // compared with NULL (their values bound in that order).
    static QByteArray deleteWhereEqual(const EntityDescription &entity, const std::vector<int> &positions);
    // Deletes the rows whose attribute at position is one of count values
    // (bound in order; a NULL among them matches nothing).
    static QByteArray deleteWhereIn(const EntityDescription &entity, int position, int count);
    // Sets one attribute to one value on every row the request selects (its
    // order and limit are not used).
    static std::optional<SqlStatementText> updateAttribute(const EntityDescription &entity, const FetchRequest &request,
        const QString &attribute, const QVariant &value, StoreError *error);
    // One row with every attribute, bound in the order of the description.
    static QByteArray insert(const EntityDescription &entity);

    static QByteArray quoted(const QString &identifier);
    // quoted() appended to sql, without the temporaries.
    static void appendQuoted(QByteArray &sql, const QString &identifier);
};

} // namespace orvanta
