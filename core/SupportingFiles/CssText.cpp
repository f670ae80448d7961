/*
 * Reads CSS into tokens and uses them for three jobs: cutting out what may not be loaded, listing
 * the addresses of images, and splitting a style into declarations. The text is first freed of
 * characters that will not be written, then tokenized with escapes undone, so names are compared
 * by what they mean and not by how they are spelled. Filtering and listing share one pass over the
 * tokens. Tokens carry their positions in the text, so whatever is not cut is copied as it stands.
 */
#include "SupportingFiles/CssText.h"

#include <algorithm>

#include "SupportingFiles/HtmlSanitizer.h"

#include <optional>

namespace orvanta {

namespace {

// badString is a string cut off by a line break, badUrl an unquoted url( holding something CSS
// does not allow there. cdo and cdc are the opening and closing marks of an HTML comment, which
// CSS knows as tokens.
enum class Type {
    whitespace,
    comment,
    identifier,
    function,
    atKeyword,
    hash,
    string,
    badString,
    url,
    badUrl,
    delimiter,
    number,
    percentage,
    dimension,
    cdo,
    cdc,
    colon,
    semicolon,
    comma,
    openSquare,
    closeSquare,
    openParenthesis,
    closeParenthesis,
    openBrace,
    closeBrace,
};

// start and end are a half-open range of positions in the tokenized text. Tokens adjoin without
// gaps, blanks and comments included, so the start of one is also the end of the one before. For a
// dimension, value is the unit in lower case.
struct Token {
    Type type = Type::delimiter;
    qsizetype start = 0;
    qsizetype end = 0;
    QString value; // identifier, function and at-keyword names, strings and urls with escapes undone
    double number = 0;
};

bool isNewline(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\f';
}

bool isBlank(char16_t c)
{
    return isNewline(c) || c == u' ' || c == u'\t';
}

bool isHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isIdentStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0x80 || c == 0;
}

bool isIdentCharacter(char16_t c)
{
    return isIdentStart(c) || isDigit(c) || c == u'-';
}

bool isNonPrintable(char16_t c)
{
    return (c <= 0x08 && c != 0) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

// Changes A to Z only, as CSS compares its keywords; Unicode lowering would also turn the Kelvin
// sign (U+212A) into a k and so equate different names.
QString lowerAscii(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + 0x20);
    }
    return text;
}

class Tokenizer {
public:
    explicit Tokenizer(const QString &css)
        : m_css(css)
    {
    }

    QList<Token> tokens()
    {
        QList<Token> list;
        while (m_at < m_css.size())
            list.append(next());
        return list;
    }

private:
    // Past the end this gives 0xFFFF, which isIdentStart() takes for a name character. Tests for
    // names therefore check atEnd() first, while comparisons with a fixed character need not.
    char16_t at(qsizetype i) const { return i < m_css.size() ? m_css.at(i).unicode() : 0xFFFF; }
    bool atEnd(qsizetype i) const { return i >= m_css.size(); }

    // A backslash at the very end still counts as an escape and yields U+FFFD; one before a line
    // break does not count.
    bool validEscape(qsizetype i) const { return at(i) == u'\\' && !(!atEnd(i + 1) && isNewline(at(i + 1))); }

    // A hyphen starts a name only before a name start, a second hyphen or an escape: "-a" and
    // "--x" are names, "-1" is not.
    bool startsIdent(qsizetype i) const
    {
        if (atEnd(i))
            return false;
        if (at(i) == u'-')
            return (!atEnd(i + 1) && (isIdentStart(at(i + 1)) || at(i + 1) == u'-')) || validEscape(i + 1);
        if (isIdentStart(at(i)))
            return true;
        return validEscape(i);
    }

    bool startsNumber(qsizetype i) const
    {
        if (at(i) == u'+' || at(i) == u'-')
            ++i;
        if (!atEnd(i) && isDigit(at(i)))
            return true;
        return at(i) == u'.' && !atEnd(i + 1) && isDigit(at(i + 1));
    }

