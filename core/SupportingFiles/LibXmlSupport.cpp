#include "SupportingFiles/LibXmlSupport.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <mutex>
#include <vector>

namespace orvanta::libxml_support {

namespace {

void dropError(void *, xmlErrorPtr) { }

void dropMessage(void *, const char *, ...) { }

// What a document of ours keeps in its _private field.
struct DocumentExtras {
    std::vector<xmlNodePtr> discarded;
};

// This thread's XPath context: a new one registers every XPath function
// anew, a good part of the queries on a small document. Nothing in it
// outlives a query but the functions and the object cache.
class ThreadXPathContext {
public:
    ThreadXPathContext() = default;
    ThreadXPathContext(const ThreadXPathContext &) = delete;
    ThreadXPathContext &operator=(const ThreadXPathContext &) = delete;
    ~ThreadXPathContext()
    {
        if (m_context)
            xmlXPathFreeContext(m_context);
    }

    xmlXPathContextPtr get()
    {
        if (!m_context)
            m_context = xmlXPathNewContext(nullptr);
        return m_context;
    }

private:
    xmlXPathContextPtr m_context = nullptr;
};

DocumentExtras &extrasOf(xmlDocPtr document)
{
    auto *&extras = reinterpret_cast<DocumentExtras *&>(document->_private);
    if (!extras)
        extras = new DocumentExtras;
    return *extras;
}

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
    extrasOf(node->doc).discarded.push_back(node);
}

xmlXPathContextPtr xpathContext(xmlDocPtr document, xmlNodePtr node)
{
    thread_local ThreadXPathContext threadContext;
    xmlXPathContextPtr context = threadContext.get();
    if (!context)
        return nullptr;
    // What an evaluation may leave changed, back to a fresh context's values.
    context->doc = document;
    context->node = node;
    context->contextSize = -1;
    context->proximityPosition = -1;
    context->depth = 0;
    context->opCount = 0;
    context->here = nullptr;
    context->origin = nullptr;
    context->namespaces = nullptr;
    context->nsNr = 0;
    xmlFree(context->tmpNsList);
    context->tmpNsList = nullptr;
    context->tmpNsNr = 0;
    xmlResetError(&context->lastError);
    return context;
}

void freeDocument(xmlDocPtr document)
{
    if (!document)
        return;
    if (auto *extras = static_cast<DocumentExtras *>(document->_private)) {
        for (xmlNodePtr node : extras->discarded)
            xmlFreeNode(node);
        delete extras;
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
