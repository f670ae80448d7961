#pragma once

#include "Base/Dispatch/Queue.h"
#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/APIProtocol.h"
#include "Base/Store/Cache.h"
#include "Base/Sync/APIStore.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStatus.h"
#include "Drafts/DraftStoreAction.h"
#include "Mail/Records/Thread.h"
#include "Observables/Disposable.h"
#include "Observables/Observable.h"
#include "Templates/MessageTemplate.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvanta {

class AttachmentCommitStore;
class HtmlDocument;
class NetworkStore;

// The one entry for what happens to a draft after the user has typed it, and
// the bus that tells everybody about it (DraftStoreAction, as completed).
//
// save() stores a draft locally at once, on the caller's thread, and marks it
// needsResolve; the resolve worker then makes the service's copy agree, one
// draft at a time, the one saved longest ago first:
//
// | stored draft | request                         | outcome                                              |
// |--------------|---------------------------------|------------------------------------------------------|
// | isNew        | POST v1/drafts                  | the service's copy stored resolved; saved            |
// | known        | GET v1/drafts/<id>, and a PATCH | PATCH only when the service's copy is older; the    |
// |              | of the local one when needed    | local (or patched) copy stored resolved; saved       |
// | refused      | 400 (badRequest, clientError)   | stored resolved as it is; error                      |
// | gone         | 404                             | the stored draft deleted, silently                   |
// | failing      | any other failure: 5xx, 401,    | kept marked; the worker backs off                    |
// |              | 403, no answer, not JSON...     |                                                      |
//
// An outcome is stored only while the draft is stored as the pass took it: a
// save made while the request was out stays marked and goes next (a draft the
// service created meanwhile is then sent as a change). While a draft awaits
// resolution, the engine's copies (replies, syncs) never replace it.
//
// The service keeps a draft's files itself (they come and go through their
// own requests), so the worker's PATCH carries none. A file the service took
// (addPostedAttachment) stays in the stored draft through every later write
// that lacks it (a save of the composer's older copy, a pass's answer, a
// sync's copy fetched before the file went up) until a copy of the engine
// shows it or it is removed; it is never held twice.
//
// Passes start no sooner than 0.1 s apart and back to back when a request took
// longer; after a failure the worker stops and runs again after a random
// whole number of seconds below a bound that doubles with each failure from
// 1 (below 2 after the first) up to 300, and is 1 again after the first
// success. run() comes
// 1 s after the store is made, whenever the network becomes reachable, after
// each save made while it is reachable and after each back-off.
//
// endSession() ends the worker's part in a signed-in session: the request of
// the pass under way is dropped unanswered (a draft whose copy was being
// fetched is never pushed after it), and so are the next pass and the
// back-off's wait; the posted files kept (above) are forgotten; the worker
// is idle until run() comes again.
//
// Threads: save(), the queries and their events run on the caller's thread;
// passes, their events and the worker's state (isRunning, timeToRetry) on the
// Sync queue. save()'s compare-and-write and the engine's writes of drafts
// take one lock of the store.
class DraftStore : public APIStore<Draft, DraftStoreAction> {
public:
    struct Dependencies {
        // A service client kept by the store; requests go through sync.
        std::shared_ptr<APIProtocol> api;
        std::shared_ptr<APISync<Draft>> sync;
        Cache *cache = nullptr;
        // Whether the service can be reached, and its changes. Without one
        // (a store for its bus and queries alone) the worker starts only
        // when run() is called.
        NetworkStore *networkStore = nullptr;
        // The template store's, which sits above the drafts: a stored
        // template by id, and the attachments a template's body has lost
        // (taken off it). Used by sending and template insertion; may be
        // empty where neither runs.
        std::function<std::optional<MessageTemplate>(const QString &id)> storedTemplate;
        std::function<QList<Attachment>(MessageTemplate &, const HtmlDocument &)> resolveDeletedTemplateAttachments;
        // The upload queue, asked for the draft's open commits before a send
        // and told of the files that leave a draft; may be empty where
        // nothing is sent, forwarded or templated.
        std::function<AttachmentCommitStore *()> attachments;
        // A stored thread by id, for archiving a thread as its reply goes
        // out; may be empty (nothing is archived).
        std::function<std::optional<Thread>(const QString &id)> storedThread;

        // The process-wide collaborators (Composition).
        static Dependencies standard();
    };

    // A store subscribed to the engine and the network store, its worker due
    // in one second.
    static std::shared_ptr<DraftStore> make(Dependencies dependencies);

