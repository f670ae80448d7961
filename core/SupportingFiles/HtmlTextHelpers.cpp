/*
 * Converts between markup and plain text in both directions. Towards text, the input's ampersands
 * are escaped, libxml2's HTML parser reports text and element edges to callbacks that fill one
 * TextCollector, and references are decoded only after the tags are gone. Towards markup, the
 * detected links cut the text into stretches, and rebuildWithLinks() joins anchors and converted
 * stretches in text order. The order of steps matters both ways: decoding before parsing would
 * turn escaped text into tags, and escaping after the anchors are built would destroy them.
 */
#include "SupportingFiles/HtmlTextHelpers.h"

#include "SupportingFiles/HtmlCharacterReferences.h"
#include "SupportingFiles/LibXmlSupport.h"
#include "SupportingFiles/LinkDetector.h"

#include <libxml/parserInternals.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

namespace orvanta {

namespace {

// Tests single bytes of UTF-8. Bytes of multi-byte characters never match, so a no-break space
// does not count as a blank.
bool isAsciiBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Elements whose edges separate what comes before from what comes after, as
// a browser would lay them out on lines or in cells of their own. Sorted; the
// HTML parser reports names in lower case.
bool isBlockElement(const xmlChar *name)
{
    static constexpr std::string_view Blocks[] = { "address", "article", "aside", "blockquote", "br", "caption",
        "center", "dd", "details", "dialog", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form",
        "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr", "li", "main", "nav", "ol", "p", "pre", "section", "summary",
        "table", "tbody", "td", "tfoot", "th", "thead", "tr", "ul" };
    // binary_search() needs the order, so a name added in the wrong place stops the build instead
    // of being missed at run time.
    static_assert(std::is_sorted(std::begin(Blocks), std::end(Blocks)));
    return name
        && std::binary_search(
            std::begin(Blocks), std::end(Blocks), std::string_view(reinterpret_cast<const char *>(name)));
}

// Collects the text a SAX parse reports. The HTML parser hands the content of
// script and style elements over raw, without decoding references, so the
// "&amp;" that stripHTML() put in for every "&" is taken out again there.
// A block's edge between two texts becomes one space, unless a blank already
// stands there; none comes before the first text or after the last.
struct TextCollector {
    std::string text;
    std::string raw;
    bool atBlockEdge = false;

    void append(const char *characters, size_t length)
    {
        // An empty report must leave a pending block edge in place, and has no characters[0] to
        // look at.
        if (length == 0)
            return;
        // In "<p>a</p><p>b</p>" the end and the start both set the same flag, so "b" gets one
        // space and the result is "a b".
        if (atBlockEdge && !text.empty() && !isAsciiBlank(text.back()) && !isAsciiBlank(characters[0]))
            text.push_back(' ');
        // The edge is used up even when no space was added; otherwise one before the first text
        // would put a space between later inline pieces.
        atBlockEdge = false;
        text.append(characters, length);
    }

