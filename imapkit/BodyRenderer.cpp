/*
 * Flattens the part tree of a message into an ordered list of pieces to show, decodes each one to
 * UTF-8 and joins them as plain text or as one HTML document. The choice of parts lives in
 * collect(), which both shownParts() and render() go through, so for the same tree and rendering
 * the parts listed are the ones whose bytes are looked up. Bytes are found by part id, and a part
 * without bytes counts as empty. Decoding undoes the transfer encoding first and then tries one
 * charset source after the other. libxml2 parses HTML, either to take out the inside of its body
 * or to turn it into text; templates build the blocks around text and headers.
 */
#include "imapkit/BodyRenderer.h"

#include "imapkit/Charset.h"
#include "imapkit/Message.h"
#include "imapkit/TransferEncoding.h"
#include "imapkit/internal/Templates.h"

// ctemplate's headers use strlen without including its header.
#include <cstring>

#include <ctemplate/template_dictionary.h>
#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <limits>
#include <memory>
#include <mutex>

namespace imapkit {

namespace {

// ---- what is shown -------------------------------------------------------

enum class Flavour { HTML, Plain, Any };

// Points into the caller's part tree and owns nothing, so the tree must outlive the list.
struct Piece {
    // MessageHeader opens an attached message's block, MessageEnd closes it;
    // a Report is a report's machine-readable text, in a block of its own.
    enum class Kind { HTML, Text, MessageHeader, MessageEnd, Report };
    Kind kind;
    const Part *part;
};

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// A named text part is still the message's own text: plain text unless it
// is marked as an attachment, HTML only when marked inline.
bool isHidden(const Part &part)
{
    // A multipart is never hidden as a whole; its children are judged one by one, whatever its own
    // disposition says.
    if (part.kind == Part::Kind::Multipart)
        return false;
    if (part.disposition == Part::Disposition::Attachment)
        return true;
    if (!part.filename)
        return false;
    if (part.kind == Part::Kind::Single && part.mimeType == "text/plain")
        return false;
    // This leaves a named part hidden unless it is inline HTML, so a named attached message or
    // report is not shown either.
    return !(part.kind == Part::Kind::Single && part.mimeType == "text/html"
        && part.disposition == Part::Disposition::Inline);
}

// What a delivery or read report says of the message it reports on: shown as
// text, since it holds the reason a message failed.
bool isReport(const Part &part)
{
    return part.kind == Part::Kind::Single
        && (part.mimeType == "message/delivery-status" || part.mimeType == "message/global-delivery-status"
            || part.mimeType == "message/disposition-notification"
            || part.mimeType == "message/global-disposition-notification" || part.mimeType == "text/rfc822-headers"
            || part.mimeType == "message/global-headers");
}

// Tells whether collect() would find something of this flavour below the part. It follows the same
// depth limit, hiding rule and choice of a related root, and has to change together with
// collect(), or an alternative could pick a branch that then shows nothing.
bool offers(const Part &part, Flavour flavour, int depth)
{
    if (depth > BodyRenderer::maximumDepth || isHidden(part))
        return false;
    switch (part.kind) {
    case Part::Kind::Single:
        // Tested before the "text/" prefix because text/rfc822-headers has that prefix too. A
        // report satisfies only Any, so it never wins an alternative as its HTML or plain version.
        if (isReport(part))
            return flavour == Flavour::Any;
        if (!startsWith(part.mimeType, "text/"))
            return false;
        if (flavour == Flavour::Any)
            return true;
        // Every text type other than HTML counts as plain here, text/enriched for instance.
        return (part.mimeType == "text/html") == (flavour == Flavour::HTML);
    case Part::Kind::Message:
        if (flavour == Flavour::Any)
            return true; // its header block at least
        break;
    case Part::Kind::Multipart:
        // Only the root of a related group is shown, so an HTML sibling beside it must not count
        // as an offer.
        if (part.mimeType == "multipart/related") {
            return !part.parts.empty() && offers(part.parts[relatedRootIndex(part)], flavour, depth + 1);
        }
        break;
    }
    return std::any_of(
        part.parts.begin(), part.parts.end(), [&](const Part &child) { return offers(child, flavour, depth + 1); });
}

// Appends the pieces in reading order. The depth limit ends the recursion on deeply nested
// messages; what lies below it is left out without an error.
void collect(const Part &part, BodyRendering rendering, int depth, std::vector<Piece> &pieces)
{
    if (depth > BodyRenderer::maximumDepth || isHidden(part))
        return;
    switch (part.kind) {
    case Part::Kind::Single:
        // The report test comes first for the same reason as in offers(): text/rfc822-headers
        // would otherwise pass as an ordinary text part.
        if (isReport(part))
            pieces.push_back({ Piece::Kind::Report, &part });
        else if (part.mimeType == "text/html")
            pieces.push_back({ Piece::Kind::HTML, &part });
        else if (startsWith(part.mimeType, "text/"))
            pieces.push_back({ Piece::Kind::Text, &part });
        return;
    case Part::Kind::Message:
        // The header and the end are pushed as a pair even if no child shows anything, since
        // render() opens a block for one and closes it for the other.
        pieces.push_back({ Piece::Kind::MessageHeader, &part });
        for (const Part &child : part.parts)
            collect(child, rendering, depth + 1, pieces);
        pieces.push_back({ Piece::Kind::MessageEnd, &part });
        return;
    case Part::Kind::Multipart:
        break;
    }
    if (part.mimeType == "multipart/alternative") {
        const Flavour preferred = rendering == BodyRendering::HTML ? Flavour::HTML : Flavour::Plain;
        const Part *chosen = nullptr;
        // There is no break on purpose: alternatives are ordered from plainest to richest, so the
        // last match wins. Of text/plain and a multipart/related with an HTML root, the HTML
        // rendering takes the second and the plain rendering the first.
        for (const Part &child : part.parts) {
            if (offers(child, preferred, depth + 1))
                chosen = &child;
        }
        // Reached without a choice only if no child has the preferred flavour. Walking backwards
        // and stopping at the first hit again gives the last child that can be shown, such as a
        // lone text/plain in the HTML rendering.
        for (auto i = part.parts.rbegin(); !chosen && i != part.parts.rend(); ++i) {
            if (offers(*i, Flavour::Any, depth + 1))
                chosen = &*i;
        }
        if (chosen)
            collect(*chosen, rendering, depth + 1, pieces);
        return;
    }
    if (part.mimeType == "multipart/related") {
        // The empty case is caught first, since there would be no element for the root index to
        // refer to.
        if (!part.parts.empty())
            collect(part.parts[relatedRootIndex(part)], rendering, depth + 1, pieces);
        return;
    }
    for (const Part &child : part.parts)
        collect(child, rendering, depth + 1, pieces);
}

std::vector<Piece> piecesOf(const Part &mainPart, BodyRendering rendering)
{
    std::vector<Piece> pieces;
    collect(mainPart, rendering, 0, pieces);
    return pieces;
}

// ---- charsets ------------------------------------------------------------

bool isAscii(std::string_view bytes)
{
    // The cast matters: where char is signed, a byte such as 0xE9 is negative and would never
    // compare as 0x80 or more.
    return std::none_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string lowered(std::string_view text)
{
    std::string result(text);
    for (char &c : result)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Labels senders put on text that is in fact UTF-8.
bool isLatinLabel(std::string_view charset)
{
    const std::string name = lowered(charset);
    return name == "us-ascii" || name == "ascii" || name == "iso-8859-1" || name == "iso_8859-1" || name == "latin1"
        || name == "windows-1252" || name == "cp1252";
}

// Text under a Latin label is taken as UTF-8 if it has non-ASCII bytes and they form valid UTF-8.
// The bytes C3 A9 labelled iso-8859-1 thus read as one "é" and not as two characters, while a lone
// E9 is invalid UTF-8 and goes through the label. An empty result tells decodeText() to try its
// next source.
std::optional<std::string> readAs(std::string_view bytes, std::string_view charset)
{
    if (isLatinLabel(charset) && !isAscii(bytes) && Charset::isValidUtf8(bytes))
        return std::string(bytes);
    return Charset::toUtf8Strictly(bytes, charset);
}

// The charset an HTML document names in a meta element near its start.
std::optional<std::string> metaCharset(std::string_view html)
{
    const std::string head = lowered(html.substr(0, 4096));
    for (std::size_t meta = head.find("<meta"); meta != std::string::npos; meta = head.find("<meta", meta + 5)) {
        const std::size_t end = head.find('>', meta);
        const std::string_view tag
            = std::string_view(head).substr(meta, end == std::string::npos ? std::string::npos : end - meta);
        // Finds the name in both forms, as an attribute of its own and inside content="text/html;
        // charset=koi8-r".
        const std::size_t at = tag.find("charset");
        if (at == std::string_view::npos)
            continue;
        // Steps over the seven letters of "charset", then over the equals sign and quotes. From
        // charset="koi8-r" the name read is koi8-r, ended by the closing quote.
        std::size_t i = at + 7;
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '=' || tag[i] == '"' || tag[i] == '\''))
            ++i;
        std::string name;
        while (i < tag.size() && name.size() < 40
            && (std::isalnum(static_cast<unsigned char>(tag[i])) || std::strchr("-_:.", tag[i])))
            name += tag[i++];
        if (!name.empty())
            return name;
    }
    return std::nullopt;
}

// Each NUL becomes the three bytes of U+FFFD, so the text may grow. The search can resume at the
// same place because the replacement holds no NUL.
std::string withoutNul(std::string text)
{
    // A NUL would cut the text short wherever it meets a C string.
    for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at))
        text.replace(at, 1, "\xEF\xBF\xBD");
    return text;
}

