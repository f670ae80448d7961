/*
 * Turns a CSS selector into an XPath expression by recursive descent, writing the output while it
 * reads, with no tree in between. A group is split at commas into selectors, a selector into
 * compounds joined by combinators, and a compound into an element name and conditions. All levels
 * move one shared cursor through the text. A level that meets something it cannot read returns
 * nothing and the levels above pass that on, so a selector is translated whole or not at all.
 */
#include "SupportingFiles/CssSelector.h"

#include <QStringList>

namespace orvanta {

namespace {

// Quotes with whichever mark the value lacks. A value with both, such as a'b"c, becomes
// concat('a',"'",'b"c'); concat then has at least the two arguments XPath asks for, an apostrophe
// and the piece with the double quote.
QString xpathLiteral(const QString &value)
{
    if (!value.contains(QLatin1Char('\'')))
        return QLatin1Char('\'') + value + QLatin1Char('\'');
    if (!value.contains(QLatin1Char('"')))
        return QLatin1Char('"') + value + QLatin1Char('"');
    // XPath 1.0 has no escapes: join the pieces around each apostrophe.
    QStringList parts;
    const QStringList pieces = value.split(QLatin1Char('\''));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            parts.append(QStringLiteral("\"'\""));
        if (!pieces[i].isEmpty())
            parts.append(QLatin1Char('\'') + pieces[i] + QLatin1Char('\''));
    }
    return QStringLiteral("concat(") + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Blanks around both the list and the word make only whole words match: red is found in "big red"
// but not in "redder". A word that is empty or holds a blank can equal no single word, so it
// matches nothing.
QString containsWord(const QString &attribute, const QString &word)
{
    if (word.isEmpty() || word.contains(QLatin1Char(' ')) || word.contains(QLatin1Char('\t'))
        || word.contains(QLatin1Char('\n')))
        return QStringLiteral("false()");
    return QStringLiteral("contains(concat(' ',normalize-space(") + attribute + QStringLiteral("),' '),")
        + xpathLiteral(QLatin1Char(' ') + word + QLatin1Char(' ')) + QLatin1Char(')');
}

class Parser {
public:
    explicit Parser(const QString &text)
        : m_text(text)
    {
    }

    std::optional<QString> group()
    {
        QStringList selectors;
        while (true) {
            skipSpace();
            auto one = selector();
            if (!one)
                return std::nullopt;
            selectors.append(*one);
            skipSpace();
            if (atEnd())
                break;
            if (peek() != u',')
                return std::nullopt;
            // After a comma another selector must follow, so "a," fails as a whole.
            ++m_position;
        }
        return selectors.join(QStringLiteral(" | "));
    }

private:
    std::optional<QString> selector()
    {
        auto first = compound();
        if (!first)
            return std::nullopt;
        QString path = QStringLiteral(".//") + *first;
        while (true) {
            // Blanks mean the descendant combinator only if no comma, end or written combinator
            // follows, so they are just noted until the next character is known.
            const bool spaced = skipSpace();
            if (atEnd() || peek() == u',')
                return path;
            char16_t combinator = u' ';
            if (peek() == u'>' || peek() == u'+' || peek() == u'~') {
                combinator = peek();
                ++m_position;
                skipSpace();
            } else if (!spaced) {
                return std::nullopt;
            }
            auto next = compound();
            if (!next)
                return std::nullopt;
            switch (combinator) {
            case u'>':
                path += QLatin1Char('/') + *next;
                break;
            case u'+':
                // Takes the very next sibling first and tests its name afterwards;
                // following-sibling::p[1] would accept the nearest p even with other elements in
                // between.
                path += QStringLiteral("/following-sibling::*[1]/self::") + *next;
                break;
            case u'~':
                path += QStringLiteral("/following-sibling::") + *next;
                break;
            default:
                path += QStringLiteral("//") + *next;
            }
        }
    }

    std::optional<QString> compound()
    {
        QString element = QStringLiteral("*");
        QStringList conditions;
        // Set once something has been read; without it the missing compound in "a > " would pass
        // as "*".
        bool any = false;
        if (!atEnd() && peek() == u'*') {
            ++m_position;
            any = true;
        } else if (auto name = identifier()) {
            element = name->toLower();
            any = true;
        }
        while (!atEnd()) {
            const char16_t c = peek();
            if (c == u'#' || c == u'.') {
                ++m_position;
                auto name = identifier();
                if (!name)
                    return std::nullopt;
                conditions.append(c == u'#' ? QStringLiteral("@id=") + xpathLiteral(*name)
                                            : containsWord(QStringLiteral("@class"), *name));
            } else if (c == u'[') {
                ++m_position;
                auto condition = attributeCondition();
                if (!condition)
                    return std::nullopt;
                conditions.append(*condition);
            } else {
                break;
            }
            any = true;
        }
        if (!any)
            return std::nullopt;
        if (conditions.isEmpty())
            return element;
        return element + QLatin1Char('[') + conditions.join(QStringLiteral(" and ")) + QLatin1Char(']');
    }

