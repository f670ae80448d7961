#pragma once

#include "imapkit/BodyRenderer.h"
#include "imapkit/Message.h"
#include "imapkit/Operation.h"
#include "imapkit/Result.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace imapkit {

// Renders the body of a fetched message (one with its structure) as HTML or
// plain text: fetches every part the rendering shows in one UID FETCH of
// BODY.PEEK sections, so the message stays unread, and renders them with
// BodyRenderer on the worker thread. Fails, rather than render a body cut
// short, when the message is gone, a part did not come, or the reply passes
// the session's response limits; a message without its structure, or with
// UID 0, fails with CommandFailed before anything is sent. A message that
// shows no part renders without asking the server.
class BodyRenderingOperation : public Operation {
public:
    using Completion = std::function<void(const Result<std::string> &)>;

    // Starts the operation; an operation starts once, later calls do nothing.
    void start(Completion completion);

    const Message &message() const { return m_message; }
    const std::string &folder() const { return m_folder; }
    BodyRendering rendering() const { return m_rendering; }

private:
    friend class Session;
    BodyRenderingOperation(
        std::shared_ptr<SessionCore> core, Message message, std::string folder, BodyRendering rendering);
    std::optional<Error> execute(Connection &connection) override;
    void complete(const std::optional<Error> &error) override;

    const Message m_message;
    const std::string m_folder;
    const BodyRendering m_rendering;
    std::string m_text;
    Completion m_completion;
};

} // namespace imapkit
