#pragma once

#include "Base/Commits/BatchSettlement.h"
#include "Base/Commits/Commit.h"
#include "Base/Network/APIProtocol.h"
#include "Base/Runtime/Sync.h"
#include "Base/Runtime/WorkerQueueProtocol.h"
#include "Observables/Disposable.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace orvanta {

class CommitStore;

// The delivery worker publishes nothing.
enum class CommitSyncAction {};

// Delivers the ready commits of a CommitStore to the service in batches.
//
// A pass (single(), on the Commit queue) waits 1.5 seconds, so that a burst of
// changes goes out together, then takes at most 20 ready commits, oldest
// first, folds them to one per resource (CommitFolding) and posts them as one
// POST "v2/batch" {"requests": [element...]}. The answer settles each commit
// (BatchSettlement): delivered commits become Complete, rejected ones Error
// with their reversal announced on the store's dispatcher (which rolls the
// local change back and wakes the worker), commits the service does not know
// are deleted, the rest stay ready; the store then records how many wait
// (CommitStore::recordUndelivered). Nothing changes while the request is in
// flight, so a commit interrupted by the end of the process is sent again by
// the next process; a commit that the user undid during the flight keeps its
// reversal, which goes out next.
//
// After a settled batch the next pass follows at once (with its 1.5-second
// wait); when the batch asks for the back-off, the worker goes idle and runs
// again after the shared retry step: a random whole number of seconds below a
// ceiling that starts at 30, doubles before each wait up to 300 and is reset
// only when the session ends. A pass that finds nothing to send leaves the worker idle. run() (from
// the store, after each new commit) starts a pass whenever the worker is idle.
//
// Make instances with create(); instance() is the process-wide one over
// CommitStore::instance(). Everything runs on the Commit queue; timeToRetry
// belongs to it.
class CommitSync : public Sync<CommitSyncAction>, public WorkerQueueProtocol {
public:
    struct Dependencies {
        std::shared_ptr<CommitStore> store;
        std::shared_ptr<const APIProtocol> api;
        // Whether someone is signed in, for start().
        std::function<bool()> hasSignedInUser;
    };

    static std::shared_ptr<CommitSync> create(Dependencies dependencies);
    static CommitSync &instance();
    static std::shared_ptr<CommitSync> sharedPointer();

    // Starts a pass when someone is signed in; the application calls it when
    // it starts its syncs.
    void start();

    Queue syncQueue() const override { return Queue::Commit; }
    void single() override;
    // Drops the pass's waiting step or request, or the retry it waits for.
    void cancel() override;
    // Final: no pass starts afterwards, not even a retry already scheduled.
    void dispose() override;
    // The session ends: what the Commit queue was handed before runs, then
    // the pass's wait, request or scheduled retry is dropped, the worker goes
    // idle with the retry ceiling back at its start and the store forgets the
    // changes it held in memory, so none of them reaches the next session;
    // start() runs it again. Blocks until done; any thread.
    void endSession();

    double timeToRetry() const { return m_timeToRetry; }

    static constexpr double passDelay = 1.5; // seconds
    static constexpr double initialTimeToRetry = 30;
    // A commit the service answered this often without settling it is set
    // aside as Error, so that it cannot hold up the commits behind it.
    static constexpr int maximumUnsettledAnswers = 10;

private:
    explicit CommitSync(Dependencies dependencies);
    template<class Engine, class... Args> friend std::shared_ptr<Engine> makeSync(Args &&...args);

    std::weak_ptr<CommitSync> weakSelf();
    void setStep(const Disposable &step);
    void pass();
    void resolve(const std::vector<Commit> &commits);
    void settle(const std::vector<Commit> &commits, const BatchSettlement &settlement);
    void proceed(bool backOff);

    Dependencies m_dependencies;
    double m_timeToRetry = initialTimeToRetry;
    std::map<QString, int> m_unsettledAnswers; // by commit id: answers that settled nothing
    std::atomic<bool> m_disposed = false;
    std::mutex m_stepMutex;
    Disposable m_step; // the pass's wait or request in flight, or the retry awaited
};

} // namespace orvanta
