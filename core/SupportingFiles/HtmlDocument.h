#pragma once

#include "SupportingFiles/HtmlNode.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

// An HTML document parsed the way received mail needs: tolerant of broken
// markup, never touching the network or outside entities, the text read as
// given whatever a <meta> element claims. Parsing never fails: input with no
// markup at all still gives a document. HTML's void elements (embed,
// source, wbr...) hold nothing: what follows one is its sibling, as in a
// browser. Elements nested more than 255 deep
// end the parse there (libxml2's guard against runaway recursion); what came
// before stays. Used by one thread at a time; copies
// share the tree.
class HtmlDocument {
public:
    explicit HtmlDocument(const QString &html);
    // The document, or nothing when the parser yields none (a text too large
    // to parse), where the constructor gives an empty document instead.
    static std::optional<HtmlDocument> parse(const QString &html);

    // The <html> element, or a null node for an empty document.
    HtmlNode documentElement() const;
    // The <body> element, or a null node when there is none.
    HtmlNode body() const;
    // The <head> element, or a null node when there is none.
    HtmlNode head() const;

    // The parse ended before the end of the text (nesting past libxml2's
    // limit): what follows that point is missing from the document.
    bool stoppedEarly() const { return m_stoppedEarly; }

    QList<HtmlNode> xpath(const QString &expression) const;
    QList<HtmlNode> select(const QString &selector) const;
    QList<QList<HtmlNode>> selectEach(const QList<QString> &selectors) const;

    // The document serialised as HTML.
    QString toHtml() const;

private:
    friend class HtmlSanitizer;
    explicit HtmlDocument(_xmlDoc *document, bool stoppedEarly = false);
    HtmlNode documentNode() const;
    HtmlNode rootChild(const char *name) const;

    std::shared_ptr<_xmlDoc> m_document;
    bool m_stoppedEarly = false;
};

} // namespace orvanta
