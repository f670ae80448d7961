#pragma once

#include <QString>

struct sqlite3;

namespace orvanta {

// Case and diacritic folding for the [c], [d] and [cd] string comparisons:
// the stored text and the searched text are folded the same way (ICU full
// case folding; canonical decomposition with combining marks removed), then
// compared exactly. SQLite's own LIKE folds ASCII only, so it is not used.
class TextFolding {
public:
    enum Flag { CaseInsensitive = 1, DiacriticInsensitive = 2 };

    static QString fold(const QString &text, int flags);

    // The SQL function name of fold(text, flags), registered on a connection.
    static const char *sqlFunctionName() { return "orvanta_fold"; }
    // Returns SQLite's result code.
    static int registerSqlFunction(sqlite3 *db);
};

} // namespace orvanta
