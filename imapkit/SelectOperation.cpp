/*
 * Runs a folder selection as a queued operation: start() stores the callback and enqueues,
 * execute() selects on a connection and keeps the result, and complete() reports that result or
 * the error.
 */
#include "imapkit/SelectOperation.h"

#include "imapkit/internal/Connection.h"

namespace imapkit {

SelectOperation::SelectOperation(std::shared_ptr<SessionCore> core, std::string folder)
    : Operation(std::move(core))
    , m_folder(std::move(folder))
{
}

void SelectOperation::start(Completion completion)
{
    if (!claimStart())
        return;
    // Stored before enqueue(), since the operation may run as soon as it is queued.
    m_completion = std::move(completion);
    enqueue();
}

std::optional<Error> SelectOperation::execute(Connection &connection)
{
    Result<FolderInfo> selected = connection.select(m_folder);
    if (!selected.ok())
        return selected.error();
    m_info = selected.value();
    return std::nullopt;
}

void SelectOperation::complete(const std::optional<Error> &error)
{
    Completion completion = std::move(m_completion);
    if (completion)
        completion(error ? Result<FolderInfo>(*error) : Result<FolderInfo>(m_info));
}

} // namespace imapkit
