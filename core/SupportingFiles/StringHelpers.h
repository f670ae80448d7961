#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <limits>

namespace orvanta {

// A set of Unicode scalar values, given as its membership test.
using CharacterSet = std::function<bool(char32_t)>;

// Drops white space and line breaks (Unicode separators, tab to carriage
// return, U+0085) at both ends.
QString trim(const QString &text);

// Drops leading user-perceived characters while one of their code points is
// in the set.
QString trimLeft(const QString &text, const CharacterSet &set);
// The same from the end.
QString trimRight(const QString &text, const CharacterSet &set);

// The first count user-perceived characters (extended grapheme clusters, as
// ICU finds them), so no combining mark or emoji sequence is cut apart; the
// whole text when it has no more.
QString leftGraphemes(const QString &text, qsizetype count);

// Names for display: "A, B & C", or cut after truncateAfter names as
// "A, B & 2 others". A limit below 1 is taken as 1.
QString list(const QStringList &names, qint64 truncateAfter = std::numeric_limits<qint64>::max());

} // namespace orvanta
