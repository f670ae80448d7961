#include "SupportingFiles/HtmlNode.h"

#include "SupportingFiles/CssSelector.h"
#include "SupportingFiles/LibXmlSupport.h"
#include "SupportingFiles/SystemLog.h"

#include <libxml/HTMLtree.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <QHash>

#include <algorithm>
#include <bitset>
#include <vector>

#include <optional>
#include <utility>

namespace orvanta {

namespace {

QString fromXml(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

// Takes ownership of a string libxml2 allocated.
QString takeXml(xmlChar *text)
{
    const QString result = fromXml(text);
    xmlFree(text);
    return result;
}

QByteArray toXml(const QString &text)
{
    return text.toUtf8();
}

const xmlChar *xml(const QByteArray &bytes)
{
    return reinterpret_cast<const xmlChar *>(bytes.constData());
}

template<typename Dump> QString serialise(Dump dump)
{
    libxml_support::QuietErrors quiet;
    // Without an encoder libxml2 writes UTF-8 as is.
    xmlOutputBufferPtr buffer = xmlAllocOutputBuffer(nullptr);
    if (!buffer)
        return QString();
    dump(buffer);
    xmlOutputBufferFlush(buffer);
    const QString result = QString::fromUtf8(
        reinterpret_cast<const char *>(xmlOutputBufferGetContent(buffer)), qsizetype(xmlOutputBufferGetSize(buffer)));
    xmlOutputBufferClose(buffer);
    return result;
}

// This thread's compiled XPath expressions by text: the library asks the same
// few again and again, and compiling is a good part of a query. A compiled
// expression is written to while it runs, so each thread keeps its own.
class CompiledExpressions {
public:
    CompiledExpressions() = default;
    CompiledExpressions(const CompiledExpressions &) = delete;
    CompiledExpressions &operator=(const CompiledExpressions &) = delete;
    ~CompiledExpressions() { clear(); }

    // Null for an expression that does not compile.
    xmlXPathCompExprPtr find(const QString &expression, xmlXPathContextPtr context)
    {
        if (const auto known = m_compiled.constFind(expression); known != m_compiled.cend())
            return *known;
        xmlXPathCompExprPtr compiled = xmlXPathCtxtCompile(context, xml(toXml(expression)));
        if (!compiled)
            return nullptr;
        // Expressions built from data could grow it without end.
        if (m_compiled.size() >= 64)
            clear();
        m_compiled.insert(expression, compiled);
        return compiled;
    }

private:
    void clear()
    {
        for (xmlXPathCompExprPtr compiled : std::as_const(m_compiled))
            xmlXPathFreeCompExpr(compiled);
        m_compiled.clear();
    }

    QHash<QString, xmlXPathCompExprPtr> m_compiled;
};

// What a selector of element names ("a", "link, meta") or of one attribute
// ("[contenteditable]") asks, when it is no more than that: the XPath it
// translates to (".//a | .//meta", ".//*[@contenteditable]") walks the tree
// once per name, the few selectors the mail code asks for every message
// need only one walk. Names are ASCII here; anything else goes to XPath.
struct SimpleSelector {
    std::vector<QByteArray> names; // element names, lower case
    QByteArray attribute; // or the one attribute every element found has
    // The names' first letters: most elements start with none of them, and
    // the walk passes them after one test, not one per name.
    std::bitset<256> firstLetters;
};

bool isAsciiName(QStringView text)
{
    if (text.isEmpty()
        || !((text.front() >= u'a' && text.front() <= u'z') || (text.front() >= u'A' && text.front() <= u'Z')))
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
    });
}

std::optional<SimpleSelector> simpleSelector(const QString &selector)
{
    SimpleSelector simple;
    const QStringView whole(selector);
    if (whole.size() > 2 && whole.front() == u'[' && whole.back() == u']') {
        const QStringView name = whole.mid(1, whole.size() - 2);
        if (!isAsciiName(name))
            return std::nullopt;
        simple.attribute = name.toLatin1().toLower();
        return simple;
    }
    for (QStringView piece : whole.split(u',')) {
        // The blanks a selector may hold around its commas.
        while (!piece.isEmpty()
            && (piece.front() == u' ' || piece.front() == u'\t' || piece.front() == u'\n' || piece.front() == u'\r'
                || piece.front() == u'\f'))
            piece = piece.mid(1);
        while (!piece.isEmpty()
            && (piece.back() == u' ' || piece.back() == u'\t' || piece.back() == u'\n' || piece.back() == u'\r'
                || piece.back() == u'\f'))
            piece.chop(1);
        if (!isAsciiName(piece))
            return std::nullopt;
        simple.names.push_back(piece.toLatin1().toLower());
        simple.firstLetters.set(uchar(simple.names.back().front()));
    }
    return simple;
}

// How a selector is answered: by one walk of the tree when it is simple,
// else by its XPath translation (none when it cannot be translated).
struct SelectorPlan {
    std::optional<SimpleSelector> simple;
    std::optional<QString> xpath;
};

// This thread's plans by selector text: the library asks the same few again
// and again, for every message.
const SelectorPlan &planOf(const QString &selector)
{
    thread_local QHash<QString, SelectorPlan> known;
    if (const auto found = known.constFind(selector); found != known.cend())
        return *found;
    if (known.size() >= 64)
        known.clear();
    SelectorPlan plan { simpleSelector(selector), std::nullopt };
    if (!plan.simple)
        plan.xpath = CssSelector::toXPath(selector);
    return *known.insert(selector, std::move(plan));
}

bool hasName(xmlNodePtr node, const QByteArray &name)
{
    // The first letters first: most names differ there, without a call.
    return node->name && !name.isEmpty() && node->name[0] == xmlChar(name.front())
        && xmlStrEqual(node->name, xml(name));
}

// Whether an element matches, as the XPath name tests do: names without a
// namespace (an HTML parser gives none).
bool matches(xmlNodePtr element, const SimpleSelector &selector)
{
    if (!selector.attribute.isEmpty()) {
        for (xmlAttrPtr property = element->properties; property; property = property->next) {
            if (!property->ns && hasName(reinterpret_cast<xmlNodePtr>(property), selector.attribute))
                return true;
        }
        return false;
    }
    if (element->ns || !element->name || !selector.firstLetters.test(element->name[0]))
        return false;
    return std::any_of(
        selector.names.begin(), selector.names.end(), [&](const QByteArray &name) { return hasName(element, name); });
}

} // namespace

