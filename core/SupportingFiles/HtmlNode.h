#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <utility>

struct _xmlDoc;
struct _xmlNode;

namespace orvanta {

// A node of an HtmlDocument: an element, or a text or attribute node that an
// XPath expression selected. Keeps its document alive. A node and its document
// are used by one thread at a time.
class HtmlNode {
public:
    HtmlNode() = default;

    bool isNull() const { return !m_node; }
    bool isElement() const;
    // The element or attribute name (lower case for HTML), "text" for text.
    QString name() const;
    // The value of the attribute, empty when there is none. HTML attribute
    // names are matched without regard to case.
    QString attribute(const QString &name) const;
    bool hasAttribute(const QString &name) const;
    // Sets the attribute of an element (its name in lower case), replacing
    // any value it had; the value is escaped when written out. Does nothing
    // on a node that is not an element.
    void setAttribute(const QString &name, const QString &value);
    // Removes the attribute, matched without regard to case, if present.
    void removeAttribute(const QString &name);
    // Every attribute as name and value, in document order.
    QList<std::pair<QString, QString>> attributes() const;
    // The text of the node and all its descendants, references decoded.
    QString text() const;
    QString innerHtml() const;
    QString outerHtml() const;
    // Takes the node out of the document (with what it holds); nothing
    // without a parent. The node and handles to it stay usable until the
    // document goes.
    void removeFromParent();
    // Moves this element (with what it holds) in front of reference, a node
    // of the same document. Nothing when either is not in the document, this
    // is no element, or it holds reference.
    void insertBefore(const HtmlNode &reference);

    // The child elements, in order.
    QList<HtmlNode> children() const;
    HtmlNode parent() const;

    // Nodes an XPath 1.0 expression selects with this node as its context;
    // empty (and logged) for an expression that does not compile or does not
    // give nodes.
    QList<HtmlNode> xpath(const QString &expression) const;
    // Descendants matching a selector of the CssSelector subset; empty (and
    // logged) for one outside it.
    QList<HtmlNode> select(const QString &selector) const;
    // What select gives for each selector on the tree as it is, in one walk
    // when each is a plain list of names or one attribute.
    QList<QList<HtmlNode>> selectEach(const QList<QString> &selectors) const;
    // Whether the node is still in its document: neither taken out nor inside
    // something taken out.
    bool isInDocument() const;

    friend bool operator==(const HtmlNode &a, const HtmlNode &b) { return a.m_node == b.m_node; }

private:
    friend class HtmlDocument;
    friend class HtmlSanitizer;
    HtmlNode(std::shared_ptr<_xmlDoc> document, _xmlNode *node);

    std::shared_ptr<_xmlDoc> m_document;
    _xmlNode *m_node = nullptr;
};

} // namespace orvanta
