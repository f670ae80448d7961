#pragma once

#include "SupportingFiles/MatchResult.h"
#include "SupportingFiles/TextRange.h"

#include <QList>
#include <QString>

namespace orvanta::kit {

// The ranges of a regular-expression match in index order: the whole match,
// then one per capture group (NotFound for a group that took no part).
QList<TextRange> ranges(const MatchResult &match);

// The range covering the whole text, in UTF-16 units as QString counts them:
// a character outside the basic plane counts two.
TextRange wholeRange(const QString &text);

} // namespace orvanta::kit