    // The process-wide store over Dependencies::standard(), made on first use
    // and never destroyed.
    static DraftStore &sharedInstance();

    // Saves the draft locally and starts the worker when the network is
    // reachable. The body's clean-ups run first (close bars of cards, a lost
    // invitation, inline images). Unless sending, saveStatus(saved) is
    // published and the draft is marked needsResolve with updatedDate and
    // resolveDate now (updatedDate just after the stored copy's when that is
    // later, as a copy stamped by a service clock ahead of ours is). When
    // sending, a stored copy changed later than the draft wins (nothing
    // stored or published). Otherwise created or updated is published before
    // save returns. A draft the service already has (its stored copy is not
    // new) stops being new. Changes draft, the caller's instance.
    void save(Draft &draft, bool sending = false);
    // save() of a copy.
    void save(const Draft &draft) override;

    // The stored drafts of the thread with one of the statuses: one of them
    // (absent when none), or all of them. Read at the call; the stream yields
    // that to every subscriber. No status matches nothing.
    Observable<std::optional<Draft>> fetch(const QString &threadId, const QList<DraftStatus> &statuses) const;
    Observable<std::vector<Draft>> fetchDrafts(const QString &threadId, const QList<DraftStatus> &statuses) const;
    // The stored drafts of those statuses: by scheduled date, earliest first,
    // for the scheduled ones alone; else most recently changed first. Read at
    // the call.
    Observable<std::vector<Draft>> fetch(const QList<DraftStatus> &statuses) const;
    using APIStore::fetch;
    // How many stored drafts have one of the statuses, counted in the store.
    qint64 count(const QList<DraftStatus> &statuses) const;
    using APIStore::count;
    // Carries message's files into its forward: one saved attachment commit
    // each, for the upload queue to copy into the draft. An image the body
    // shows (an img whose src is "cid:" + its content id, or that content id)
    // becomes inline: its img elements get the id "ov-inline-id-" + commit
    // id, the class "ov-inline" and the commit id as src, and the body is
    // rewritten from the document's body element. Images are carried only
    // when the body parses. The draft is not saved.
    void addAttachmentsForForward(Draft &draft, const Message &message);

    // Sends the draft now, or at later. On the caller's thread: sending, the
    // draft's status and date set (Scheduled with later, else Draft), an
    // unschedule of it still in flight cancelled. Then, on the user-initiated
    // pool, over a copy taken here: open commits of the draft (stillAttaching
    // and nothing more), offline (sendingError), the body's clean-ups and the
    // files whose marker left the body removed, the service save, POST
    // v2/drafts/<id>/send ({"delay": 0} when immediate). A reply that is no
    // JSON object gives sendingError(serverError); else the reply's draft is
    // stored, and sent (archived when toggleSendArchive differs from the
    // user's sendAndArchive, which then archives the thread) or scheduled
    // follows, with the usage event "Message Sent". A service failure gives
    // sendingError with the copy; any other failure sendingError(clientError).
    // A send of a draft whose send is under way publishes sending and starts
    // nothing: the running one answers both.
    void send(Draft &draft, std::optional<QDateTime> later = std::nullopt, bool toggleSendArchive = false,
        bool immediate = false);
    // Takes a Scheduled draft with a date back to Draft without one, stores
    // it through save() (so that the resolve worker delivers it when the
    // request below fails) and saves it to the service; unscheduled(copy)
    // follows the service's copy. Anything else: nothing happens.
    void undoSendLater(Draft &draft);
    // Drops from the draft, and from the service, each cloud attachment whose
    // card and each inline one whose image the document no longer holds;
    // yields the draft once every removal is done, or the first failure.
    Observable<Draft> resolveDeletedAttachments(Draft &draft, HtmlDocument &document);
    // Puts the template into the draft: its subject when the draft has none,
    // its body and the sender's signature as the new body, its mark, and its
    // file attachments as saved commits (those its body lost left out and
    // removed from it), the attachments of an earlier template taken off.
    // Changes the template's attachments too. The draft is not saved.
    void injectTemplate(Draft &draft, MessageTemplate &messageTemplate);

    // Deletes the draft at the service (DELETE v1/drafts/<id>; one the
    // service does not have counts as deleted), then removes the stored one
    // and publishes deleted(draft). Any other failure is logged and keeps it.
    void delete_(const Draft &draft) override;

