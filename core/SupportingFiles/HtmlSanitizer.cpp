#include "SupportingFiles/HtmlSanitizer.h"

#include "SupportingFiles/CssText.h"
#include "SupportingFiles/HtmlNode.h"
#include "SupportingFiles/LibXmlSupport.h"

#include <libxml/tree.h>

#include <string_view>
#include <unordered_set>

namespace orvanta {

namespace {

using NameSet = std::unordered_set<std::string_view>;

// libxml2's HTML parser writes element and attribute names in lower case.
std::string_view nameOf(const xmlChar *name)
{
    return name ? std::string_view(reinterpret_cast<const char *>(name)) : std::string_view();
}

const NameSet &keptElements()
{
    static const NameSet names {
        // document
        "html", "head", "body", "title",
        // text
        "a", "abbr", "acronym", "address", "b", "bdi", "bdo", "big", "blockquote", "br", "center", "cite", "code", "dd",
        "del", "dfn", "div", "dl", "dt", "em", "font", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "i", "ins", "kbd",
        "mark", "p", "pre", "q", "s", "samp", "small", "span", "strike", "strong", "sub", "sup", "time", "tt", "u",
        "var", "wbr",
        // sections
        "article", "aside", "details", "figcaption", "figure", "footer", "header", "main", "nav", "section", "summary",
        // lists and tables
        "li", "ol", "ul", "caption", "col", "colgroup", "table", "tbody", "td", "tfoot", "th", "thead", "tr",
        // media and CSS
        "img", "style" //
    };
    return names;
}

const NameSet &droppedElements()
{
    static const NameSet names { "script", "iframe", "frame", "object", "embed", "applet", "svg", "math", "template",
        "noscript", "input", "button", "select", "textarea" };
    return names;
}

const NameSet &keptAttributes()
{
    static const NameSet names { "class", "id", "dir", "lang", "title", "style", "role", "contenteditable", "align",
        "valign", "width", "height", "border", "cellpadding", "cellspacing", "bgcolor", "color", "face", "size",
        "colspan", "rowspan", "span", "nowrap", "scope", "headers", "abbr", "summary", "hspace", "vspace", "clear",
        "noshade", "frame", "rules", "start", "type", "reversed", "value", "datetime", "open", "target", "name", "rel",
        "alt", "href", "src", "cite" };
    return names;
}

// CssText::filter changes only CSS with a "(" or an "@", as written.
bool mayLoad(const xmlChar *css)
{
    return css && (xmlStrchr(css, '(') || xmlStrchr(css, '@'));
}

bool isAddressAttribute(std::string_view name)
{
    return name == "href" || name == "src" || name == "cite";
}

} // namespace

QString HtmlSanitizer::schemeOf(const QString &address)
{
    // Read as though blanks and control characters were gone and the rest in
    // lower case, up to the first character that settles it.
    QString scheme;
    for (const QChar character : address) {
        const char16_t code = character.unicode();
        if (code <= 0x20 || code == 0x7F)
            continue;
        const QChar lower
            = code < 0x80 ? QChar(code >= u'A' && code <= u'Z' ? code + 0x20 : code) : character.toLower();
        if (lower == QLatin1Char(':'))
            return scheme.isEmpty() ? QStringLiteral("?") : scheme;
        const bool schemeCharacter = (lower >= QLatin1Char('a') && lower <= QLatin1Char('z'))
            || (!scheme.isEmpty()
                && ((lower >= QLatin1Char('0') && lower <= QLatin1Char('9')) || lower == QLatin1Char('+')
                    || lower == QLatin1Char('-') || lower == QLatin1Char('.')));
        if (!schemeCharacter)
            return QString(); // "/", "?", "#" or another character before any ":": relative
        scheme.append(lower);
    }
    return QString();
}

namespace {

bool isAllowedAddress(std::string_view element, std::string_view attribute, const QString &address)
{
    const QString scheme = HtmlSanitizer::schemeOf(address);
    if (scheme.isEmpty())
        return true;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")
        || scheme == QLatin1String("cid"))
        return true;
    return scheme == QLatin1String("data") && element == "img" && attribute == "src";
}

QString text(const xmlChar *value)
{
    return value ? QString::fromUtf8(reinterpret_cast<const char *>(value)) : QString();
}

// The reading pane's own <meta name="viewport" content="...">: nothing else.
bool isViewport(xmlNodePtr node)
{
    if (nameOf(node->name) != "meta")
        return false;
    bool viewport = false;
    for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
        const std::string_view name = nameOf(attribute->name);
        if (name == "name") {
            xmlChar *value = xmlNodeListGetString(node->doc, attribute->children, 1);
            viewport = text(value) == QLatin1String("viewport");
            xmlFree(value);
        } else if (name != "content") {
            return false;
        }
    }
    return viewport;
}

