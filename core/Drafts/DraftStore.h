#pragma once

#include "Base/Dispatch/Queue.h"
#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/APIProtocol.h"
#include "Base/Store/Cache.h"
#include "Base/Sync/APIStore.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStatus.h"
#include "Drafts/DraftStoreAction.h"
#include "Observables/Observable.h"
#include "Templates/MessageTemplate.h"

#include <QHash>
#include <QList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvanta {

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
// Passes start no sooner than 0.1 s apart and back to back when a request took
// longer; after a failure the worker stops and runs again after a random
// whole number of seconds below a bound that doubles with each failure from
// 1 (below 2 after the first) up to 300, and is 1 again after the first
// success. run() comes
// 1 s after the store is made, whenever the network becomes reachable, after
// each save made while it is reachable and after each back-off.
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
    // Gives a forward of message the message's files: its attachment
    // records are appended to the draft's, shared, for sending to copy.
    void addAttachmentsForForward(Draft &draft, const Message &message) const;

    // Deletes the draft at the service (DELETE v1/drafts/<id>; one the
    // service does not have counts as deleted), then removes the stored one
    // and publishes deleted(draft). Any other failure is logged and keeps it.
    void delete_(const Draft &draft) override;

    // Starts a pass on the Sync queue unless one is under way; returns at once.
    void run();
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
    // Whether the stored draft is still the one the pass took; under the lock.
    bool ownedByPass(const std::optional<Draft> &stored, const Pass &pass) const;

    const Dependencies m_dependencies;
    std::recursive_mutex m_writeMutex;
    // Saves of each draft in this process, under m_writeMutex.
    QHash<QString, quint64> m_saves;
    std::atomic<bool> m_isRunning = false;
    double m_timeToRetry = initialTimeToRetry; // Sync queue only
};

} // namespace orvanta
