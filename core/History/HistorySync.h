#pragma once

#include "History/HistoryStream.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class Cache;
class CommitStore;
class NetworkStore;
class ThreadStore;
struct Thread;

// Follows the signed-in user's history stream (HistoryStream) from its
// checkpoint ("apiSyncHistory-history2"): each page is handed on to be
// applied (HistoryPageHandOff); until a hand-off is installed no page is
// applied and the position stays. After every pass the thread and message
// stores' workers run.
//
// Triggers beside the stream's own: historyUpdated without a team on the
// realtime bus. Passes run only while somebody is signed in; the refresh timer
// goes on, since each pass asks for the user then signed in. Publishes the
// deletions of applied pages.
class HistorySync final : public HistoryStream {
public:
    // The engine of the process: a new API, the shared local store and the
    // shared network store; created on first use, never released.
    static HistorySync &sharedInstance();

    // An engine with its triggers wired and a first pass asked for. Null
    // arguments take the shared ones.
    static std::shared_ptr<HistorySync> create(
        std::shared_ptr<APIProtocol> api = nullptr, Cache *cache = nullptr, NetworkStore *network = nullptr);

    // Whether the realtime client's socket is connected, for the refresh
    // delay; by default the shared realtime client is asked (an empty
    // function: never connected). Any thread.
    static void setRealtimeConnected(std::function<bool()> connected);

    // Raises cleared on every engine alive; a wipe of the local store calls it.
    static void clearEveryEngine();

    // Merges threads that came from the service into the local store: each
    // stored copy (all looked up together) takes the newer copy and then the
    // commits still waiting for delivery, and all are written in one
    // replacing batch; a thread not stored yet is saved as received when it
    // lies in the loaded page range or has a sent message. After the write,
    // in order: a fetch under way for a thread that changed for the lists is
    // marked overtaken (only an entry that exists), updated is published on
    // the thread store, and the new threads are announced as a page's are
    // (ThreadStore::announceArrivals). Then the thread store and the message
    // store run.
    // Needs no engine: a single read of a thread starts no history request.
    // Runs on the caller's thread under the thread store's write lock.
    static void resolve(const std::vector<Thread> &threads, ThreadStore &store, CommitStore &commits);

    Cache &cache() const { return *m_cache; }

    // "v" + version (1 when absent) + "/history", then "/" + id and "/" + action.
    static QString url(
        const std::optional<QString> &id, const std::optional<QString> &action, std::optional<int> version);

private:
    HistorySync(std::shared_ptr<APIProtocol> api, Cache &cache);

    std::optional<Scope> currentScope() const override;
    bool applyPage(const QList<History> &page) override;
    void passAsked() override;

    Cache *const m_cache;
};

} // namespace orvanta