class Filter {
public:
    Filter(HtmlSanitizer::Options options, const HtmlSanitizer::ImagePolicy &allowsImage)
        : m_options(options)
        , m_allowsImage(allowsImage)
    {
    }

    bool changed() const { return m_changed; }

    // Filters the children of parent; inHead when parent is (inside) head.
    void children(xmlNodePtr parent, bool inHead)
    {
        xmlNodePtr node = parent->children;
        while (node) {
            xmlNodePtr next = node->next;
            switch (node->type) {
            case XML_ELEMENT_NODE:
                next = element(node, inHead);
                break;
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
            case XML_DTD_NODE:
                break;
            default: // comments, processing instructions, entity references
                discard(node);
                break;
            }
            node = next;
        }
    }

private:
    // Filters one element; returns the node to go on with.
    xmlNodePtr element(xmlNodePtr node, bool inHead)
    {
        const std::string_view name = nameOf(node->name);
        xmlNodePtr next = node->next;
        if (droppedElements().contains(name) || (inHead && name != "style" && name != "title" && !isViewport(node))) {
            discard(node);
            return next;
        }
        if (inHead && name == "meta")
            return next; // the viewport, kept as it is
        if (!keptElements().contains(name)) {
            // Unwrapped: its children take its place and are filtered there.
            xmlNodePtr previous = node->prev;
            xmlNodePtr parent = node->parent;
            while (xmlNodePtr child = node->children)
                xmlAddPrevSibling(node, child);
            discard(node);
            return previous ? previous->next : parent->children;
        }
        attributes(node, name);
        if (name == "style") {
            onlyText(node);
            styleSheet(node);
            styleText(node);
        }
        children(node, inHead || name == "head");
        return next;
    }

    static bool hasClass(xmlNodePtr node, const QString &name)
    {
        xmlChar *classes = xmlGetProp(node, reinterpret_cast<const xmlChar *>("class"));
        const bool has = text(classes).split(QLatin1Char(' ')).contains(name);
        xmlFree(classes);
        return has;
    }

    // A link preview's page address, which the composer turns back into a
    // plain link: only on the preview's own element, and only a web address.
    static bool isPreviewAddress(xmlNodePtr node, std::string_view element, xmlAttrPtr attribute)
    {
        if (element != "div" || !hasClass(node, QStringLiteral("ov-preview-div")))
            return false;
        xmlChar *value = xmlNodeListGetString(node->doc, attribute->children, 1);
        const QString scheme = HtmlSanitizer::schemeOf(text(value));
        xmlFree(value);
        return scheme == QLatin1String("http") || scheme == QLatin1String("https");
    }

    void attributes(xmlNodePtr node, std::string_view element)
    {
        const bool placeholder
            = element == "span" && m_options.keepPlaceholderClicks && hasClass(node, QStringLiteral("data-ov-var"));
        xmlAttrPtr attribute = node->properties;
        while (attribute) {
            xmlAttrPtr next = attribute->next;
            const std::string_view name = nameOf(attribute->name);
            bool keep = keptAttributes().contains(name) || name.starts_with("data-") || name.starts_with("aria-")
                || (placeholder && name == "onclick" && isPlaceholderClick(node, attribute))
                || (name == "url" && isPreviewAddress(node, element, attribute));
            if (keep && isAddressAttribute(name)) {
                xmlChar *value = xmlNodeListGetString(node->doc, attribute->children, 1);
                keep = isAllowedAddress(element, name, text(value));
                xmlFree(value);
            }
            if (keep && name == "style")
                styleAttribute(node, attribute);
            if (!keep) {
                xmlRemoveProp(attribute);
                m_changed = true;
            }
            attribute = next;
        }
    }

