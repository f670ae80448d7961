#include "SupportingFiles/EmailAddressHelpers.h"

#include "SupportingFiles/LinkDetector.h"
#include "SupportingFiles/Regex.h"

#include <QTextBoundaryFinder>

namespace orvanta {

QString extractEmailString(const QString &text, bool lowerCase)
{
    const qsizetype lastOpen = text.lastIndexOf(QLatin1Char('<'));
    if (lastOpen < 0)
        return lowerCase ? text.toLower() : text;
    QString address = text.mid(lastOpen + 1);
    const qsizetype close = address.indexOf(QLatin1Char('>'));
    if (close >= 0)
        address.truncate(close);
    address = address.trimmed();
    return lowerCase ? address.toLower() : address;
}

QString extractNameFromEmailString(const QString &text)
{
    QString name = text;
    const qsizetype open = text.indexOf(QLatin1Char('<'));
    if (open > 0) {
        // The character before the "<" is a whole user-perceived character,
        // so an emoji or an accented letter there goes as one.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        graphemes.setPosition(open);
        const qsizetype previous = graphemes.toPreviousBoundary();
        name = text.left(previous < 0 ? 0 : previous);
    }
    qsizetype start = 0;
    qsizetype end = name.size();
    const auto isBracket = [](QChar c) { return c == u'<' || c == u'>'; };
    while (start < end && isBracket(name.at(start)))
        ++start;
    while (end > start && isBracket(name.at(end - 1)))
        --end;
    name = name.mid(start, end - start);
    name.remove(QLatin1Char('"'));
    return name;
}

bool isValidEmail(const QString &text)
{
    const QList<LinkDetector::Match> found = LinkDetector::matches(text);
    return found.size() == 1 && found.first().scheme() == QStringLiteral("mailto");
}

QStringList parseEmailTokens(const QString &text)
{
    static const Regex address("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,6}");
    QStringList tokens;
    QString pending;
    for (const QString &piece : text.split(QStringLiteral(", "))) {
        if (!pending.isEmpty())
            pending += QLatin1Char(' ');
        pending += piece;
        // An address holds no blank, so it cannot span the joint: looking at
        // the new piece alone answers for the whole of pending, in linear time.
        if (address.match(piece)) {
            pending.remove(QLatin1Char('"'));
            pending.remove(QLatin1Char('\''));
            tokens.append(pending);
            pending.clear();
        }
    }
    return tokens;
}

QString formatEmail(const QString &text)
{
    if (!text.contains(QLatin1Char(',')))
        return text;
    QString formatted = text;
    formatted.remove(QLatin1Char(','));
    formatted.remove(QLatin1Char('"'));
    formatted.remove(QLatin1Char('\''));
    return formatted;
}

} // namespace orvanta
