/*
 * Keeps the searched text and its match ranges in shared storage and cuts the matched texts out
 * lazily. Each text accessor fills its cache on the first call, and every copy of the object then
 * sees the result.
 */
#include "SupportingFiles/MatchResult.h"

#include <optional>

namespace orvanta {

struct MatchResult::Storage {
    QString string;
    QList<TextRange> result;
    std::optional<QStringList> captures;
    std::optional<QList<TextRange>> captureRanges;
    std::optional<QString> matchedString;
};

namespace {

QString textIn(const QString &text, const TextRange &range)
{
    if (!range.isFound())
        return QString();
    return text.mid(range.location, range.length);
}

} // namespace

MatchResult::MatchResult(const QString &text, QList<TextRange> ranges)
    : m_storage(std::make_shared<Storage>())
{
    m_storage->string = text;
    m_storage->result = std::move(ranges);
}

QString MatchResult::matchedString() const
{
    // A const method can fill the cache because the constness of the shared pointer does not
    // extend to the object it points to.
    Storage &s = *m_storage;
    if (!s.matchedString)
        s.matchedString = s.result.isEmpty() ? QString() : textIn(s.string, s.result.first());
    return *s.matchedString;
}

QStringList MatchResult::captures() const
{
    Storage &s = *m_storage;
    // Dropping element 0 leaves the groups: ranges {0,5} and {0,2} give just {0,2}. An empty list
    // stays empty.
    if (!s.captureRanges)
        s.captureRanges = s.result.mid(1);
    if (!s.captures) {
        QStringList texts;
        texts.reserve(s.captureRanges->size());
        for (const TextRange &range : *s.captureRanges)
            texts.append(textIn(s.string, range));
        s.captures = texts;
    }
    return *s.captures;
}

QList<TextRange> MatchResult::ranges() const
{
    return m_storage->result;
}

} // namespace orvanta