// Tries the sources in order of trust: the declared charset, the meta element of HTML, UTF-8 if
// the bytes are valid as such, then a detected charset. Each source that cannot read the bytes
// gives way to the next, and only the last step accepts losses.
std::string decodeText(const Part &part, std::string_view sent)
{
    // The transfer encoding comes off first, because charsets, the meta element and detection all
    // concern the decoded bytes.
    const std::string bytes = TransferEncoding::decode(sent, part.encoding);
    if (part.charset) {
        if (std::optional<std::string> text = readAs(bytes, *part.charset))
            return *text;
    }
    if (part.mimeType == "text/html") {
        if (std::optional<std::string> charset = metaCharset(bytes)) {
            if (std::optional<std::string> text = readAs(bytes, *charset))
                return *text;
        }
    }
    // Comes before detection, since text in another charset seldom happens to be valid UTF-8,
    // while detection is a guess.
    if (Charset::isValidUtf8(bytes))
        return bytes;
    const std::optional<std::string> detected = Charset::detect(bytes);
    if (detected) {
        if (std::optional<std::string> text = Charset::toUtf8Strictly(bytes, *detected))
            return *text;
    }
    // Unreadable bytes become U+FFFD.
    return Charset::toUtf8(bytes, detected ? *detected : part.charset.value_or(std::string()));
}