    // Moves the gathered raw text into text. It is unescaped as a whole because the parser may
    // deliver it in pieces, and an "&amp;" could lie across two of them.
    void flushRaw()
    {
        if (raw.empty())
            return;
        std::string unescaped;
        unescaped.reserve(raw.size());
        std::string::size_type from = 0;
        for (auto at = raw.find("&amp;"); at != std::string::npos; at = raw.find("&amp;", from)) {
            // Copies up to and including the "&", then skips the five characters of "&amp;". With
            // "a&amp;&amp;b" this appends "a&", then "&", and the rest adds "b", giving "a&&b".
            unescaped.append(raw, from, at - from + 1);
            from = at + 5;
        }
        unescaped.append(raw, from, std::string::npos);
        raw.clear();
        append(unescaped.data(), unescaped.size());
    }
};

void collectText(void *context, const xmlChar *characters, int length)
{
    // Raw text still waiting came earlier in the document, so it goes in first.
    auto *collector = static_cast<TextCollector *>(context);
    collector->flushRaw();
    collector->append(reinterpret_cast<const char *>(characters), size_t(length));
}

void collectRaw(void *context, const xmlChar *characters, int length)
{
    static_cast<TextCollector *>(context)->raw.append(reinterpret_cast<const char *>(characters), size_t(length));
}

void elementStarted(void *context, const xmlChar *name, const xmlChar **)
{
    auto *collector = static_cast<TextCollector *>(context);
    // Flushing before the edge is set keeps the separating space after the raw text; the other way
    // round, append() would put it in front.
    collector->flushRaw();
    if (isBlockElement(name))
        collector->atBlockEdge = true;
}

void elementEnded(void *context, const xmlChar *name)
{
    auto *collector = static_cast<TextCollector *>(context);
    collector->flushRaw();
    if (isBlockElement(name))
        collector->atBlockEdge = true;
}

// Every "&" becomes "&amp;", so each reference of the input, and each lone
// "&", reaches the parser as plain text. CDATA blocks are dropped.
QString escapeAmpersandsDropCdata(const QString &text)
{
    static const QString CdataOpen = QStringLiteral("<![CDATA[");
    static const QString CdataClose = QStringLiteral("]]>");
    QString prepared;
    prepared.reserve(text.size() + text.size() / 16);
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype cdata = text.indexOf(CdataOpen, position);
        const qsizetype chunkEnd = cdata < 0 ? text.size() : cdata;
        // "a&lt;b" becomes "a&amp;lt;b", which the parser hands back as "a&lt;b", still undecoded.
        for (qsizetype i = position; i < chunkEnd; ++i) {
            const QChar c = text.at(i);
            if (c == u'&')
                prepared.append(u"&amp;");
            else
                prepared.append(c);
        }
        if (cdata < 0)
            break;
        const qsizetype close = text.indexOf(CdataClose, cdata + CdataOpen.size());
        // A CDATA block that is never closed takes the rest of the text with it.
        if (close < 0)
            break;
        position = close + CdataClose.size();
    }
    return prepared;
}

// Escapes both kinds of quote, so the result fits a quoted attribute value as well as element
// text. One pass over the input means the inserted ampersands are not escaped again.
QString escapeHtml(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            escaped.append(u"&amp;");
            break;
        case u'<':
            escaped.append(u"&lt;");
            break;
        case u'>':
            escaped.append(u"&gt;");
            break;
        case u'"':
            escaped.append(u"&quot;");
            break;
        case u'\'':
            escaped.append(u"&#39;");
            break;
        default:
            escaped.append(c);
        }
    }
    return escaped;
}

// href is the address the detector reports, anchorString the text as written; the two can differ,
// so both are kept.
struct UrlLink {
    QString href;
    QString anchorString;
    TextRange range;
};

struct EmailLink {
    QString email;
    TextRange range;
};

using Link = std::variant<UrlLink, EmailLink>;

// A match counts as an e-mail address when its URL is just "mailto:" plus the written text,
// ignoring case. Text that itself spells out "mailto:" fails this unless the URL repeats the
// scheme, and stays a UrlLink.
QList<Link> linksIn(const QString &text)
{
    QList<Link> links;
    for (const LinkDetector::Match &match : LinkDetector::matches(text)) {
        const QString written = text.mid(match.range.location, match.range.length);
        if (match.url.toLower() == QStringLiteral("mailto:") + written.toLower())
            links.append(EmailLink { written, match.range });
        else
            links.append(UrlLink { match.url, written, match.range });
    }
    return links;
}

// Works for every alternative of Link through its range member, which a new alternative would need
// too.
TextRange rangeOf(const Link &link)
{
    return std::visit([](const auto &l) { return l.range; }, link);
}

// Rebuilds text with each link replaced by its anchor and each stretch
// between links passed through copyText.
template<typename Anchor, typename CopyText>
QString rebuildWithLinks(const QString &text, const QList<Link> &links, Anchor anchor, CopyText copyText)
{
    QString result;
    result.reserve(text.size() + links.size() * 32);
    qsizetype position = 0;
    // Relies on the links being in ascending order without overlap; otherwise a stretch would get
    // a negative length and text would be repeated.
    for (const Link &link : links) {
        const TextRange range = rangeOf(link);
        // The stretch is converted before the anchor that follows it, because the callbacks of
        // plainTextToHtml() carry the column from one call to the next.
        result.append(copyText(QStringView(text).mid(position, range.location - position)));
        result.append(anchor(link));
        position = range.end();
    }
    result.append(copyText(QStringView(text).mid(position)));
    return result;
}