HtmlNode::HtmlNode(std::shared_ptr<_xmlDoc> document, _xmlNode *node)
    : m_document(std::move(document))
    , m_node(node)
{
}

bool HtmlNode::isElement() const
{
    return m_node && m_node->type == XML_ELEMENT_NODE;
}

QString HtmlNode::name() const
{
    return m_node ? fromXml(m_node->name) : QString();
}

QString HtmlNode::attribute(const QString &name) const
{
    if (!isElement())
        return QString();
    return takeXml(xmlGetNoNsProp(m_node, xml(toXml(name.toLower()))));
}

bool HtmlNode::hasAttribute(const QString &name) const
{
    return isElement() && xmlHasNsProp(m_node, xml(toXml(name.toLower())), nullptr);
}

void HtmlNode::setAttribute(const QString &name, const QString &value)
{
    if (!isElement())
        return;
    if (!xmlSetProp(m_node, xml(toXml(name.toLower())), xml(toXml(value))))
        qCWarning(systemLog).noquote() << "HtmlNode: cannot set the attribute" << name.toLower();
}

void HtmlNode::removeAttribute(const QString &name)
{
    if (!isElement())
        return;
    xmlAttrPtr property = xmlHasNsProp(m_node, xml(toXml(name.toLower())), nullptr);
    // A declaration from a DTD is no attribute of the element.
    if (property && property->type == XML_ATTRIBUTE_NODE)
        xmlRemoveProp(property);
}

QList<std::pair<QString, QString>> HtmlNode::attributes() const
{
    QList<std::pair<QString, QString>> result;
    if (!isElement())
        return result;
    for (xmlAttrPtr property = m_node->properties; property; property = property->next)
        result.append({ fromXml(property->name), takeXml(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(property))) });
    return result;
}

QString HtmlNode::text() const
{
    return m_node ? takeXml(xmlNodeGetContent(m_node)) : QString();
}

QString HtmlNode::innerHtml() const
{
    if (!m_node)
        return QString();
    return serialise([this](xmlOutputBufferPtr buffer) {
        for (xmlNodePtr child = m_node->children; child; child = child->next)
            htmlNodeDumpFormatOutput(buffer, m_document.get(), child, "UTF-8", 0);
    });
}

QString HtmlNode::outerHtml() const
{
    if (!m_node)
        return QString();
    if (m_node->type == XML_DOCUMENT_NODE || m_node->type == XML_HTML_DOCUMENT_NODE)
        return serialise([this](xmlOutputBufferPtr buffer) {
            htmlDocContentDumpFormatOutput(buffer, m_document.get(), "UTF-8", 0);
        });
    return serialise(
        [this](xmlOutputBufferPtr buffer) { htmlNodeDumpFormatOutput(buffer, m_document.get(), m_node, "UTF-8", 0); });
}