// ---- HTML through libxml2 ------------------------------------------------

struct DocDeleter {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocDeleter>;

// The result may be null, which callers test for. The input must already be UTF-8.
Doc parseHtml(std::string_view html)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    // libxml2 takes the length as an int; a longer document is cut at that limit rather than
    // passed with an overflowed length.
    if (html.size() > std::size_t(std::numeric_limits<int>::max()))
        html = html.substr(0, std::size_t(std::numeric_limits<int>::max()));
    // Naming UTF-8 here overrides a meta element that still gives the charset the message was sent
    // in; decodeText() has already converted the text, and it would be converted twice. NONET
    // keeps the parser off the network.
    return Doc(htmlReadMemory(html.data(), int(html.size()), nullptr, "UTF-8",
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_COMPACT));
}

// The type is checked first because libxml2 gives text and comment nodes names as well.
bool named(const xmlNode *node, const char *name)
{
    return node->type == XML_ELEMENT_NODE && node->name
        && xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}

xmlNode *bodyOf(xmlDoc *doc)
{
    xmlNode *root = xmlDocGetRootElement(doc);
    if (!root)
        return nullptr;
    if (named(root, "body"))
        return root;
    for (xmlNode *child = root->children; child; child = child->next) {
        if (named(child, "body"))
            return child;
    }
    return nullptr;
}