    // After the backslash.
    QString escape()
    {
        if (atEnd(m_at))
            return QString(QChar(0xFFFD));
        // At most six hex digits are read, so code cannot overflow. "\75 rl" reads as url: 7 * 16
        // + 5 is 117, the letter u, and the one blank that ends the digits belongs to the escape.
        if (isHexDigit(at(m_at))) {
            uint code = 0;
            int digits = 0;
            while (digits < 6 && !atEnd(m_at) && isHexDigit(at(m_at))) {
                code = code * 16 + QStringView(m_css).mid(m_at, 1).toUInt(nullptr, 16);
                ++m_at;
                ++digits;
            }
            if (at(m_at) == u'\r' && at(m_at + 1) == u'\n')
                m_at += 2;
            else if (!atEnd(m_at) && isBlank(at(m_at)))
                ++m_at;
            if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
                code = 0xFFFD;
            const char32_t point = code;
            return QString::fromUcs4(&point, 1);
        }
        return QString(m_css.at(m_at++));
    }

    // Does not test how the name begins: callers check startsIdent() where that matters, while a
    // hash may begin with a digit, as in #1a.
    QString identSequence()
    {
        QString name;
        while (!atEnd(m_at)) {
            if (isIdentCharacter(at(m_at))) {
                name.append(m_css.at(m_at++));
            } else if (validEscape(m_at)) {
                ++m_at;
                name.append(escape());
            } else {
                break;
            }
        }
        return name;
    }

    // Takes the current position as the token's end, so the token's text must be consumed before.
    // Where identSequence() is an argument, it has already run when m_at is read here.
    Token make(Type type, qsizetype start, QString value = {}, double number = 0)
    {
        return Token { type, start, m_at, std::move(value), number };
    }

    // The order of the tests decides between tokens that begin alike: numbers come before names so
    // that "-5" is a number, and "-->" comes before names because two hyphens would start one.
    Token next()
    {
        const qsizetype start = m_at;
        const char16_t c = at(m_at);
        if (c == u'/' && at(m_at + 1) == u'*') {
            // The search begins past the opening mark, so its star cannot double as part of the
            // closing one. A comment left open runs to the end of the text.
            const qsizetype close = m_css.indexOf(QLatin1String("*/"), m_at + 2);
            m_at = close < 0 ? m_css.size() : close + 2;
            return make(Type::comment, start);
        }
        if (isBlank(c)) {
            while (!atEnd(m_at) && isBlank(at(m_at)))
                ++m_at;
            return make(Type::whitespace, start);
        }
        if (c == u'"' || c == u'\'')
            return string(start, c);
        if (c == u'#') {
            if (!atEnd(m_at + 1) && (isIdentCharacter(at(m_at + 1)) || validEscape(m_at + 1))) {
                ++m_at;
                return make(Type::hash, start, identSequence());
            }
            ++m_at;
            return make(Type::delimiter, start);
        }
        if (startsNumber(m_at) && (c == u'+' || c == u'-' || c == u'.' || isDigit(c)))
            return numeric(start);
        if (c == u'-' && at(m_at + 1) == u'-' && at(m_at + 2) == u'>') {
            m_at += 3;
            return make(Type::cdc, start);
        }
        if (c == u'<' && QStringView(m_css).mid(m_at + 1, 3) == QLatin1String("!--")) {
            m_at += 4;
            return make(Type::cdo, start);
        }
        if (c == u'@') {
            ++m_at;
            if (startsIdent(m_at))
                return make(Type::atKeyword, start, identSequence());
            return make(Type::delimiter, start);
        }
        if (startsIdent(m_at))
            return identLike(start);
        ++m_at;
        switch (c) {
        case u':':
            return make(Type::colon, start);
        case u';':
            return make(Type::semicolon, start);
        case u',':
            return make(Type::comma, start);
        case u'[':
            return make(Type::openSquare, start);
        case u']':
            return make(Type::closeSquare, start);
        case u'(':
            return make(Type::openParenthesis, start);
        case u')':
            return make(Type::closeParenthesis, start);
        case u'{':
            return make(Type::openBrace, start);
        case u'}':
            return make(Type::closeBrace, start);
        default:
            return make(Type::delimiter, start);
        }
    }

