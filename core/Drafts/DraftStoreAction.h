#pragma once

#include "Drafts/Draft.h"
#include "Mail/Records/Message.h"
#include "Observables/Error.h"

#include <optional>

namespace orvanta {

// The draft store's own events, carried as APIStoreAction::completed:
//
// | case           | payload                  | when                                             |
// |----------------|--------------------------|--------------------------------------------------|
// | sent           | draft, message, archived | the service accepted a send-now                  |
// | sendingError   | draft, error             | a step of a send failed                          |
// | undoSend       | draft, message           | the service cancelled a send (the thread store)  |
// | undoSendFailed | message, error           | the service refused or failed to cancel a send   |
//
// Published synchronously on the thread that emits.
class DraftStoreAction {
public:
    enum class Case { sent, sendingError, undoSend, undoSendFailed };

    static DraftStoreAction sent(Draft draft, Message message, bool archived);
    static DraftStoreAction sendingError(Draft draft, Error error);
    static DraftStoreAction undoSend(Draft draft, Message message);
    static DraftStoreAction undoSendFailed(Message message, Error error);

    Case kind() const { return m_case; }
    // Absent for undoSendFailed.
    const std::optional<Draft> &draft() const { return m_draft; }
    // Absent for sendingError.
    const std::optional<Message> &message() const { return m_message; }
    // Whether a sent draft's thread is archived as it goes.
    bool archived() const { return m_archived; }
    // The failure of sendingError and undoSendFailed.
    const std::optional<Error> &error() const { return m_error; }

private:
    explicit DraftStoreAction(Case kind)
        : m_case(kind)
    {
    }

    Case m_case;
    std::optional<Draft> m_draft;
    std::optional<Message> m_message;
    bool m_archived = false;
    std::optional<Error> m_error;
};

} // namespace orvanta
