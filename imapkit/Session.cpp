/*
 * Creates the operations of one account and hands each the same shared core, which holds the
 * configuration and is shut down with the session. The methods here do no network work themselves.
 */
#include "imapkit/Session.h"

#include "imapkit/BodyRenderingOperation.h"
#include "imapkit/FetchMessageAttachmentOperation.h"
#include "imapkit/FetchMessagesOperation.h"
#include "imapkit/LoginOperation.h"
#include "imapkit/SelectOperation.h"
#include "imapkit/internal/SessionCore.h"

namespace imapkit {

Session::Session(SessionConfiguration configuration)
    : m_core(std::make_shared<SessionCore>(std::move(configuration)))
{
}

Session::~Session()
{
    // Operations given out earlier were handed shared ownership of the core, so dropping m_core
    // alone need not end it; the explicit shutdown does not depend on who still holds one.
    m_core->shutdown();
}

const SessionConfiguration &Session::configuration() const
{
    return m_core->configuration();
}

std::shared_ptr<LoginOperation> Session::loginOperation()
{
    return std::shared_ptr<LoginOperation>(new LoginOperation(m_core));
}

std::shared_ptr<SelectOperation> Session::selectOperation(std::string folder)
{
    // The constructor is private and open to Session as a friend; std::make_shared could not reach
    // it, hence the plain new.
    return std::shared_ptr<SelectOperation>(new SelectOperation(m_core, std::move(folder)));
}

std::shared_ptr<FetchMessagesOperation> Session::fetchMessagesOperation(
    std::string folder, MessagesRequestKind requestKind, IndexSet uids)
{
    return std::shared_ptr<FetchMessagesOperation>(
        new FetchMessagesOperation(m_core, std::move(folder), requestKind, std::move(uids)));
}

std::shared_ptr<FetchMessageAttachmentOperation> Session::fetchMessageAttachmentOperation(
    std::string folder, std::uint32_t uid, std::string partID, Encoding encoding)
{
    return std::shared_ptr<FetchMessageAttachmentOperation>(
        new FetchMessageAttachmentOperation(m_core, std::move(folder), uid, std::move(partID), encoding));
}

std::shared_ptr<BodyRenderingOperation> Session::htmlBodyRenderingOperation(Message message, std::string folder)
{
    // Differs from the plain-text variant only in the BodyRendering value passed on.
    return std::shared_ptr<BodyRenderingOperation>(
        new BodyRenderingOperation(m_core, std::move(message), std::move(folder), BodyRendering::HTML));
}

std::shared_ptr<BodyRenderingOperation> Session::plainTextBodyRenderingOperation(Message message, std::string folder)
{
    return std::shared_ptr<BodyRenderingOperation>(
        new BodyRenderingOperation(m_core, std::move(message), std::move(folder), BodyRendering::PlainText));
}

} // namespace imapkit
