/*
 * Builds the events that the draft store publishes, each factory starting from one case and
 * filling in only the payload that belongs to it. Factories that carry a draft go through
 * withDraft; the others construct the action directly, so draft() stays empty and a subscriber has
 * to test it before use. Payloads are taken by value and moved in, which leaves an event with its
 * own draft, message and error, while an attachment stays shared with whoever else holds the
 * pointer.
 */
#include "Drafts/DraftStoreAction.h"

namespace orvanta {

DraftStoreAction DraftStoreAction::withDraft(Case kind, Draft draft)
{
    DraftStoreAction action(kind);
    action.m_draft = std::move(draft);
    return action;
}

DraftStoreAction DraftStoreAction::sending(Draft draft)
{
    return withDraft(Case::sending, std::move(draft));
}

DraftStoreAction DraftStoreAction::sent(Draft draft, Message message, bool archived)
{
    DraftStoreAction action = withDraft(Case::sent, std::move(draft));
    action.m_message = std::move(message);
    // Stored as the caller gives it. The other cases leave the flag at false, so it means
    // something only after kind() has been checked.
    action.m_archived = archived;
    return action;
}

DraftStoreAction DraftStoreAction::scheduled(Draft draft)
{
    return withDraft(Case::scheduled, std::move(draft));
}

DraftStoreAction DraftStoreAction::unscheduled(Draft draft)
{
    return withDraft(Case::unscheduled, std::move(draft));
}

DraftStoreAction DraftStoreAction::sendingError(Draft draft, Error error)
{
    DraftStoreAction action = withDraft(Case::sendingError, std::move(draft));
    action.m_error = std::move(error);
    return action;
}

DraftStoreAction DraftStoreAction::attachmentAdded(Draft draft, std::shared_ptr<Attachment> attachment)
{
    DraftStoreAction action = withDraft(Case::attachmentAdded, std::move(draft));
    action.m_attachment = std::move(attachment);
    return action;
}

DraftStoreAction DraftStoreAction::attachmentRemoved(Draft draft, std::shared_ptr<Attachment> attachment)
{
    DraftStoreAction action = withDraft(Case::attachmentRemoved, std::move(draft));
    action.m_attachment = std::move(attachment);
    return action;
}

DraftStoreAction DraftStoreAction::attachmentProgress(double fraction)
{
    DraftStoreAction action(Case::attachmentProgress);
    action.m_fraction = fraction;
    return action;
}

DraftStoreAction DraftStoreAction::attachmentError(std::shared_ptr<Attachment> attachment, Error error)
{
    // No draft comes with this case: a subscriber that drops events without one, as ThreadStore's
    // does, never gets to the error.
    DraftStoreAction action(Case::attachmentError);
    action.m_attachment = std::move(attachment);
    action.m_error = std::move(error);
    return action;
}

DraftStoreAction DraftStoreAction::templateAttachmentsAdded(Draft draft)
{
    return withDraft(Case::templateAttachmentsAdded, std::move(draft));
}

DraftStoreAction DraftStoreAction::undoSend(Draft draft, Message message)
{
    DraftStoreAction action = withDraft(Case::undoSend, std::move(draft));
    action.m_message = std::move(message);
    return action;
}

DraftStoreAction DraftStoreAction::saveStatus(Draft draft, DraftSaveStatus status)
{
    DraftStoreAction action = withDraft(Case::saveStatus, std::move(draft));
    action.m_status = status;
    return action;
}

DraftStoreAction DraftStoreAction::stillAttaching()
{
    return DraftStoreAction(Case::stillAttaching);
}

DraftStoreAction DraftStoreAction::undoSendFailed(Message message, Error error)
{
    // The message alone tells which send this concerns, since the event holds no draft.
    DraftStoreAction action(Case::undoSendFailed);
    action.m_message = std::move(message);
    action.m_error = std::move(error);
    return action;
}

} // namespace orvanta
