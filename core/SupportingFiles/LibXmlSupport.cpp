#include "SupportingFiles/LibXmlSupport.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <mutex>
#include <vector>

namespace orvanta::libxml_support {

namespace {

void dropError(void *, xmlErrorPtr) { }

void dropMessage(void *, const char *, ...) { }

} // namespace

void ensureInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

void discardNode(xmlNodePtr node)
{
    if (!node || !node->doc)
        return;
    xmlUnlinkNode(node);
    auto *&discarded = reinterpret_cast<std::vector<xmlNodePtr> *&>(node->doc->_private);
    if (!discarded)
        discarded = new std::vector<xmlNodePtr>;
    discarded->push_back(node);
}

void freeDocument(xmlDocPtr document)
{
    if (!document)
        return;
    if (auto *discarded = static_cast<std::vector<xmlNodePtr> *>(document->_private)) {
        for (xmlNodePtr node : *discarded)
            xmlFreeNode(node);
        delete discarded;
        document->_private = nullptr;
    }
    xmlFreeDoc(document);
}

// Some reports (the XPath evaluator's among them) bypass the structured
// handler and go to the generic one, which writes to stderr by default.
QuietErrors::QuietErrors()
    : m_previousStructured(xmlStructuredError)
    , m_previousStructuredContext(xmlStructuredErrorContext)
    , m_previousGeneric(xmlGenericError)
    , m_previousGenericContext(xmlGenericErrorContext)
{
    xmlSetStructuredErrorFunc(nullptr, dropError);
    xmlSetGenericErrorFunc(nullptr, dropMessage);
}

QuietErrors::~QuietErrors()
{
    xmlSetStructuredErrorFunc(m_previousStructuredContext, m_previousStructured);
    xmlSetGenericErrorFunc(m_previousGenericContext, m_previousGeneric);
}

} // namespace orvanta::libxml_support
