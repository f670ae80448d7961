#include "imapkit/Operation.h"

#include "imapkit/internal/Connection.h"
#include "imapkit/internal/SessionCore.h"

namespace imapkit {

namespace {

Error cancelledError()
{
    return Error { ErrorCode::Cancelled, "The operation was cancelled." };
}

} // namespace

Operation::Operation(std::shared_ptr<SessionCore> core)
    : m_core(std::move(core))
{
}

Operation::~Operation() = default;

void Operation::enqueue()
{
    if (m_cancelled) {
        finish(cancelledError());
        return;
    }
    m_core->submit(shared_from_this());
}

void Operation::reportProgress(std::function<void()> report)
{
    m_reportedProgress = true;
    m_core->post([self = shared_from_this(), report = std::move(report)] {
        if (!self->m_completed && !self->isCancelled())
            report();
    });
}

void Operation::cancel()
{
    if (m_finished || m_cancelled.exchange(true))
        return;
    m_core->cancel(this);
}

std::optional<Error> Operation::perform(Connection &connection)
{
    if (m_cancelled)
        return cancelledError();
    const bool reused = connection.isOpen();
    if (Result<void> opened = connection.open(); !opened.ok())
        return opened.error();
    std::optional<Error> error = execute(connection);
    if (reused && error && error->code == ErrorCode::ConnectionLost && !m_cancelled && !m_reportedProgress) {
        // Most likely closed by the server while idle; the failure closed it
        // on our side too. A passed deadline (TimedOut) is a slow server,
        // not an idle close, and is not tried again.
        connection.close();
        if (Result<void> opened = connection.open(); !opened.ok())
            error = opened.error();
        else
            error = execute(connection);
    }
    if (m_cancelled) {
        // The reply may be half read: the connection can't be trusted any more.
        connection.close();
        return cancelledError();
    }
    return error;
}

bool Operation::sharesCommandWith(const Operation &) const
{
    return false;
}

std::size_t Operation::commandSize(const std::vector<std::shared_ptr<Operation>> &candidates) const
{
    return candidates.size();
}

std::optional<Error> Operation::executeTogether(Connection &connection, const std::vector<std::shared_ptr<Operation>> &)
{
    return execute(connection);
}

std::optional<Error> Operation::performTogether(
    Connection &connection, const std::vector<std::shared_ptr<Operation>> &group)
{
    for (const auto &operation : group) {
        if (operation->m_cancelled)
            return cancelledError();
    }
    if (Result<void> opened = connection.open(); !opened.ok())
        return opened.error();
    std::optional<Error> error = group.front()->executeTogether(connection, group);
    // Only the first one's cancel interrupts the connection, and its reply
    // may then be half read.
    if (group.front()->m_cancelled)
        connection.close();
    return error;
}

void Operation::finish(std::optional<Error> error)
{
    if (m_finished.exchange(true))
        return;
    m_core->post([self = shared_from_this(), error = std::move(error)] {
        self->m_completed = true;
        self->complete(self->isCancelled() ? std::optional<Error>(cancelledError()) : error);
    });
}

} // namespace imapkit