// The markup inside the body of an HTML document, for joining several.
std::string bodyContentOf(const std::string &html)
{
    Doc doc = parseHtml(html);
    xmlNode *body = doc ? bodyOf(doc.get()) : nullptr;
    // Without a body to take apart, the markup goes on unchanged instead of being lost.
    if (!body)
        return html;
    // Without an encoder the buffer keeps libxml2's own UTF-8.
    xmlOutputBuffer *out = xmlAllocOutputBuffer(nullptr);
    if (!out)
        return html;
    for (xmlNode *child = body->children; child; child = child->next)
        htmlNodeDumpFormatOutput(out, doc.get(), child, "UTF-8", 0);
    // The content pointer belongs to the buffer, so the order is flush, copy, close.
    xmlOutputBufferFlush(out);
    std::string content(reinterpret_cast<const char *>(xmlOutputBufferGetContent(out)), xmlOutputBufferGetSize(out));
    xmlOutputBufferClose(out);
    return content;
}

enum class Break { None, Line, Paragraph };

Break breakOf(const xmlNode *node)
{
    static const char *paragraphs[]
        = { "p", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "pre", "table", "ul", "ol", "dl", "hr" };
    static const char *lines[] = { "div", "li", "tr", "dd", "dt", "address", "article", "aside", "section", "header",
        "footer", "nav", "main", "figure", "figcaption", "fieldset", "form", "center", "caption" };
    for (const char *name : paragraphs) {
        if (named(node, name))
            return Break::Paragraph;
    }
    for (const char *name : lines) {
        if (named(node, name))
            return Break::Line;
    }
    return Break::None;
}

// plainTextOfHtml() does not enter such an element, so everything below it is left out too.
bool isDropped(const xmlNode *node)
{
    return named(node, "script") || named(node, "style") || named(node, "head") || named(node, "title")
        || named(node, "template");
}

// Builds text with HTML's white-space rules: runs of spaces fold into one,
// breaks never stack beyond one empty line.
class TextBuilder {
public:
    // Outside preformatted text a run of white space only sets m_space, and the next visible
    // character writes it out as one space: "a \n b" becomes "a b". In preformatted text each
    // space is kept, a CR is dropped and a line feed is a real break.
    void text(const char *content, bool preformatted)
    {
        for (const char *c = content; *c; ++c) {
            const bool space = *c == ' ' || *c == '\t' || *c == '\n' || *c == '\r' || *c == '\f';
            if (preformatted) {
                if (*c == '\r')
                    continue;
                if (*c == '\n') {
                    lineBreak();
                    continue;
                }
                flushSpace();
                m_text += *c;
                m_newlines = 0;
            } else if (space) {
                // White space at the start of the text or just after a line break is ignored, so
                // source indentation does not show.
                m_space = m_newlines == 0 && !m_text.empty();
            } else {
                flushSpace();
                m_text += *c;
                m_newlines = 0;
            }
        }
    }
    // Between table cells.
    void space() { m_space = m_newlines == 0 && !m_text.empty(); }
    // Adds a newline at every call, so three br elements give three. Only blockBreak() holds back
    // when newlines are already there.
    void lineBreak()
    {
        m_space = false;
        m_text += '\n';
        ++m_newlines;
    }
    void blockBreak(Break kind)
    {
        // Returns before m_space is cleared, so that an inline element keeps the space before it,
        // as in "a <b>b</b>".
        if (kind == Break::None)
            return;
        m_space = false;
        if (m_text.empty())
            return;
        const int wanted = kind == Break::Paragraph ? 2 : 1;
        // Tops up to the wanted number instead of adding it. After a closed div there is one
        // newline and a following p adds one more; between two paragraphs the closing one writes
        // both and the opening one none.
        while (m_newlines < wanted) {
            m_text += '\n';
            ++m_newlines;
        }
    }
    // Moves the text out, so it is the last call on a builder. Breaks left by the final closing
    // elements are trimmed.
    std::string take()
    {
        while (!m_text.empty() && (m_text.back() == '\n' || m_text.back() == ' '))
            m_text.pop_back();
        return std::move(m_text);
    }

private:
    void flushSpace()
    {
        if (m_space)
            m_text += ' ';
        m_space = false;
    }

    std::string m_text;
    // Newlines at the very end of m_text; any visible character sets it back to 0.
    int m_newlines = 0;
    // A space that is owed but not yet written; a break cancels it, so no line ends in folded
    // white space.
    bool m_space = false;
};

// ---- pieces of the output ------------------------------------------------

