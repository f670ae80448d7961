#pragma once

#include "Base/Network/APIProtocol.h"
#include "Base/Runtime/Store.h"
#include "Drafts/AttachmentCommit.h"
#include "Drafts/AttachmentCommitAction.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStoreAction.h"
#include "Observables/Observable.h"
#include "Templates/MessageTemplate.h"

#include <QByteArray>
#include <QUrl>

#include <deque>
#include <memory>
#include <vector>

namespace orvanta {

class Cache;
class DraftStore;
class MessageStore;

// The library's one worker for the files of drafts and templates: it uploads
// what the user attaches, removes attachments on the service, and runs the
// queue of prepared commits that copy a forwarded message's or a template's
// attachments into a draft. Every open piece of work is an AttachmentCommit
// in the local store, so that a send can see its draft's files are still on
// their way (fetchUnresolvedCommits).
//
// | commit              | how it ends                                                        |
// |---------------------|--------------------------------------------------------------------|
// | user's file (add)   | Processing; upload, POST of the attachment: Complete               |
// | template copy       | Ready; POST {"template"...} to the draft: Complete                 |
// | forwarded file      | Ready; the message's file, downloaded when missing, then an upload |
// | final failure       | Error, attachmentError for a stored draft, the queue goes on       |
// | retryable failure   | Ready and a random wait below 1, 3, 7 ... 299 s; a user's file,    |
// |                     | whose bytes are gone, ends as a final failure at once              |
//
// Draft events go to the draft store's bus (attachmentProgress, attachmentAdded,
// attachmentRemoved, attachmentError and updated); template events to this
// store's own. Where a result changes a draft or template, the stored one is
// read fresh by id (else the copy taken at the call), changed, saved and
// announced.
//
// Threads: add and resolveAttachmentCommits store and cancel on the caller's
// thread; every later step and result, and the queue's state, live on the
// Sync queue.
class AttachmentCommitStore : public Store<AttachmentCommitAction>,
                              public std::enable_shared_from_this<AttachmentCommitStore> {
public:
    struct Dependencies {
        std::shared_ptr<APIProtocol> api;
        Cache *cache = nullptr;
        // The bus of draft events; may be null where no draft is uploaded to.
        DraftStore *drafts = nullptr;
        // Where forwarded messages and their files come from.
        MessageStore *messages = nullptr;

        // The process-wide collaborators (Composition).
        static Dependencies standard();
    };

    // Made on first use over Dependencies::standard(); never released.
    static AttachmentCommitStore &sharedInstance();

    // Owned by a shared_ptr: its streams hold it weakly.
    explicit AttachmentCommitStore(Dependencies dependencies);

    // Uploads the bytes to the draft. The commit is stored Processing before
    // this returns. An inline file (or an inline commit) is posted with the
    // commit's id; with the user's cloud preference on, a file neither inline
    // nor forwarded too, flagged cloud.
    void addAttachment(AttachmentCommit commit, const Draft &draft, const QByteArray &data, const QString &name,
        bool inline_ = false, bool forward = false);
    // The same with a local file read whole; an unreadable file does nothing
    // at all (logged).
    void addAttachment(AttachmentCommit commit, const Draft &draft, const QUrl &url, const QString &name,
        bool inline_ = false, bool forward = false);
    // Uploads to the template, always with the commit's id; progress and the
    // result on this store's stream.
    void addAttachment(AttachmentCommit commit, const MessageTemplate &messageTemplate, const QByteArray &data,
        const QString &name, bool inline_ = false, bool forward = false);
    void addAttachment(AttachmentCommit commit, const MessageTemplate &messageTemplate, const QUrl &url,
        const QString &name, bool inline_ = false, bool forward = false);

    // DELETE of the attachment on the service (a 404 counts as done); then
    // every attachment of that id leaves the draft, attachmentRemoved and
    // updated are published, the draft is stored and the stream yields it.
    // Any other failure changes nothing and is the stream's. Answers on the
    // Sync queue.
    Observable<Draft> removeAttachment(const Attachment &attachment, const Draft &fromDraft);
    // The same for a template; templateAttachmentRemoved on this stream.
    Observable<MessageTemplate> removeAttachment(const Attachment &attachment, const MessageTemplate &fromTemplate);

    // Cancels a forward's download under way, then (on the Sync queue)
    // restarts the queue with the draft's ready commits, newest first.
    void resolveAttachmentCommits(const Draft &draft);

    // Stores the commit, replacing the stored one of its id.
    void saveCommit(const AttachmentCommit &commit);
    // The draft's Ready commits, newest first.
    std::vector<AttachmentCommit> fetchReadyCommits(const QString &draftId) const;
    // The draft's Ready or Processing commits, newest first: what keeps a
    // send waiting.
    std::vector<AttachmentCommit> fetchUnresolvedCommits(const QString &draftId) const;

    // The worker loop (Sync queue).
    void run();
    void single();
    void tryResume();
    // A final failure (any but a retryable APIError, or a retryable one of a
    // user's file) ends the commit as Error and goes on; a retryable one of a
    // forward's puts it back Ready and waits.
    void handleError(const AttachmentCommit &commit, const Error &error);

    // The ceiling of the next random wait, in seconds (Sync queue only).
    double timeToRetry() const { return m_timeToRetry; }
    bool isRunning() const { return m_isRunning; }
    static constexpr double initialTimeToRetry = 1.0;

private:
    // Where an upload's bytes and result go.
    struct Upload;

    void resolveAttachmentCommit(const AttachmentCommit &commit);
    void resolveTemplateAttachment(const AttachmentCommit &commit);
    void resolveImapAttachment(const AttachmentCommit &commit);
    void resolveApiProviderAttachment(const AttachmentCommit &commit);
    void resolveForwardedAttachment(const AttachmentCommit &commit);

    // The commit stored as Processing, with the bytes it sends; the caller
    // names the draft or template it goes to.
    std::shared_ptr<Upload> processingUpload(
        AttachmentCommit commit, const QByteArray &data, const QString &name, bool inline_, bool forward);
    void startUpload(const std::shared_ptr<Upload> &upload);
    void postAttachment(const std::shared_ptr<Upload> &upload, const QString &cloudFile);
    void attachmentPosted(const std::shared_ptr<Upload> &upload, Attachment attachment);
    void uploadCompleted(const std::shared_ptr<Upload> &upload);
    void emitDraftEvent(const Draft &draft, bool updated, const std::optional<DraftStoreAction> &action);

    std::optional<Draft> storedDraft(const QString &id) const;
    std::weak_ptr<AttachmentCommitStore> weakSelf();

    const Dependencies m_dependencies;
    // Sync queue only.
    std::deque<AttachmentCommit> m_queue;
    bool m_isRunning = false;
    double m_timeToRetry = initialTimeToRetry;
};

} // namespace orvanta
