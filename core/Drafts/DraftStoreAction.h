#pragma once

#include "Drafts/Draft.h"
#include "Drafts/DraftSaveStatus.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/Message.h"
#include "Observables/Error.h"

#include <memory>
#include <optional>

namespace orvanta {

// The draft store's own events, carried as APIStoreAction::completed and
// published synchronously on the thread that emits them:
//
// | case                     | payload                  | when                                                   |
// |--------------------------|--------------------------|--------------------------------------------------------|
// | sending                  | draft                    | a send begins, before any check                        |
// | sent                     | draft, message, archived | the service accepted a send-now (the reply's draft)    |
// | scheduled                | draft                    | the service accepted a send-later (the reply's draft)  |
// | unscheduled              | draft                    | the service took back a send-later (its copy)          |
// | sendingError             | draft, error             | a step of a send failed; the error's cause the APIError|
// | attachmentAdded          | draft, attachment        | the service accepted an uploaded attachment            |
// | attachmentRemoved        | draft, attachment        | an attachment left a draft                             |
// | attachmentProgress       | fraction                 | upload progress, 0 to 1                                |
// | attachmentError          | attachment, error        | an attachment commit failed for good                   |
// | templateAttachmentsAdded | draft                    | declared for subscribers; the library emits none       |
// | undoSend                 | draft, message           | the service cancelled a send (the thread store)        |
// | saveStatus               | draft, status            | saved locally (saved), confirmed (saved) or refused (error)
// by the service | | stillAttaching           | none                     | a send found uploads of the draft unfinished
// | | undoSendFailed           | message, error           | the service refused or failed to cancel a send         |
//
// save() emits saveStatus on the caller's thread; the resolve worker on the
// Sync queue.
class DraftStoreAction {
public:
    enum class Case {
        sending,
        sent,
        scheduled,
        unscheduled,
        sendingError,
        attachmentAdded,
        attachmentRemoved,
        attachmentProgress,
        attachmentError,
        templateAttachmentsAdded,
        undoSend,
        saveStatus,
        stillAttaching,
        undoSendFailed,
    };

    static DraftStoreAction sending(Draft draft);
    static DraftStoreAction sent(Draft draft, Message message, bool archived);
    static DraftStoreAction scheduled(Draft draft);
    static DraftStoreAction unscheduled(Draft draft);
    static DraftStoreAction sendingError(Draft draft, Error error);
    static DraftStoreAction attachmentAdded(Draft draft, std::shared_ptr<Attachment> attachment);
    static DraftStoreAction attachmentRemoved(Draft draft, std::shared_ptr<Attachment> attachment);
    static DraftStoreAction attachmentProgress(double fraction);
    static DraftStoreAction attachmentError(std::shared_ptr<Attachment> attachment, Error error);
    static DraftStoreAction templateAttachmentsAdded(Draft draft);
    static DraftStoreAction undoSend(Draft draft, Message message);
    static DraftStoreAction saveStatus(Draft draft, DraftSaveStatus status);
    static DraftStoreAction stillAttaching();
    static DraftStoreAction undoSendFailed(Message message, Error error);

    Case kind() const { return m_case; }
    // Present for every case that names a draft.
    const std::optional<Draft> &draft() const { return m_draft; }
    // Present for sent, undoSend and undoSendFailed.
    const std::optional<Message> &message() const { return m_message; }
    // Whether a sent draft's thread is archived as it goes.
    bool archived() const { return m_archived; }
    // The failure of sendingError, attachmentError and undoSendFailed.
    const std::optional<Error> &error() const { return m_error; }
    // The attachment of the attachment cases; null otherwise.
    const std::shared_ptr<Attachment> &attachment() const { return m_attachment; }
    // The upload progress of attachmentProgress; 0 otherwise.
    double fraction() const { return m_fraction; }
    // The status of saveStatus.
    const std::optional<DraftSaveStatus> &status() const { return m_status; }

private:
    explicit DraftStoreAction(Case kind)
        : m_case(kind)
    {
    }
    static DraftStoreAction withDraft(Case kind, Draft draft);

    Case m_case;
    std::optional<Draft> m_draft;
    std::optional<Message> m_message;
    bool m_archived = false;
    std::optional<Error> m_error;
    std::shared_ptr<Attachment> m_attachment;
    double m_fraction = 0;
    std::optional<DraftSaveStatus> m_status;
};

} // namespace orvanta
