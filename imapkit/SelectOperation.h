#pragma once

#include "imapkit/FolderInfo.h"
#include "imapkit/Operation.h"
#include "imapkit/Result.h"

#include <functional>
#include <string>

namespace imapkit {

// Selects a folder and reports its message count and UIDs.
class SelectOperation : public Operation {
public:
    using Completion = std::function<void(const Result<FolderInfo> &)>;
    // Starts the operation; an operation starts once, later calls do nothing.
    void start(Completion completion);

    const std::string &folder() const { return m_folder; }

private:
    friend class Session;
    SelectOperation(std::shared_ptr<SessionCore> core, std::string folder);
    std::optional<Error> execute(Connection &connection) override;
    void complete(const std::optional<Error> &error) override;

    const std::string m_folder;
    FolderInfo m_info;
    Completion m_completion;
};

} // namespace imapkit
