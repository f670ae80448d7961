#pragma once

// libxml2 set-up shared by the library's HTML code; libxml2 types never
// appear in the library's public headers.

#include <libxml/HTMLparser.h>

namespace orvanta::libxml_support {

// Received mail is hostile: never touch the network, never load outside
// entities or DTDs, keep going past errors, and read the bytes as the UTF-8
// we hand over whatever a <meta> element claims.
constexpr int HtmlParseOptions
    = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER | HTML_PARSE_IGNORE_ENC;

// Initialises libxml2 once per process; call before any other libxml2 use.
void ensureInitialised();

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
