#include "Drafts/DraftStoreAction.h"

namespace orvanta {

DraftStoreAction DraftStoreAction::sent(Draft draft, Message message, bool archived)
{
    DraftStoreAction action(Case::sent);
    action.m_draft = std::move(draft);
    action.m_message = std::move(message);
    action.m_archived = archived;
    return action;
}

DraftStoreAction DraftStoreAction::sendingError(Draft draft, Error error)
{
    DraftStoreAction action(Case::sendingError);
    action.m_draft = std::move(draft);
    action.m_error = std::move(error);
    return action;
}

DraftStoreAction DraftStoreAction::undoSend(Draft draft, Message message)
{
    DraftStoreAction action(Case::undoSend);
    action.m_draft = std::move(draft);
    action.m_message = std::move(message);
    return action;
}

DraftStoreAction DraftStoreAction::undoSendFailed(Message message, Error error)
{
    DraftStoreAction action(Case::undoSendFailed);
    action.m_message = std::move(message);
    action.m_error = std::move(error);
    return action;
}

} // namespace orvanta
