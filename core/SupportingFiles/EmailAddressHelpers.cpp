#include "SupportingFiles/EmailAddressHelpers.h"

#include "SupportingFiles/LinkDetector.h"
#include "SupportingFiles/Regex.h"

#include <QTextBoundaryFinder>

#include <algorithm>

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

// What the clean-up of received text does with one character.
enum class Received { kept, blank, dropped, replaced };

Received receivedKind(QChar character)
{
    const char16_t c = character.unicode();
    if (c == u'\r' || c == u'\n' || c == u'\t' || c == 0x2028 || c == 0x2029)
        return Received::blank;
    // C0, DEL and C1: the control characters.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return Received::replaced;
    // The characters that change the direction of the text around them.
    if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
        return Received::dropped;
    return Received::kept;
}

bool isControl(QChar character)
{
    const char16_t c = character.unicode();
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool isLocalPartCharacter(QChar c)
{
    // Addresses are mostly ASCII, read for every recipient of every stored
    // thread: those characters are answered without the searches below.
    if (const char16_t ascii = c.unicode(); ascii < 0x80) {
        switch (ascii) {
        case u'"':
        case u'(':
        case u')':
        case u',':
        case u':':
        case u';':
        case u'<':
        case u'>':
        case u'@':
        case u'[':
        case u'\\':
        case u']':
        case u' ':
        case 0x7F:
            return false;
        default:
            return ascii > 0x20;
        }
    }
    static const QString specials = QStringLiteral("\"(),:;<>@[\\]\u2039\u203A");
    return !c.isSpace() && !isControl(c) && c != QChar::ReplacementCharacter && !specials.contains(c);
}

bool isLocalPart(QStringView local)
{
    if (local.isEmpty())
        return false;
    if (local.size() >= 2 && local.front() == u'"' && local.back() == u'"') {
        for (qsizetype i = 1; i + 1 < local.size(); ++i) {
            const QChar c = local.at(i);
            if (isControl(c) || c == QChar::ReplacementCharacter || c == u'"')
                return false;
            if (c == u'\\' && ++i + 1 >= local.size())
                return false; // the escape would take the closing quote
        }
        return true;
    }
    return std::all_of(local.begin(), local.end(), isLocalPartCharacter);
}

bool isDomain(QStringView domain)
{
    if (domain.size() >= 2 && domain.front() == u'[' && domain.back() == u']') {
        const QStringView literal = domain.mid(1, domain.size() - 2);
        return !literal.isEmpty() && std::all_of(literal.begin(), literal.end(), [](QChar c) {
            return isLocalPartCharacter(c) || c == u':';
        });
    }
    // Labels between the dots, none of them empty.
    bool labelEmpty = true;
    for (const QChar c : domain) {
        if (c == u'.') {
            if (labelEmpty)
                return false;
            labelEmpty = true;
            continue;
        }
        labelEmpty = false;
        const char16_t ascii = c.unicode();
        if (ascii < 0x80) {
            if (!((ascii >= u'a' && ascii <= u'z') || (ascii >= u'A' && ascii <= u'Z')
                    || (ascii >= u'0' && ascii <= u'9') || ascii == u'-' || ascii == u'_'))
                return false;
        } else if (!c.isLetterOrNumber() && !c.isMark()) {
            return false;
        }
    }
    return !labelEmpty;
}

bool isMailbox(QStringView text)
{
    const qsizetype at = text.lastIndexOf(u'@');
    return at > 0 && isLocalPart(text.left(at)) && isDomain(text.mid(at + 1));
}

// Where the address in angle brackets that ends the text opens, or -1: its
// brackets must close the text, and what they hold must read as one address.
qsizetype trailingAngleAddress(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    if (end < 3 || text.at(end - 1) != u'>')
        return -1;
    const qsizetype open = text.lastIndexOf(u'<', end - 1);
    if (open < 0 || open + 2 >= end || !isMailbox(QStringView(text).mid(open + 1, end - open - 2)))
        return -1;
    return open;
}

// Received text with its control characters dealt with, and every bracket
// turned but those of the angle address that ends it when one may. Most
// texts need nothing and are not copied.
QString receivedText(const QString &text, bool addressMayEnd)
{
    QString readable;
    // Printable ASCII is always kept: only other characters are looked up
    // (a stored thread's hundreds of recipients are read on every load).
    const bool controls = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 || u >= 0x7F) && receivedKind(c) != Received::kept;
    });
    if (controls) {
        readable.reserve(text.size());
        for (const QChar c : text) {
            switch (receivedKind(c)) {
            case Received::kept:
                readable.append(c);
                break;
            case Received::blank:
                readable.append(u' ');
                break;
            case Received::dropped:
                break;
            case Received::replaced:
                readable.append(QChar::ReplacementCharacter);
                break;
            }
        }
    } else {
        readable = text;
    }
    const qsizetype address = addressMayEnd ? trailingAngleAddress(readable) : -1;
    const qsizetype nameEnd = address < 0 ? readable.size() : address;
    for (qsizetype i = 0; i < nameEnd; ++i) {
        if (readable.at(i) == u'<')
            readable[i] = QChar(0x2039);
        else if (readable.at(i) == u'>')
            readable[i] = QChar(0x203A);
    }
    return readable;
}

} // namespace

QString receivedAddressText(const QString &text)
{
    return receivedText(text, true);
}

QStringList receivedAddressTexts(const QStringList &texts)
{
    QStringList readable;
    readable.reserve(texts.size());
    for (const QString &text : texts)
        readable.append(receivedAddressText(text));
    return readable;
}

QString receivedNameText(const QString &text)
{
    return receivedText(text, false);
}

std::optional<QString> receivedNameText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return receivedNameText(*text);
}

std::optional<QString> receivedMailbox(const QString &text)
{
    QStringView candidate(text);
    if (const qsizetype open = trailingAngleAddress(text); open >= 0) {
        const qsizetype close = text.lastIndexOf(u'>');
        candidate = candidate.mid(open + 1, close - open - 1);
    } else {
        candidate = candidate.trimmed();
    }
    if (!isMailbox(candidate))
        return std::nullopt;
    return candidate.toString();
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
