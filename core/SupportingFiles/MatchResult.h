#pragma once

#include "SupportingFiles/TextRange.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace orvanta {

// One match of a Regex. Texts are cut from the searched text on first use
// and cached; copies share the cache. A MatchResult is used by one thread at
// a time.
class MatchResult {
public:
    // text: the whole searched text; ranges: the whole match first, then one
    // range per capture group, in UTF-16 units of text.
    MatchResult(const QString &text, QList<TextRange> ranges);

    // The text of the whole match.
    QString matchedString() const;
    // The texts of capture groups 1 to n in group order; a group that took no
    // part in the match gives an empty text, so the list keeps one entry per
    // group.
    QStringList captures() const;
    // Every range of the match: element 0 is the whole match.
    QList<TextRange> ranges() const;

private:
    struct Storage;
    std::shared_ptr<Storage> m_storage;
};

} // namespace orvanta