std::string bytesOf(const Part &part, const std::unordered_map<std::string, std::string> &bytes)
{
    // A part whose bytes were not supplied renders as empty text and does not stop the rest.
    const auto found = bytes.find(part.partID);
    return found == bytes.end() ? std::string() : decodeText(part, found->second);
}

// Writes the date in UTC, which is why the offset is fixed: second 0 gives "Thu, 01 Jan 1970
// 00:00:00 +0000". A date that cannot be converted gives an empty string, and headerBlock() then
// leaves the field out.
std::string dateText(std::chrono::sys_seconds date)
{
    const std::time_t time = std::chrono::system_clock::to_time_t(date);
    std::tm parts {};
    if (!gmtime_r(&time, &parts))
        return std::string();
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &parts);
    return std::string(text, length);
}

std::string addressList(const std::vector<Address> &addresses)
{
    std::string text;
    for (const Address &address : addresses)
        text += (text.empty() ? "" : ", ") + address.nonEncodedRFC822String();
    return text;
}

std::string headerBlock(const Part &message, BodyRendering rendering)
{
    ctemplate::TemplateDictionary dictionary("header");
    // Adds one FIELD section per value, which the template repeats; an empty value adds none, so
    // no bare label appears. The values go in unescaped, and making them fit for HTML is left to
    // the template.
    const auto field = [&](const char *name, const std::string &value) {
        if (value.empty())
            return;
        ctemplate::TemplateDictionary *section = dictionary.AddSectionDictionary("FIELD");
        section->SetValue("NAME", name);
        section->SetValue("VALUE", ctemplate::TemplateString(value.data(), value.size()));
    };
    if (message.envelope) {
        const MessageHeader &header = *message.envelope;
        field("From", header.from ? header.from->nonEncodedRFC822String() : std::string());
        field("To", addressList(header.to));
        field("Cc", addressList(header.cc));
        field("Date", header.date ? dateText(*header.date) : std::string());
        field("Subject", header.subject.value_or(std::string()));
    }
    return Templates::expand(
        rendering == BodyRendering::HTML ? "imapkit/message-header.html" : "imapkit/message-header.txt", dictionary);
}

// Where an attached message or a report begins: a reader keeps what is
// inside out of the quoted history it folds away.
const std::string attachedOpening = "<div class=\"imapkit-attached\">";

// Makes one LINE section per line. "a\r\n\r\nb" gives "a", an empty line and "b"; a final line
// feed adds no further empty line, because start then equals the size and the loop ends.
std::string textBlock(const std::string &text)
{
    ctemplate::TemplateDictionary dictionary("text");
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line = std::string_view(text).substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        dictionary.AddSectionDictionary("LINE")->SetValue("TEXT", ctemplate::TemplateString(line.data(), line.size()));
        start = end + 1;
    }
    return Templates::expand("imapkit/text.html", dictionary);
}

} // namespace

std::vector<Part> BodyRenderer::shownParts(const Part &mainPart, BodyRendering rendering)
{
    std::vector<Part> parts;
    for (const Piece &piece : piecesOf(mainPart, rendering)) {
        // The two message kinds only frame other pieces and have no text of their own to fetch.
        if (piece.kind != Piece::Kind::MessageHeader && piece.kind != Piece::Kind::MessageEnd) {
            Part part = *piece.part;
            part.parts.clear();
            parts.push_back(std::move(part));
        }
    }
    return parts;
}

// Decodes as render() does, but leaves line ends as they came and HTML as markup.
std::string BodyRenderer::textOf(const Part &part, std::string_view sent)
{
    return withoutNul(decodeText(part, sent));
}

namespace {

// Text parts as a reader's text: line ends as "\n".
std::string plainLines(std::string text)
{
    // Compacts in place: out never passes i, so no character is overwritten before it is read.
    // "a\r\nb\rc" becomes "a\nb\rc", a lone CR being kept.
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        text[out++] = text[i];
    }
    text.resize(out);
    return text;
}

} // namespace

