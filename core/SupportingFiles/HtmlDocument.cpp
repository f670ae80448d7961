#include "SupportingFiles/HtmlDocument.h"

#include "SupportingFiles/LibXmlSupport.h"
#include "SupportingFiles/SystemLog.h"

#include <libxml/HTMLtree.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>

#include <cstring>
#include <limits>

namespace orvanta {

namespace {

// The elements HTML never lets hold anything. libxml2 knows some of them as
// empty; the rest (embed, source, track, wbr, keygen) it would leave open,
// taking whatever follows as their content until the parent ends, so that
// removing one took that text with it, and a run of them nested deep enough
// to stop the parse. The tree names an element without the prefix a tag
// may have ("<x:embed>" is an embed element), and so does this.
bool isVoidElement(const xmlChar *name)
{
    static const char *const names[] = { "area", "base", "br", "col", "embed", "hr", "img", "input", "keygen", "link",
        "meta", "param", "source", "track", "wbr" };
    if (!name)
        return false;
    const char *text = reinterpret_cast<const char *>(name);
    if (const char *colon = std::strrchr(text, ':'))
        text = colon + 1;
    // Asked twice for every element the parser reads: the first letter
    // leaves one or two names to compare, most often none.
    for (const char *known : names) {
        if (known[0] == text[0] && std::strcmp(text, known) == 0)
            return true;
    }
    return false;
}

// A void element ends where it starts in the tree. The parser's own stack
// still holds it and ends it later (at its parent's end, or at once for the
// names it knows): that end is no longer the tree's, and is dropped.
void startElement(void *context, const xmlChar *name, const xmlChar **attributes)
{
    auto *parser = static_cast<xmlParserCtxtPtr>(context);
    const xmlNodePtr before = parser->node;
    xmlSAX2StartElement(context, name, attributes);
    if (isVoidElement(name) && parser->node != before)
        xmlSAX2EndElement(context, name);
}

void endElement(void *context, const xmlChar *name)
{
    if (!isVoidElement(name))
        xmlSAX2EndElement(context, name);
}

xmlDocPtr parseDocument(const QString &html, bool *stoppedEarly)
{
    const QByteArray bytes = html.toUtf8();
    if (bytes.size() > std::numeric_limits<int>::max()) {
        qCWarning(systemLog) << "HtmlDocument: an HTML text of" << bytes.size() << "bytes is too large to parse";
        return nullptr;
    }
    libxml_support::ensureInitialised();
    libxml_support::QuietErrors quiet;
    htmlParserCtxtPtr context = htmlNewParserCtxt();
    if (!context)
        return nullptr;
    context->sax->startElement = startElement;
    context->sax->endElement = endElement;
    // No invented DOCTYPE: serialising gives back what was there.
    xmlDocPtr document = htmlCtxtReadMemory(context, bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
        libxml_support::HtmlParseOptions | HTML_PARSE_NODEFDTD);
    // Recovery never stops the parser; only its nesting guard does.
    *stoppedEarly = context->disableSAX != 0;
    htmlFreeParserCtxt(context);
    return document;
}

} // namespace

HtmlDocument::HtmlDocument(const QString &html)
{
    xmlDocPtr document = parseDocument(html, &m_stoppedEarly);
    if (!document)
        document = htmlNewDocNoDtD(nullptr, nullptr);
    if (!document)
        qFatal("HtmlDocument: out of memory");
    m_document = std::shared_ptr<_xmlDoc>(document, libxml_support::freeDocument);
}

HtmlDocument::HtmlDocument(_xmlDoc *document, bool stoppedEarly)
    : m_document(document, libxml_support::freeDocument)
    , m_stoppedEarly(stoppedEarly)
{
}

std::optional<HtmlDocument> HtmlDocument::parse(const QString &html)
{
    bool stoppedEarly = false;
    xmlDocPtr document = parseDocument(html, &stoppedEarly);
    if (!document)
        return std::nullopt;
    return HtmlDocument(document, stoppedEarly);
}

HtmlNode HtmlDocument::documentNode() const
{
    return HtmlNode(m_document, reinterpret_cast<xmlNodePtr>(m_document.get()));
}

HtmlNode HtmlDocument::documentElement() const
{
    xmlNodePtr root = xmlDocGetRootElement(m_document.get());
    return root ? HtmlNode(m_document, root) : HtmlNode();
}

// The first of what "/html/name" selects, without XPath: the children of
// the document's "html" elements in document order.
HtmlNode HtmlDocument::rootChild(const char *name) const
{
    const auto isElement = [](xmlNodePtr node, const char *elementName) {
        return node->type == XML_ELEMENT_NODE && !node->ns
            && xmlStrEqual(node->name, reinterpret_cast<const xmlChar *>(elementName));
    };
    for (xmlNodePtr root = m_document->children; root; root = root->next) {
        if (!isElement(root, "html"))
            continue;
        for (xmlNodePtr child = root->children; child; child = child->next) {
            if (isElement(child, name))
                return HtmlNode(m_document, child);
        }
    }
    return HtmlNode();
}

HtmlNode HtmlDocument::body() const
{
    return rootChild("body");
}

HtmlNode HtmlDocument::head() const
{
    return rootChild("head");
}

QList<HtmlNode> HtmlDocument::xpath(const QString &expression) const
{
    return documentNode().xpath(expression);
}

QList<HtmlNode> HtmlDocument::select(const QString &selector) const
{
    return documentNode().select(selector);
}

QList<QList<HtmlNode>> HtmlDocument::selectEach(const QList<QString> &selectors) const
{
    return documentNode().selectEach(selectors);
}

QString HtmlDocument::toHtml() const
{
    return documentNode().outerHtml();
}

} // namespace orvanta