    // At the end of the text an open string counts as complete; at a line break it becomes a
    // badString and reading goes on with new tokens. A backslash before a line break joins the two
    // lines and adds nothing to the value.
    Token string(qsizetype start, char16_t quote)
    {
        ++m_at;
        QString value;
        while (!atEnd(m_at)) {
            const char16_t c = at(m_at);
            if (c == quote) {
                ++m_at;
                return make(Type::string, start, value);
            }
            if (isNewline(c))
                return make(Type::badString, start, value); // the newline is not part of it
            if (c == u'\\') {
                if (atEnd(m_at + 1)) {
                    ++m_at;
                } else if (isNewline(at(m_at + 1))) {
                    m_at += (at(m_at + 1) == u'\r' && at(m_at + 2) == u'\n') ? 3 : 2;
                } else {
                    ++m_at;
                    value.append(escape());
                }
                continue;
            }
            value.append(m_css.at(m_at++));
        }
        return make(Type::string, start, value);
    }

    Token numeric(qsizetype start)
    {
        qsizetype i = m_at;
        if (at(i) == u'+' || at(i) == u'-')
            ++i;
        while (!atEnd(i) && isDigit(at(i)))
            ++i;
        if (at(i) == u'.' && !atEnd(i + 1) && isDigit(at(i + 1))) {
            i += 2;
            while (!atEnd(i) && isDigit(at(i)))
                ++i;
        }
        // An e belongs to the number only if digits follow, with or without a sign: "1e3px" is
        // 1000 with the unit px, "1em" is 1 with the unit em.
        if ((at(i) == u'e' || at(i) == u'E')
            && ((!atEnd(i + 1) && isDigit(at(i + 1)))
                || ((at(i + 1) == u'+' || at(i + 1) == u'-') && !atEnd(i + 2) && isDigit(at(i + 2))))) {
            i += 2;
            while (!atEnd(i) && isDigit(at(i)))
                ++i;
        }
        const double number = QStringView(m_css).mid(m_at, i - m_at).toDouble();
        m_at = i;
        if (startsIdent(m_at))
            return make(Type::dimension, start, lowerAscii(identSequence()), number);
        if (at(m_at) == u'%') {
            ++m_at;
            return make(Type::percentage, start, {}, number);
        }
        return make(Type::number, start, {}, number);
    }

    Token identLike(qsizetype start)
    {
        const QString name = identSequence();
        if (at(m_at) != u'(')
            return make(Type::identifier, start, name);
        ++m_at;
        if (lowerAscii(name) != QLatin1String("url"))
            return make(Type::function, start, name);
        // url( with a quoted address is a function holding a string token.
        qsizetype i = m_at;
        // Looks ahead on a copy of the position, so before a quoted address the blanks remain to
        // be read as a token of their own.
        while (!atEnd(i) && isBlank(at(i)))
            ++i;
        if (at(i) == u'"' || at(i) == u'\'')
            return make(Type::function, start, name);
        m_at = i;
        return url(start);
    }

    Token url(qsizetype start)
    {
        QString value;
        while (!atEnd(m_at)) {
            const char16_t c = at(m_at);
            if (c == u')') {
                ++m_at;
                return make(Type::url, start, value);
            }
            if (isBlank(c)) {
                while (!atEnd(m_at) && isBlank(at(m_at)))
                    ++m_at;
                // Blanks inside may stand only before the closing parenthesis or the end, so
                // "url(a b)" is bad.
                if (atEnd(m_at) || at(m_at) == u')') {
                    if (!atEnd(m_at))
                        ++m_at;
                    return make(Type::url, start, value);
                }
                return badUrl(start, value);
            }
            if (c == u'"' || c == u'\'' || c == u'(' || isNonPrintable(c))
                return badUrl(start, value);
            if (c == u'\\') {
                if (!validEscape(m_at))
                    return badUrl(start, value);
                ++m_at;
                value.append(escape());
                continue;
            }
            value.append(m_css.at(m_at++));
        }
        return make(Type::url, start, value);
    }

