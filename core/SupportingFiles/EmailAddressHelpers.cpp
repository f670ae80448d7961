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

namespace {

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Where the address in angle brackets that ends the text opens, or -1: its
// brackets must close the text, and it holds no blank, no replaced control
// character and no other bracket.
qsizetype trailingAngleAddress(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    if (end < 3 || text.at(end - 1) != u'>')
        return -1;
    const qsizetype open = text.lastIndexOf(u'<', end - 1);
    if (open < 0 || open + 2 >= end)
        return -1;
    for (qsizetype i = open + 1; i < end - 1; ++i) {
        const QChar c = text.at(i);
        if (c.isSpace() || c == QChar::ReplacementCharacter || c == u'<' || c == u'>')
            return -1;
    }
    return open;
}

} // namespace

QString receivedAddressText(const QString &text)
{
    QString readable = text;
    for (QChar &c : readable) {
        if (isLineBreak(c))
            c = u' ';
        else if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    const qsizetype address = trailingAngleAddress(readable);
    const qsizetype nameEnd = address < 0 ? readable.size() : address;
    for (qsizetype i = 0; i < nameEnd; ++i) {
        if (readable.at(i) == u'<')
            readable[i] = QChar(0x2039);
        else if (readable.at(i) == u'>')
            readable[i] = QChar(0x203A);
    }
    return readable;
}

QStringList receivedAddressTexts(const QStringList &texts)
{
    QStringList readable;
    readable.reserve(texts.size());
    for (const QString &text : texts)
        readable.append(receivedAddressText(text));
    return readable;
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
