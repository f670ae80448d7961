#pragma once

#include "Mail/Records/Message.h"

#include <utility>

namespace orvanta {

// The message store's own event, carried as LazyStoreAction::completed: a
// message of a thread changed (the reading pane shows its unsubscribe
// control when the message has a link).
class MessageStoreAction {
public:
    enum class Case { messageUpdated };

    static MessageStoreAction messageUpdated(Message message)
    {
        return MessageStoreAction(Case::messageUpdated, std::move(message));
    }

    Case kind() const { return m_case; }
    const Message &message() const { return m_message; }

private:
    MessageStoreAction(Case kind, Message message)
        : m_case(kind)
        , m_message(std::move(message))
    {
    }

    Case m_case;
    Message m_message;
};

} // namespace orvanta