    // Swallows everything up to the next ")" that is not escaped, even braces, semicolons and
    // quotes. Stopping earlier would make tokens of text that CSS skips here.
    Token badUrl(qsizetype start, const QString &value)
    {
        while (!atEnd(m_at)) {
            if (at(m_at) == u')') {
                ++m_at;
                break;
            }
            if (validEscape(m_at)) {
                ++m_at;
                escape();
            } else {
                ++m_at;
            }
        }
        return make(Type::badUrl, start, value);
    }

    const QString &m_css;
    qsizetype m_at = 0;
};

bool isOpening(Type type)
{
    return type == Type::function || type == Type::openParenthesis || type == Type::openSquare
        || type == Type::openBrace;
}

Type closerOf(Type opening)
{
    switch (opening) {
    case Type::openSquare:
        return Type::closeSquare;
    case Type::openBrace:
        return Type::closeBrace;
    default: // a function or "("
        return Type::closeParenthesis;
    }
}

// The index past the block that the opening token at index opens (past its
// closing token, or the end). As in CSS, only the matching token closes a
// block: a stray "}" inside a function is part of it.
qsizetype pastBlock(const QList<Token> &tokens, qsizetype index)
{
    // The closing tokens still awaited, innermost last. In "(a[b)c]d)" the first ")" is passed
    // over because "]" is awaited; the last one empties the list.
    QList<Type> expected;
    for (qsizetype i = index; i < tokens.size(); ++i) {
        const Type type = tokens[i].type;
        if (isOpening(type)) {
            expected.append(closerOf(type));
        } else if (!expected.isEmpty() && type == expected.back()) {
            expected.removeLast();
            if (expected.isEmpty())
                return i + 1;
        }
    }
    return tokens.size();
}

// The end of an at-rule starting at index: past its ";" or its block, or
// before the closing token of the block around it.
qsizetype pastAtRule(const QList<Token> &tokens, qsizetype index)
{
    for (qsizetype i = index + 1; i < tokens.size(); ++i) {
        const Type type = tokens[i].type;
        if (type == Type::semicolon)
            return i + 1;
        if (type == Type::openBrace)
            return pastBlock(tokens, i);
        // Parentheses, square brackets and functions are skipped whole, so a ";" inside them does
        // not end the rule; the - 1 makes up for the loop's ++i.
        if (isOpening(type))
            i = pastBlock(tokens, i) - 1;
        else if (type == Type::closeBrace)
            return i;
    }
    return tokens.size();
}

// Schemes not listed here are refused before the policy is asked; an address for which schemeOf()
// gives an empty text passes on to it.
bool isImageScheme(const QString &address)
{
    const QString scheme = HtmlSanitizer::schemeOf(address);
    return scheme.isEmpty() || scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("cid") || scheme == QLatin1String("data");
}

enum class Loader { none, address, images };

// url() and src() take one address; the image functions take images, and
// strings in them are addresses.
Loader loaderOf(const Token &token)
{
    if (token.type == Type::url || token.type == Type::badUrl)
        return Loader::address;
    if (token.type != Type::function)
        return Loader::none;
    const QString name = lowerAscii(token.value);
    if (name == QLatin1String("url") || name == QLatin1String("src"))
        return Loader::address;
    // Matching the end of the name takes in prefixed forms such as -webkit-image-set. Other
    // functions, such as gradients, are no loaders themselves, but pass() walks on into their
    // arguments and finds the loaders there.
    if (name.endsWith(QLatin1String("image-set")) || name == QLatin1String("image")
        || name.endsWith(QLatin1String("cross-fade")))
        return Loader::images;
    return Loader::none;
}

// These functions get their value only when the style is applied, so an address built with them
// cannot be judged from the text.
bool isSubstitution(const Token &token)
{
    if (token.type != Type::function)
        return false;
    const QString name = lowerAscii(token.value);
    return name == QLatin1String("var") || name == QLatin1String("env") || name == QLatin1String("attr");
}