    std::optional<QString> attributeCondition()
    {
        skipSpace();
        auto name = identifier();
        if (!name)
            return std::nullopt;
        const QString attribute = QLatin1Char('@') + name->toLower();
        skipSpace();
        if (atEnd())
            return std::nullopt;
        if (peek() == u']') {
            ++m_position;
            // A bare attribute name as a condition holds when the attribute exists, even with an
            // empty value.
            return attribute;
        }
        // A two-character operator is known by its first character; the "=" that must follow it is
        // stepped over below, just like a plain one.
        char16_t op = u'=';
        if (peek() != u'=') {
            op = peek();
            ++m_position;
            if (atEnd() || peek() != u'=' || !QStringLiteral("~^$*|").contains(QChar(op)))
                return std::nullopt;
        }
        ++m_position;
        skipSpace();
        auto value = attributeValue();
        if (!value)
            return std::nullopt;
        skipSpace();
        if (atEnd() || peek() != u']')
            return std::nullopt;
        ++m_position;

        const QString literal = xpathLiteral(*value);
        switch (op) {
        case u'~':
            return containsWord(attribute, *value);
        case u'^':
            // XPath finds the empty string at the start of, at the end of and inside every string,
            // whereas in CSS an empty value matches nothing with these operators.
            return value->isEmpty()
                ? QStringLiteral("false()")
                : QStringLiteral("starts-with(") + attribute + QLatin1Char(',') + literal + QLatin1Char(')');
        case u'$':
            // XPath 1.0 has no ends-with, so the tail is cut out and compared: for "a.png" and
            // ".png" it begins at character 5 - 4 + 1 = 2.
            return value->isEmpty() ? QStringLiteral("false()")
                                    : QStringLiteral("substring(") + attribute + QStringLiteral(",string-length(")
                    + attribute + QStringLiteral(")-string-length(") + literal + QStringLiteral(")+1)=") + literal;
        case u'*':
            return value->isEmpty()
                ? QStringLiteral("false()")
                : QStringLiteral("contains(") + attribute + QLatin1Char(',') + literal + QLatin1Char(')');
        case u'|':
            // The parentheses matter because conditions are joined with "and", which binds tighter
            // than "or". The value en matches "en" and "en-US" but not "english".
            return QLatin1Char('(') + attribute + QLatin1Char('=') + literal + QStringLiteral(" or starts-with(")
                + attribute + QLatin1Char(',') + xpathLiteral(*value + QLatin1Char('-')) + QStringLiteral("))");
        default:
            return attribute + QLatin1Char('=') + literal;
        }
    }

    // Without quotes the value must be an identifier, so [width=1] is refused while [width="1"] is
    // read. Within quotes a backslash keeps the next character from ending the string.
    std::optional<QString> attributeValue()
    {
        if (atEnd())
            return std::nullopt;
        const char16_t quote = peek();
        if (quote != u'"' && quote != u'\'')
            return identifier();
        ++m_position;
        QString value;
        while (!atEnd() && peek() != quote) {
            if (peek() == u'\\') {
                ++m_position;
                if (atEnd())
                    return std::nullopt;
            }
            value.append(m_text.at(m_position++));
        }
        if (atEnd())
            return std::nullopt;
        ++m_position;
        return value;
    }

    // Moves the cursor only on success, so compound() can try for a name and still find "#", "."
    // or "[" in place. One leading hyphen is allowed if a name start follows it: "-x" is read,
    // "-1" and "--x" are not.
    std::optional<QString> identifier()
    {
        const qsizetype start = m_position;
        qsizetype i = m_position;
        if (i < m_text.size() && m_text.at(i) == u'-')
            ++i;
        if (i >= m_text.size() || !isNameStart(m_text.at(i)))
            return std::nullopt;
        while (i < m_text.size() && isNameChar(m_text.at(i)))
            ++i;
        m_position = i;
        return m_text.mid(start, i - start);
    }

    static bool isNameStart(QChar c)
    {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c.unicode() >= 0x80;
    }

    static bool isNameChar(QChar c) { return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-'; }

    bool skipSpace()
    {
        const qsizetype start = m_position;
        while (!atEnd() && (peek() == u' ' || peek() == u'\t' || peek() == u'\n' || peek() == u'\r' || peek() == u'\f'))
            ++m_position;
        return m_position > start;
    }

    bool atEnd() const { return m_position >= m_text.size(); }
    // Needs a character at the cursor, so callers test atEnd() first.
    char16_t peek() const { return m_text.at(m_position).unicode(); }

    const QString &m_text;
    qsizetype m_position = 0;
};

} // namespace

std::optional<QString> CssSelector::toXPath(const QString &selector)
{
    return Parser(selector).group();
}

} // namespace orvanta
