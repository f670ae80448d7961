#include "imapkit/LoginOperation.h"

namespace imapkit {

void LoginOperation::start(Completion completion)
{
    if (!claimStart())
        return;
    m_completion = std::move(completion);
    enqueue();
}

std::optional<Error> LoginOperation::execute(Connection &)
{
    return std::nullopt; // the connection is open and logged in by now
}

void LoginOperation::complete(const std::optional<Error> &error)
{
    Completion completion = std::move(m_completion);
    if (completion)
        completion(error ? Result<void>(*error) : Result<void>());
}

} // namespace imapkit