struct Load {
    QStringList addresses;
    bool unreadable = false; // a bad url or a substituted value: what it loads is not known here
};

// What the loader at index (and everything inside it) would load.
Load loadOf(const QList<Token> &tokens, qsizetype index, qsizetype end)
{
    Load load;
    const Token &first = tokens[index];
    if (first.type == Type::url) {
        load.addresses.append(first.value);
        return load;
    }
    if (first.type == Type::badUrl) {
        load.unreadable = true;
        return load;
    }
    // Runs flat over all nested levels: image-set("a.png" 1x, url(b.png) 2x) gives a.png and
    // b.png.
    for (qsizetype i = index + 1; i < end; ++i) {
        const Token &token = tokens[i];
        if (token.type == Type::string || token.type == Type::badString || token.type == Type::url)
            load.addresses.append(token.value);
        else if (token.type == Type::badUrl || isSubstitution(token))
            load.unreadable = true;
    }
    return load;
}

// refused holds the addresses found in everything cut out. addresses holds those of image loaders,
// allowed or not, but not what @import and @font-face rules name.
struct Pass {
    QString css;
    QStringList refused;
    QStringList addresses;
};

// Walks the tokens once. @import and @font-face rules go whatever the policy says; an outermost
// loader is judged together with everything in it. If the policy refuses x.png,
// "a{background:url(x.png)}" becomes "a{background:none}".
Pass pass(const QString &css, const CssText::ImagePolicy &allows)
{
    const QList<Token> tokens = Tokenizer(css).tokens();
    Pass result;
    qsizetype copied = 0;
    // Copies the untouched text before the token at from, then skips to the token at to. This
    // works only for cuts made in rising order without overlap, which holds because i jumps to the
    // end of each cut.
    const auto drop = [&](qsizetype from, qsizetype to, QLatin1String replacement) {
        result.css += QStringView(css).mid(copied, tokens[from].start - copied);
        result.css += replacement;
        copied = to < tokens.size() ? tokens[to].start : css.size();
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token &token = tokens[i];
        if (token.type == Type::atKeyword) {
            const QString name = lowerAscii(token.value);
            if (name == QLatin1String("import") || name == QLatin1String("font-face")) {
                const qsizetype end = pastAtRule(tokens, i);
                const Load load = loadOf(tokens, i, end);
                result.refused += load.addresses;
                drop(i, end, QLatin1String(""));
                i = end - 1;
            }
            // Other at-rules, such as @media, stay, and the loaders within them are met as the
            // walk goes on.
            continue;
        }
        const Loader loader = loaderOf(token);
        if (loader == Loader::none)
            continue;
        const qsizetype end = token.type == Type::function ? pastBlock(tokens, i) : i + 1;
        const Load load = loadOf(tokens, i, end);
        result.addresses += load.addresses;
        // One unreadable part or one refused address refuses the whole function, since it is
        // replaced as a unit; its acceptable addresses then land in refused as well. An empty
        // policy accepts every address with a permitted scheme, and after a refusal the policy is
        // not asked about the remaining addresses.
        bool allowed = !load.unreadable;
        for (const QString &address : load.addresses)
            allowed = allowed && isImageScheme(address) && (!allows || allows(address));
        if (!allowed) {
            result.refused += load.addresses;
            drop(i, end, QLatin1String("none"));
        }
        i = end - 1;
    }
    result.css += QStringView(css).mid(copied);
    return result;
}

// Only a url or function token loads, and only an at-keyword starts a rule
// that goes; each needs a "(" or an "@" as written (an escape makes neither),
// so CSS without both has nothing to filter and is not tokenized.
bool mayLoad(QStringView css)
{
    return css.contains(u'(') || css.contains(u'@');
}

// Characters the document's writer leaves out (the controls XML does not
// allow, and U+FFFE/U+FFFF). CSS is judged as it will be written:
// "image-\x1eset(" reads as no image function here and as one once written.
bool isDroppedOnWrite(QChar c)
{
    const char16_t u = c.unicode();
    // Form feed goes as well, though CSS takes it for a blank: two words with only a form feed
    // between them are judged as one.
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF;
}