QList<HtmlNode> HtmlNode::children() const
{
    QList<HtmlNode> result;
    if (!m_node)
        return result;
    for (xmlNodePtr child = m_node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            result.append(HtmlNode(m_document, child));
    }
    return result;
}

void HtmlNode::removeFromParent()
{
    if (m_node && m_node->parent && m_node->type != XML_DOCUMENT_NODE && m_node->type != XML_HTML_DOCUMENT_NODE)
        libxml_support::discardNode(m_node);
}

void HtmlNode::insertBefore(const HtmlNode &reference)
{
    if (!m_node || !reference.m_node || m_node == reference.m_node || m_node->type != XML_ELEMENT_NODE
        || m_document != reference.m_document || !reference.m_node->parent || !isInDocument()
        || !reference.isInDocument())
        return;
    for (xmlNodePtr node = reference.m_node; node; node = node->parent) {
        if (node == m_node)
            return;
    }
    xmlUnlinkNode(m_node);
    xmlAddPrevSibling(reference.m_node, m_node);
}

HtmlNode HtmlNode::parent() const
{
    if (!m_node || !m_node->parent)
        return HtmlNode();
    return HtmlNode(m_document, m_node->parent);
}

QList<HtmlNode> HtmlNode::xpath(const QString &expression) const
{
    QList<HtmlNode> result;
    if (!m_node)
        return result;
    libxml_support::QuietErrors quiet;
    xmlXPathContextPtr context = libxml_support::xpathContext(m_document.get(), m_node);
    if (!context)
        return result;
    thread_local CompiledExpressions compiledExpressions;
    xmlXPathCompExprPtr compiled = compiledExpressions.find(expression, context);
    xmlXPathObjectPtr found = compiled ? xmlXPathCompiledEval(compiled, context) : nullptr;
    if (!found || found->type != XPATH_NODESET) {
        qCWarning(systemLog).noquote() << "HtmlNode: XPath expression" << expression
                                       << (found ? "does not select nodes" : "does not compile");
    } else if (found->nodesetval) {
        result.reserve(found->nodesetval->nodeNr);
        for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
            xmlNodePtr node = found->nodesetval->nodeTab[i];
            // Namespace nodes are copies that die with the result; HTML has none.
            if (node->type != XML_NAMESPACE_DECL)
                result.append(HtmlNode(m_document, node));
        }
    }
    xmlXPathFreeObject(found);
    return result;
}

// Calls found(node) for each element below root in document order, without
// root; an attribute has none.
template<typename Found> void forEachDescendant(xmlNodePtr root, Found found)
{
    if (!root || root->type == XML_ATTRIBUTE_NODE || root->type == XML_NAMESPACE_DECL)
        return;
    xmlNodePtr node = root->children;
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            found(node);
            if (node->children) {
                node = node->children;
                continue;
            }
        }
        // On to the next sibling, or to that of the nearest ancestor
        // below root that has one.
        while (node && !node->next) {
            node = node->parent;
            if (node == root)
                node = nullptr;
        }
        if (node)
            node = node->next;
    }
}

QList<HtmlNode> HtmlNode::select(const QString &selector) const
{
    const SelectorPlan &plan = planOf(selector);
    if (const std::optional<SimpleSelector> &simple = plan.simple) {
        QList<HtmlNode> result;
        forEachDescendant(m_node, [&](xmlNodePtr node) {
            if (matches(node, *simple))
                result.append(HtmlNode(m_document, node));
        });
        return result;
    }
    if (!plan.xpath) {
        qCWarning(systemLog).noquote() << "HtmlNode: unsupported CSS selector" << selector;
        return {};
    }
    return xpath(*plan.xpath);
}

QList<QList<HtmlNode>> HtmlNode::selectEach(const QList<QString> &selectors) const
{
    QList<QList<HtmlNode>> results(selectors.size());
    std::vector<SimpleSelector> plans; // copies: planOf's table drops its plans when it fills
    plans.reserve(selectors.size());
    for (const QString &selector : selectors) {
        const SelectorPlan &plan = planOf(selector);
        if (!plan.simple) {
            for (qsizetype i = 0; i < selectors.size(); ++i)
                results[i] = select(selectors[i]);
            return results;
        }
        plans.push_back(*plan.simple);
    }
    forEachDescendant(m_node, [&](xmlNodePtr node) {
        for (size_t i = 0; i < plans.size(); ++i) {
            if (matches(node, plans[i]))
                results[qsizetype(i)].append(HtmlNode(m_document, node));
        }
    });
    return results;
}

bool HtmlNode::isInDocument() const
{
    for (xmlNodePtr node = m_node; node; node = node->parent) {
        if (node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE)
            return true;
    }
    return false;
}

} // namespace orvanta