    // The attachment queue's writes: a file the service took appended to the
    // stored draft (else to fallback) unless it holds one of that id, which
    // is stored and returned; and a file that leaves the draft, which is
    // kept no longer and leaves the stored draft (else fallback), which is
    // stored and returned. Under the store's lock.
    Draft addPostedAttachment(const Draft &fallback, const std::shared_ptr<Attachment> &attachment);
    Draft removeStoredAttachment(const Draft &fallback, const QString &attachmentId);
    // Stops keeping the file: its removal is under way.
    void forgetPostedAttachment(const QString &draftId, const QString &attachmentId);

    // Starts a pass on the Sync queue unless one is under way; returns at once.
    void run();
    // The session ends (see above). Blocks until done; not on the Sync queue's
    // own handlers.
    void endSession();
    // A pass is under way; read from any thread.
    bool isRunning() const { return m_isRunning.load(std::memory_order_acquire); }
    Queue syncQueue() const { return Queue::Sync; }

    const Dependencies &dependencies() const { return m_dependencies; }

    static constexpr double passSpacing = 0.1; // seconds from a pass's start to the next
    static constexpr double firstRun = 1.0; // seconds after the store is made
    static constexpr double initialTimeToRetry = 1.0;

    explicit DraftStore(Dependencies dependencies);

protected:
    // The engine's writes: a draft that awaits resolution is left as it is.
    void handleSave(const Draft &model) override;
    void handleSaveBatchNew(const QList<Draft> &models, bool skipDelete) override;
    void handleCompletedFull(const std::optional<QString> &team, const QSet<QString> &brought) override;
    void handleDelete(const QString &id) override;

private:
    // What a pass took: the stored draft and how many saves it had seen.
    struct Pass {
        Draft local;
        quint64 saves = 0;
        Instant start;
    };

    void start();
    std::weak_ptr<DraftStore> weakSelf();
    AttachmentCommitStore *attachmentQueue() const;

    // The steps of a send on the pool, over the copy.
    void runSend(const std::shared_ptr<Draft> &copy, const Draft &given, std::optional<QDateTime> later,
        bool toggleSendArchive, std::optional<QJsonObject> parameters);
    void sendAnswered(const Draft &given, const Draft &copy, const std::optional<QJsonObject> &reply,
        const std::optional<QDateTime> &later, bool toggleSendArchive);
    void sendFailed(const Draft &copy, const Error &error);
    void sendEnded(const QString &id);
    // Archives the draft's thread; whether there was one to archive.
    bool handleSendAndArchive(const Draft &draft);
    // The usage properties of a send.
    QVariantMap sentProperties(const Draft &given, const Draft &reply, bool later) const;
    void storeSendReply(const Draft &reply);

    // Forwarded files that are not images, and images.
    void addAttachmentsForForward(Draft &draft, const QList<std::shared_ptr<Attachment>> &attachments);
    void addImageAttachmentsForForward(Draft &draft, const QList<std::shared_ptr<Attachment>> &attachments);
    // One pass of the worker (Sync queue).
    void single();
    // Backs off and runs again later.
    void tryResume();
    // The next pass, no sooner than passSpacing after start.
    void delayNext(Instant start);
    // The step after the GET: the local draft sent as a change when the
    // service's copy is older, else the local draft as it is.
    std::function<Observable<Draft>(const Draft &)> resolve(const Draft &local);
    void resolved(const Pass &pass, Draft result);
    void failed(const Pass &pass, const Error &error);
    // Appends to incoming the posted files it lacks; one of the engine's
    // copies that holds a posted file ends its keeping. Under the lock.
    void keepPosted(Draft &incoming, bool engineCopy);
    // Whether the stored draft is still the one the pass took; under the lock.
    bool ownedByPass(const std::optional<Draft> &stored, const Pass &pass) const;

    const Dependencies m_dependencies;
    std::recursive_mutex m_writeMutex;
    // Saves of each draft in this process, under m_writeMutex.
    QHash<QString, quint64> m_saves;
    // Files the service took that no copy of the engine has shown yet, by
    // draft id; under m_writeMutex.
    QHash<QString, QList<std::shared_ptr<Attachment>>> m_posted;
    std::atomic<bool> m_isRunning = false;
    // The drafts whose send is under way.
    std::mutex m_sendingMutex;
    QSet<QString> m_sending;
    double m_timeToRetry = initialTimeToRetry; // Sync queue only
    // Raised by endSession(): what a pass of an ended session scheduled or
    // was answered finds another value and does nothing.
    std::atomic<quint64> m_session = 0;
    // The running pass's request, the next pass's or the back-off's wait;
    // Sync queue only.
    Disposable m_step;
    CancelHandle m_wait;
};

} // namespace orvanta