// Runs after any escaping, so that its own tags survive. Only the line feed of a "\r\n" is
// replaced; the carriage return stays in front of the "<br>".
QString paragraph(QString body)
{
    body.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<p>") + body + QStringLiteral("</p>");
}

} // namespace

QString stripHTML(const QString &text)
{
    const QByteArray bytes = escapeAmpersandsDropCdata(text).toUtf8();
    // The parser takes its length as an int, so a longer text is returned with its tags.
    if (bytes.size() > std::numeric_limits<int>::max())
        return text;

    libxml_support::ensureInitialised();
    libxml_support::QuietErrors quiet;
    htmlParserCtxtPtr context = htmlCreateMemoryParserCtxt(bytes.constData(), int(bytes.size()));
    if (!context)
        return text;

    // Reports whose handler stays null are ignored, which is how comments vanish and no document
    // tree is built by these callbacks.
    htmlSAXHandler handler {};
    handler.characters = collectText;
    // Text made only of blanks may be reported here instead of to characters; without it, words on
    // either side could join.
    handler.ignorableWhitespace = collectText;
    handler.cdataBlock = collectRaw;
    handler.startElement = elementStarted;
    handler.endElement = elementEnded;
    *context->sax = handler;
    TextCollector collector;
    // The callbacks cast their context to TextCollector, so this must be set before parsing
    // starts.
    context->userData = &collector;
    // The bytes come from toUtf8(), whatever character set the markup declares.
    xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8);
    htmlCtxtUseOptions(context, libxml_support::HtmlParseOptions);
    htmlParseDocument(context);
    // Freeing the parser context does not free a document attached to it.
    if (context->myDoc)
        xmlFreeDoc(context->myDoc);
    htmlFreeParserCtxt(context);

    // Picks up raw text that no later event has flushed.
    collector.flushRaw();
    return QString::fromUtf8(collector.text.data(), qsizetype(collector.text.size()));
}

QString plainText(const QString &text)
{
    // Because decoding comes second, "&lt;b&gt;" ends up as the visible text "<b>" and is not
    // removed as a tag.
    return stringByDecodingHTMLEntities(stripHTML(text));
}

QString stringByDecodingHTMLEntities(const QString &text)
{
    QString result;
    result.reserve(text.size());
    qsizetype position = 0;
    while (true) {
        const qsizetype ampersand = text.indexOf(QLatin1Char('&'), position);
        if (ampersand < 0)
            break;
        result.append(QStringView(text).mid(position, ampersand - position));
        // Set back to the "&" so that, when no ";" follows, the final append copies it along with
        // the rest.
        position = ampersand;
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), ampersand + 1);
        if (semicolon < 0)
            break;
        const QStringView reference = QStringView(text).mid(ampersand, semicolon - ampersand + 1);
        // Scanning resumes after the reference and never looks at decoded output: "&amp;lt;" gives
        // "&lt;", not "<".
        position = semicolon + 1;
        if (const auto decoded = decodeHtmlCharacterReference(reference)) {
            const char32_t codePoint = *decoded;
            // A code point above U+FFFF becomes a surrogate pair here.
            result.append(QString::fromUcs4(&codePoint, 1));
        } else {
            result.append(reference);
        }
    }
    result.append(QStringView(text).mid(position));
    return result;
}

QString htmlEncodedString(const QString &text)
{
    // Only the outermost characters are tested, so even a line feed after the last ">" makes the
    // text be wrapped.
    if (text.startsWith(QLatin1Char('<')) && text.endsWith(QLatin1Char('>')))
        return text;
    return paragraph(text);
}