    // Only our own handler, exactly: any other script in an onclick would run
    // in the editor that loads the body.
    static bool isPlaceholderClick(xmlNodePtr node, xmlAttrPtr attribute)
    {
        xmlChar *value = xmlNodeListGetString(node->doc, attribute->children, 1);
        const bool own = text(value) == QLatin1String("selectOvVar(this);");
        xmlFree(value);
        return own;
    }

    // A style element holds text alone. The parser drops a prefix from a tag
    // name ("<x:style>" is a style element) after deciding how to read what
    // follows, so such an element can hold markup; written out inside
    // "<style>", that markup is read back as CSS text, and a second pass would
    // find another document. Its text is what stays.
    void onlyText(xmlNodePtr node)
    {
        bool textAlone = true;
        for (xmlNodePtr child = node->children; child; child = child->next)
            textAlone = textAlone && (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE);
        if (textAlone)
            return;
        xmlChar *content = xmlNodeGetContent(node);
        while (xmlNodePtr child = node->children)
            discard(child);
        // A text node takes its content as it is: no references are read.
        if (content && *content)
            xmlAddChild(node, xmlNewDocText(node->doc, content));
        xmlFree(content);
        m_changed = true;
    }

    void styleAttribute(xmlNodePtr node, xmlAttrPtr attribute)
    {
        // Only CSS with a "(" or an "@" can load (CssText::filter): the rest
        // is left as it is without reading it into a string.
        if (const xmlNode *only = attribute->children;
            only && !only->next && only->type == XML_TEXT_NODE && !mayLoad(only->content))
            return;
        xmlChar *value = xmlNodeListGetString(node->doc, attribute->children, 1);
        const QString css = text(value);
        xmlFree(value);
        const QString filtered = CssText::filter(css, m_allowsImage);
        if (filtered == css)
            return;
        xmlSetProp(node, attribute->name, reinterpret_cast<const xmlChar *>(filtered.toUtf8().constData()));
        m_changed = true;
    }

    void styleSheet(xmlNodePtr node)
    {
        for (xmlNodePtr child = node->children; child; child = child->next) {
            if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE)
                continue;
            if (!mayLoad(child->content))
                continue;
            const QString css = text(child->content);
            const QString filtered = CssText::filter(css, m_allowsImage);
            if (filtered == css)
                continue;
            xmlNodeSetContent(child, reinterpret_cast<const xmlChar *>(filtered.toUtf8().constData()));
            m_changed = true;
        }
    }

    // Style text is written out as it is. The parser drops characters it
    // cannot take (control characters), so "</sty\x1ele>" could come out as
    // "</style>" and end the element early in the next parser, the view's,
    // with what follows read as markup. A "</" in CSS is written "<\/"
    // instead, which CSS reads the same.
    void styleText(xmlNodePtr node)
    {
        for (xmlNodePtr child = node->children; child; child = child->next) {
            if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE)
                continue;
            if (!child->content || !xmlStrstr(child->content, reinterpret_cast<const xmlChar *>("</")))
                continue;
            const QString css = text(child->content);
            QString escapedCss = css;
            escapedCss.replace(QLatin1String("</"), QLatin1String("<\\/"));
            xmlNodeSetContent(child, reinterpret_cast<const xmlChar *>(escapedCss.toUtf8().constData()));
            m_changed = true;
        }
    }

    void discard(xmlNodePtr node)
    {
        libxml_support::discardNode(node);
        m_changed = true;
    }

    HtmlSanitizer::Options m_options;
    const HtmlSanitizer::ImagePolicy &m_allowsImage;
    bool m_changed = false;
};

} // namespace

bool HtmlSanitizer::sanitize(HtmlDocument &document, Options options, const ImagePolicy &allowsImage)
{
    Filter filter(options, allowsImage);
    filter.children(reinterpret_cast<xmlNodePtr>(document.m_document.get()), false);
    return filter.changed();
}

QString HtmlSanitizer::sanitizeFragment(const QString &html, Options options)
{
    HtmlDocument document(html);
    sanitize(document, options);
    const HtmlNode body = document.body();
    return body.isNull() ? QString() : body.innerHtml();
}

} // namespace orvanta
