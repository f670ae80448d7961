#pragma once

#include "SupportingFiles/MatchResult.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

// A compiled regular expression (ICU syntax, no options) with offsets in
// UTF-16 units. Patterns are fixed texts of the program: an invalid one stops
// the process. Immutable; copies share the compiled pattern and may be used
// from any thread.
//
// Matching runs under a time and backtracking-memory limit; input on which a
// pattern would run away ends the search early (logged), and what was found
// before that point is returned.
class Regex {
public:
    explicit Regex(const QString &pattern);
    Regex(const char *pattern);

    bool matches(const QString &text) const;
    // The first match in the whole text.
    std::optional<MatchResult> match(const QString &text) const;
    // Every non-overlapping match, in text order.
    QList<MatchResult> allMatches(const QString &text) const;

    QString description() const;
    QString debugDescription() const;

private:
    QList<MatchResult> find(const QString &text, bool firstOnly) const;

    struct Compiled;
    std::shared_ptr<const Compiled> m_compiled;
};

} // namespace orvanta