QString plainTextToHtml(const QString &text)
{
    // Blanks that HTML would fold away keep their width: a blank at a line's
    // start or after another blank, and tabs to the next stop of eight
    // columns. Links hold no blanks, so only their length counts here.
    constexpr int tabStop = 8;
    // Column and blank state are shared by both lambdas, so tab stops and folding stay right
    // across links.
    int column = 0;
    // Starts true so that a blank opening the first line is kept. "a  b" becomes "a &nbsp;b": the
    // first blank follows a letter, the second a blank.
    bool afterBlank = true;
    const auto copyText = [&column, &afterBlank](QStringView stretch) {
        QString out;
        out.reserve(stretch.size());
        for (const QChar c : stretch) {
            if (c == u'\n') {
                // Left as a line feed for paragraph() to turn into "<br>"; made here, it would be
                // no different, but the replacement stays in one place.
                out.append(c);
                column = 0;
                afterBlank = true;
            } else if (c == u'\r') {
                out.append(c);
            } else if (c == u'\t') {
                // At column 3 a tab is 5 wide and reaches column 8; at column 8 it takes the full
                // 8.
                const int width = tabStop - column % tabStop;
                for (int i = 0; i < width; ++i)
                    out.append(u"&nbsp;");
                column += width;
                afterBlank = true;
            } else if (c == u' ') {
                out.append(afterBlank ? QStringView(u"&nbsp;") : QStringView(u" "));
                ++column;
                afterBlank = true;
            } else {
                out.append(escapeHtml(QStringView(&c, 1)));
                // Counts the character shown, not the length of its escaped form.
                ++column;
                afterBlank = false;
            }
        }
        return out;
    };
    const auto anchor = [&column, &afterBlank](const Link &link) {
        column += int(rangeOf(link).length);
        afterBlank = false;
        if (const auto *email = std::get_if<EmailLink>(&link)) {
            const QString address = escapeHtml(email->email);
            return QStringLiteral("<a href=\"mailto:") + address + QStringLiteral("\">") + address
                + QStringLiteral("</a>");
        }
        const auto &url = std::get<UrlLink>(link);
        return QStringLiteral("<a href=\"") + escapeHtml(url.href) + QStringLiteral("\">")
            + escapeHtml(url.anchorString) + QStringLiteral("</a>");
    };
    return paragraph(rebuildWithLinks(text, linksIn(text), anchor, copyText));
}

// Each character is replaced on its own, so "\r\n" becomes two replacements.
QString stripNewLineCharacters(const QString &text, const QString &replacement)
{
    QString result = text;
    result.replace(QLatin1Char('\r'), replacement);
    result.replace(QLatin1Char('\n'), replacement);
    result.replace(QLatin1Char('\t'), replacement);
    return result;
}

void removeHTMLTags(QString &text)
{
    const qsizetype firstOpen = text.indexOf(QLatin1Char('<'));
    // Without a complete span the text is left untouched.
    if (firstOpen < 0 || text.indexOf(QLatin1Char('>'), firstOpen + 1) < 0)
        return;
    QString result;
    result.reserve(text.size());
    qsizetype position = 0;
    while (true) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), position);
        // The nearest ">" closes the span even when another "<" comes between: "a<b<c>d" becomes
        // "ad".
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0)
            break;
        result.append(QStringView(text).mid(position, open - position));
        position = close + 1;
    }
    result.append(QStringView(text).mid(position));
    text = result;
}

QString replaceUrlsWithAnchorTags(const QString &text)
{
    const QList<Link> links = linksIn(text);
    if (links.isEmpty())
        return text;
    const auto anchor = [](const Link &link) {
        if (const auto *email = std::get_if<EmailLink>(&link))
            return QStringLiteral("<a href=\"mailto:") + email->email + QStringLiteral("\">") + email->email
                + QStringLiteral("</a>");
        const auto &url = std::get<UrlLink>(link);
        return QStringLiteral("<a href=\"") + url.href + QStringLiteral("\">") + url.anchorString
            + QStringLiteral("</a>");
    };
    // The stretches pass through as they are, so markup already in the text survives.
    return rebuildWithLinks(text, links, anchor, [](QStringView between) { return between.toString(); });
}

} // namespace orvanta
