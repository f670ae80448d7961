#include "SupportingFiles/StringHelpers.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace orvanta {

namespace {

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
        const qsizetype previous = graphemes.toPreviousBoundary();
        if (previous < 0 || !containsMember(QStringView(text).mid(previous, end - previous), set))
            break;
        end = previous;
    }
    return text.left(end);
}

QString list(const QStringList &names, qint64 truncateAfter)
{
    if (names.isEmpty())
        return QString();
    const qint64 count = names.size();
    const qint64 shown = std::min(count, std::max<qint64>(truncateAfter, 1));
    QString result = names.first();
    for (qint64 i = 1; i < shown; ++i) {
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