bool hasDroppedOnWrite(QStringView css)
{
    return std::any_of(css.begin(), css.end(), isDroppedOnWrite);
}

QString withoutDroppedOnWrite(const QString &css)
{
    if (!hasDroppedOnWrite(css))
        return css;
    QString written;
    written.reserve(css.size());
    for (const QChar c : css) {
        if (!isDroppedOnWrite(c))
            written += c;
    }
    return written;
}

} // namespace

// A quick test whose false is certain and whose true means perhaps. A backslash may spell the word
// by escapes ("c\6flor" is color) and a dropped character may split it, so either is enough for
// true.
bool CssText::mayName(QStringView css, QLatin1String word)
{
    return css.contains(u'\\') || hasDroppedOnWrite(css) || css.contains(word, Qt::CaseInsensitive);
}

// refused may be null; otherwise it is overwritten, and emptied on the short route too, so no
// earlier entries remain. The result lacks the dropped characters even when nothing is cut.
QString CssText::filter(const QString &given, const ImagePolicy &allows, QStringList *refused)
{
    const QString css = withoutDroppedOnWrite(given);
    if (!mayLoad(css)) {
        if (refused)
            refused->clear();
        return css;
    }
    Pass result = pass(css, allows);
    if (refused)
        *refused = std::move(result.refused);
    return result.css;
}

QStringList CssText::imageAddresses(const QString &given)
{
    const QString css = withoutDroppedOnWrite(given);
    if (!mayLoad(css))
        return {};
    // Addresses are collected before they are judged, so those whose scheme is refused are listed
    // too.
    return pass(css, {}).addresses;
}

// Yields the declarations in the order written, repeats included. A piece that does not begin with
// a name and a colon is passed over; "color:" alone is listed without values.
QList<CssText::Declaration> CssText::declarations(const QString &style)
{
    const QList<Token> tokens = Tokenizer(withoutDroppedOnWrite(style)).tokens();
    QList<Declaration> list;
    qsizetype i = 0;
    const auto significant = [&](qsizetype from) {
        while (from < tokens.size() && (tokens[from].type == Type::whitespace || tokens[from].type == Type::comment))
            ++from;
        return from;
    };
    while (i < tokens.size()) {
        // One declaration runs to the next ";" outside any block.
        qsizetype end = i;
        // Blocks are stepped over whole, so the ";" in "x(a;b)" does not end the declaration.
        while (end < tokens.size() && tokens[end].type != Type::semicolon)
            end = isOpening(tokens[end].type) ? pastBlock(tokens, end) : end + 1;
        qsizetype at = significant(i);
        if (at < end && tokens[at].type == Type::identifier) {
            Declaration declaration { lowerAscii(tokens[at].value), {} };
            at = significant(at + 1);
            if (at < end && tokens[at].type == Type::colon) {
                // Each token except blanks and comments becomes a value of its own, function
                // arguments included: rgb(1,2,3) gives seven, from the function token to the
                // closing parenthesis.
                for (qsizetype j = significant(at + 1); j < end; j = significant(j + 1)) {
                    const Token &token = tokens[j];
                    Value value;
                    value.number = token.number;
                    switch (token.type) {
                    case Type::identifier:
                        value.kind = Value::Kind::identifier;
                        value.text = lowerAscii(token.value);
                        break;
                    case Type::number:
                        value.kind = Value::Kind::number;
                        break;
                    case Type::percentage:
                        value.kind = Value::Kind::percentage;
                        break;
                    case Type::dimension:
                        value.kind = Value::Kind::dimension;
                        value.text = token.value;
                        break;
                    default:
                        value.text = QStringView(style).mid(token.start, token.end - token.start).toString();
                        break;
                    }
                    declaration.values.append(value);
                }
                list.append(declaration);
            }
        }
        i = end + 1;
    }
    return list;
}

} // namespace orvanta
