#include "imapkit/Session.h"

#include "imapkit/LoginOperation.h"
#include "imapkit/SelectOperation.h"
#include "imapkit/SessionCore.h"

namespace imapkit {

Session::Session(SessionConfiguration configuration)
    : m_core(std::make_shared<SessionCore>(std::move(configuration)))
{
}

Session::~Session()
{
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
    return std::shared_ptr<SelectOperation>(new SelectOperation(m_core, std::move(folder)));
}

} // namespace imapkit
