/*
 * Gives text ranges for a match or for a whole string.
 */
#include "kit/TextRanges.h"

namespace orvanta::kit {

QList<TextRange> ranges(const MatchResult &match)
{
    return match.ranges();
}

TextRange wholeRange(const QString &text)
{
    return TextRange { 0, text.size() };
}

} // namespace orvanta::kit
