#pragma once

// libxml2 set-up shared by the library's HTML code; libxml2 types never
// appear in the library's public headers.

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

namespace orvanta::libxml_support {

// Received mail is hostile: never touch the network, never load outside
// entities or DTDs, keep going past errors, and read the bytes as the UTF-8
// we hand over whatever a <meta> element claims.
constexpr int HtmlParseOptions
    = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER | HTML_PARSE_IGNORE_ENC;

// Initialises libxml2 once per process; call before any other libxml2 use.
void ensureInitialised();

// Takes a node out of its tree without freeing it: handles to it or to what
// it holds stay valid until the document goes (freeDocument()). The node's
// document keeps the list of such nodes in its _private field.
void discardNode(xmlNodePtr node);
// The calling thread's one XPath context, made at its first query and kept
// for every document after (a new context registers every XPath function
// anew), set up for a query on document from node as a fresh context would
// be; null when out of memory. Valid until the thread's next call.
xmlXPathContextPtr xpathContext(xmlDocPtr document, xmlNodePtr node);
// Frees a document and every node discarded from it; the deleter of every
// document an HtmlDocument holds.
void freeDocument(xmlDocPtr document);

// While alive, libxml2 reports made on this thread go nowhere (mail HTML is
// full of errors nobody can act on); the handler in place before is restored.
class QuietErrors {
public:
    QuietErrors();
    ~QuietErrors();
    QuietErrors(const QuietErrors &) = delete;
    QuietErrors &operator=(const QuietErrors &) = delete;

private:
    xmlStructuredErrorFunc m_previousStructured;
    void *m_previousStructuredContext;
    xmlGenericErrorFunc m_previousGeneric;
    void *m_previousGenericContext;
};

} // namespace orvanta::libxml_support
