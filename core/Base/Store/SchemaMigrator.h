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
//
// A file the migration creates records the schema generation of this build
// (SQLite's user_version); a file found with tables keeps what it records.
class SchemaMigrator {
public:
    // Moves on when stored records change in a way the additive migration
    // cannot follow: a store of another generation is reset at start-up.
    static constexpr int schemaGeneration = 63;

    // The caller holds the store's writer lock.
    static std::optional<StoreError> migrate(
        SQLiteConnection &connection, const std::vector<std::shared_ptr<const EntityDescription>> &entities);

    // The name of the table that records the schema hash.
    static const char *schemaTable() { return "orvanta_schema"; }
};

} // namespace orvanta
