#pragma once

#include "Base/Store/EntityDescription.h"
#include "Base/Store/StoreError.h"

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class SQLiteConnection;

// Brings a store file up to the registered entities: adds missing tables,
// columns and indexes and drops nothing, since the store also keeps what the
// service cannot give back. The schema hash recorded in the file skips the
// work only when it matches and every table, column and index is really
// there: the hash says what was migrated, not what the file still holds.
class SchemaMigrator {
public:
    // The caller holds the store's writer lock.
    static std::optional<StoreError> migrate(
        SQLiteConnection &connection, const std::vector<std::shared_ptr<const EntityDescription>> &entities);

    // The name of the table that records the schema hash.
    static const char *schemaTable() { return "orvanta_schema"; }
};

} // namespace orvanta
