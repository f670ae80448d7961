#include "SupportingFiles/LibXmlSupport.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <mutex>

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