// Walks the tree in document order and feeds a TextBuilder. For "<p>a</p><p>b</p>" the first
// closing adds two newlines, the second opening none, and take() trims the end, leaving "a\n\nb".
std::string BodyRenderer::plainTextOfHtml(std::string_view html)
{
    Doc doc = parseHtml(html);
    xmlNode *node = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    TextBuilder builder;
    // A count and not a flag, since pre elements can nest and the inner one must not end the
    // outer.
    int preformatted = 0;
    const auto open = [&](const xmlNode *element) {
        if (named(element, "br"))
            builder.lineBreak();
        else if (named(element, "td") || named(element, "th"))
            builder.space();
        builder.blockBreak(breakOf(element));
        if (named(element, "pre"))
            ++preformatted;
    };
    const auto close = [&](const xmlNode *element) {
        builder.blockBreak(breakOf(element));
        if (named(element, "pre"))
            --preformatted;
    };
    // Walked without recursion: the tree is as deep as the sender made it.
    while (node) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content)
                builder.text(reinterpret_cast<const char *>(node->content), preformatted > 0);
        } else if (node->type == XML_ELEMENT_NODE && !isDropped(node)) {
            open(node);
            if (node->children) {
                node = node->children;
                // Goes down without closing; the element is closed when the climb below comes back
                // up through it.
                continue;
            }
            close(node);
        }
        // On to the next sibling, closing the elements left on the way up.
        while (node) {
            if (node->next) {
                node = node->next;
                break;
            }
            node = node->parent;
            // Above the root element stands the document node, which is no element and so ends the
            // walk. The climb passes only elements that were opened, as dropped ones are never
            // entered, so open and close stay balanced.
            if (!node || node->type != XML_ELEMENT_NODE)
                node = nullptr;
            else
                close(node);
        }
    }
    return withoutNul(builder.take());
}

std::string BodyRenderer::render(
    const Part &mainPart, BodyRendering rendering, const std::unordered_map<std::string, std::string> &bytes)
{
    const std::vector<Piece> pieces = piecesOf(mainPart, rendering);
    if (rendering == BodyRendering::PlainText) {
        std::string text;
        for (const Piece &piece : pieces) {
            std::string pieceText;
            switch (piece.kind) {
            case Piece::Kind::HTML:
                pieceText = plainTextOfHtml(bytesOf(*piece.part, bytes));
                break;
            case Piece::Kind::Text:
            case Piece::Kind::Report:
                pieceText = plainLines(withoutNul(bytesOf(*piece.part, bytes)));
                break;
            case Piece::Kind::MessageHeader:
                pieceText = headerBlock(*piece.part, rendering);
                break;
            // The end of an attached message has no text form, and continue also skips the
            // separator.
            case Piece::Kind::MessageEnd:
                continue;
            }
            // A newline goes in only where the text so far lacks one, so pieces never run together
            // and no empty line is added.
            if (!text.empty() && text.back() != '\n')
                text += '\n';
            text += pieceText;
        }
        return text;
    }
    // One HTML part passes as received.
    if (pieces.size() == 1 && pieces.front().kind == Piece::Kind::HTML)
        return withoutNul(bytesOf(*pieces.front().part, bytes));
    // With nothing to show the result is an empty string, not a document with an empty body.
    if (pieces.empty())
        return std::string();
    std::string body;
    for (const Piece &piece : pieces) {
        switch (piece.kind) {
        case Piece::Kind::HTML:
            // Only the inside of the body is joined, since a whole document cannot stand within
            // another; what its head holds, such as style sheets, is left behind.
            body += bodyContentOf(withoutNul(bytesOf(*piece.part, bytes)));
            break;
        case Piece::Kind::Text:
            body += textBlock(withoutNul(bytesOf(*piece.part, bytes)));
            break;
        case Piece::Kind::MessageHeader:
            // This div stays open until the matching MessageEnd, so messages attached to messages
            // nest. A report, in contrast, opens and closes its block in one go.
            body += attachedOpening + headerBlock(*piece.part, rendering);
            break;
        case Piece::Kind::MessageEnd:
            body += "</div>";
            break;
        case Piece::Kind::Report:
            body += attachedOpening + textBlock(withoutNul(bytesOf(*piece.part, bytes))) + "</div>";
            break;
        }
        body += '\n';
    }
    // By now the body is finished markup, each piece having passed through its own template or
    // through bodyContentOf(); the last template only puts the document around it.
    ctemplate::TemplateDictionary dictionary("document");
    dictionary.SetValue("BODY", ctemplate::TemplateString(body.data(), body.size()));
    return Templates::expand("imapkit/document.html", dictionary);
}

} // namespace imapkit
