/*
 * Trims and cuts text in whole user-perceived characters and joins names into a display phrase.
 * The set-based trims walk grapheme boundaries with Qt's finder, one from each end, and ask
 * containsMember about each cluster they pass. leftGraphemes counts clusters from the start with
 * ICU's iterator instead.
 */
#include "SupportingFiles/StringHelpers.h"

#include "SupportingFiles/IcuSupport.h"

#include <QTextBoundaryFinder>

#include <unicode/brkiter.h>

#include <algorithm>
#include <memory>

namespace orvanta {

namespace {

// One matching code point is enough: a letter followed by a combining mark that is in the set
// counts as a member as a whole.
bool containsMember(QStringView character, const CharacterSet &set)
{
    for (const char32_t codePoint : character.toUcs4()) {
        if (set(codePoint))
            return true;
    }
    return false;
}

} // namespace

QString trim(const QString &text)
{
    return text.trimmed();
}

QString trimLeft(const QString &text, const CharacterSet &set)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype next = graphemes.toNextBoundary();
        // The cluster lies between the last accepted boundary and the new one; start moves only
        // after a match, so the first cluster that fails is kept entire.
        if (next < 0 || !containsMember(QStringView(text).mid(start, next - start), set))
            break;
        start = next;
    }
    return text.mid(start);
}

QString trimRight(const QString &text, const CharacterSet &set)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.toEnd();
    qsizetype end = text.size();
    while (end > 0) {
        // The finder begins at the end of the text, so each step back yields the start of the
        // cluster that finishes at end.
        const qsizetype previous = graphemes.toPreviousBoundary();
        if (previous < 0 || !containsMember(QStringView(text).mid(previous, end - previous), set))
            break;
        end = previous;
    }
    return text.left(end);
}

QString leftGraphemes(const QString &text, qsizetype count)
{
    if (count <= 0)
        return QString();
    if (text.size() <= count)
        return text; // never more clusters than code units
    if (icu_support::exceedsIcuLength(text))
        return leftGraphemes(text.left(qsizetype(count) * 64), count);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !clusters)
        return text.left(count);
    const icu::UnicodeString alias = icu_support::alias(text);
    clusters->setText(alias);
    int32_t end = clusters->first();
    for (qsizetype i = 0; i < count; ++i) {
        // Running out of boundaries before count steps means the text has fewer clusters than
        // asked for, so nothing is cut.
        const int32_t next = clusters->next();
        if (next == icu::BreakIterator::DONE)
            return text;
        end = next;
    }
    return text.left(end);
}

QString list(const QStringList &names, qint64 truncateAfter)
{
    if (names.isEmpty())
        return QString();
    const qint64 count = names.size();
    // At least one name is shown, which matches the unconditional use of the first name below.
    const qint64 shown = std::min(count, std::max<qint64>(truncateAfter, 1));
    QString result = names.first();
    for (qint64 i = 1; i < shown; ++i) {
        // The ampersand goes before the last name of the full list only. With three names and a
        // limit of 2, i = 1 is not 2, so a comma is used and the tail gives "A, B & 1 other".
        result += i == count - 1 ? QStringLiteral(" & ") : QStringLiteral(", ");
        result += names.at(i);
    }
    if (shown < count) {
        const qint64 hidden = count - shown;
        result += QStringLiteral(" & ") + QString::number(hidden)
            + (hidden == 1 ? QStringLiteral(" other") : QStringLiteral(" others"));
    }
    return result;
}

} // namespace orvanta
