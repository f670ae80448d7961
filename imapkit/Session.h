#pragma once

#include "imapkit/Encoding.h"
#include "imapkit/IndexSet.h"
#include "imapkit/Message.h"
#include "imapkit/MessagesRequestKind.h"
#include "imapkit/SessionConfiguration.h"

#include <cstdint>
#include <memory>
#include <string>

namespace imapkit {

class BodyRenderingOperation;
class FetchMessageAttachmentOperation;
class FetchMessagesOperation;
class LoginOperation;
class SelectOperation;
class SessionCore;

// The IMAP account of one user on one server. It makes operations; they run
// on the session's own worker threads, over at most maximumConnections
// connections opened on demand and kept for later operations, and call back
// through the configuration's executor.
//
// Thread safety: all members may be called from any thread. Destroying the
// session cancels what is queued or running (their completions still run,
// with a Cancelled error) and waits for its threads.
class Session {
public:
    explicit Session(SessionConfiguration configuration);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    const SessionConfiguration &configuration() const;

    // Connects and logs in on a connection of the session.
    std::shared_ptr<LoginOperation> loginOperation();
    // Selects a folder (named in IMAP's modified UTF-7) and reports it.
    std::shared_ptr<SelectOperation> selectOperation(std::string folder);
    // Fetches the messages of a folder with the given UIDs: what requestKind
    // asks for of each.
    std::shared_ptr<FetchMessagesOperation> fetchMessagesOperation(
        std::string folder, MessagesRequestKind requestKind, IndexSet uids);
    // Fetches one part of a message and undoes its transfer encoding.
    std::shared_ptr<FetchMessageAttachmentOperation> fetchMessageAttachmentOperation(
        std::string folder, std::uint32_t uid, std::string partID, Encoding encoding);
    // Renders the body of a message fetched with its structure, as HTML (what
    // a reader shows) or as plain text (a preview); see BodyRenderer.
    std::shared_ptr<BodyRenderingOperation> htmlBodyRenderingOperation(Message message, std::string folder);
    std::shared_ptr<BodyRenderingOperation> plainTextBodyRenderingOperation(Message message, std::string folder);

private:
    std::shared_ptr<SessionCore> m_core;
};

} // namespace imapkit
