#pragma once

#include <QString>

#include <optional>

struct sqlite3;

namespace orvanta {

// What a store file moved aside as damaged still holds that exists nowhere
// else (changes not yet delivered): the rows of a registered table that have a
// column at a value are read from the moved file, as far as it can still be
// read, and carried into the fresh store.
class StoreSalvage {
public:
    // Meant for a namespace-scope constant beside the model that owns the table.
    StoreSalvage(QString entity, QString column, QString value);

    // Carries the registered rows of the file at movedPath into the store of
    // fresh, whose tables exist; logs how many. Returns the rows carried.
    static int carryOver(sqlite3 *fresh, const QString &movedPath);

    // SQLite's full check of the registered tables and their indexes, which
    // finds what its quick check does not: an index that no longer matches
    // its rows, through which reads and deletes reach the wrong rows. The
    // first problem found, or none when they are sound (or cannot be checked).
    static std::optional<QString> checkTables(sqlite3 *db);

    // How many registered rows the store of db holds (a table or column it
    // lacks holds none); none, with the reason in failure, when they cannot
    // be counted.
    static std::optional<qint64> count(sqlite3 *db, QString *failure);
};

} // namespace orvanta
