#pragma once

#include "imapkit/Operation.h"
#include "imapkit/Result.h"

#include <functional>

namespace imapkit {

// Connects, secures and logs in one connection of the session (or finds one
// open already): succeeds when the account's settings work.
class LoginOperation : public Operation {
public:
    using Completion = std::function<void(const Result<void> &)>;
    // Starts the operation; an operation starts once, later calls do nothing.
    void start(Completion completion);

private:
    friend class Session;
    using Operation::Operation;
    std::optional<Error> execute(Connection &connection) override;
    void complete(const std::optional<Error> &error) override;

    Completion m_completion;
};

} // namespace imapkit
