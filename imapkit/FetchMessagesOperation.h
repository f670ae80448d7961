#pragma once

#include "imapkit/IndexSet.h"
#include "imapkit/Message.h"
#include "imapkit/MessagesRequestKind.h"
#include "imapkit/Operation.h"
#include "imapkit/Result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct mailimap_msg_att;

namespace imapkit {

// Fetches messages of a folder by UID: their UIDs and what the request kind
// asks for. The messages come in the order the server sent them, one per
// UID; a UID the folder does not hold is simply missing from the list, and
// whatever the server sends of messages that were not asked for is ignored.
// UIDs outside 1..4294967295 are left out; a set with none left, or a request
// kind with bits the kit does not know, fails with CommandFailed before the
// fetch is sent.
class FetchMessagesOperation : public Operation {
public:
    using Completion = std::function<void(const Result<std::vector<Message>> &)>;
    // Messages received so far, and how many UIDs were asked for.
    using Progress = std::function<void(std::uint32_t current, std::uint32_t maximum)>;

    // Before start(); called through the session's executor.
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // Starts the operation; an operation starts once, later calls do nothing.
    void start(Completion completion);

    const std::string &folder() const { return m_folder; }
    MessagesRequestKind requestKind() const { return m_requestKind; }
    const IndexSet &uids() const { return m_uids; }

private:
    friend class Session;
    FetchMessagesOperation(
        std::shared_ptr<SessionCore> core, std::string folder, MessagesRequestKind requestKind, IndexSet uids);
    std::optional<Error> execute(Connection &connection) override;
    void complete(const std::optional<Error> &error) override;
    // Worker thread: libetpan's handler of each FETCH response.
    static void received(mailimap_msg_att *attributes, void *operation);
    void take(const mailimap_msg_att *attributes);

    const std::string m_folder;
    const MessagesRequestKind m_requestKind;
    const IndexSet m_uids;
    std::uint32_t m_expected = 0;
    std::uint32_t m_reported = 0;
    std::vector<Message> m_messages;
    std::unordered_map<std::uint32_t, std::size_t> m_indexOfUid;
    Progress m_progress;
    Completion m_completion;
};

} // namespace imapkit
