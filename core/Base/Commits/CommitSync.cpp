/*
 * Runs the delivery loop: single() waits, pass() folds and stores what is ready, resolve() posts
 * it, settle() writes each outcome back and proceed() starts the next round or schedules a retry.
 * The loop stops when folding leaves nothing to send. Whatever it currently waits for sits in
 * m_step, so cancel() has one thing to drop. The queued steps and reply handlers hold weak
 * pointers and do nothing once the worker is gone.
 */
#include "Base/Commits/CommitSync.h"

#include "Base/Commits/CommitFolding.h"
#include "Base/Commits/CommitStore.h"
#include "Base/Network/API.h"
#include "Base/Network/BatchRequest.h"
#include "Base/Network/Session.h"
#include "SupportingFiles/SystemLog.h"

#include <QJsonArray>
#include <QJsonObject>

namespace orvanta {

std::shared_ptr<CommitSync> CommitSync::create(Dependencies dependencies)
{
    return makeSync<CommitSync>(std::move(dependencies));
}

CommitSync::CommitSync(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

std::weak_ptr<CommitSync> CommitSync::weakSelf()
{
    // An expired worker gives a null pointer here, and callers then hold a weak pointer whose
    // lock() fails.
    return std::static_pointer_cast<CommitSync>(weak_from_this().lock());
}

void CommitSync::setStep(const Disposable &step)
{
    std::lock_guard lock(m_stepMutex);
    m_step = step;
}

void CommitSync::cancel()
{
    // Swapped out under the lock but disposed after its release: disposal that led back to
    // setStep() would otherwise deadlock on this non-recursive mutex.
    Disposable step;
    {
        std::lock_guard lock(m_stepMutex);
        std::swap(step, m_step);
    }
    step.dispose();
    Sync::cancel();
}

void CommitSync::dispose()
{
    // Set before the base class disposes, so that a single() or pass() already queued returns
    // early.
    m_disposed = true;
    Sync::dispose();
}

void CommitSync::endSession()
{
    // Run on the Commit queue because the answer counts and the retry ceiling have no lock and
    // belong to that queue.
    syncQueue().queue().sync([this] {
        cancel();
        m_unsettledAnswers.clear();
        m_timeToRetry = initialTimeToRetry;
        setRunning(false);
        m_dependencies.store->forgetUnsaved();
    });
}

void CommitSync::start()
{
    // An empty hasSignedInUser counts as nobody signed in; calling it would throw.
    if (m_dependencies.hasSignedInUser && m_dependencies.hasSignedInUser())
        run();
}

void CommitSync::single()
{
    assertOnQueue(Queue::Commit);
    if (m_disposed)
        return;
    // Running from the start of the wait, so commits that arrive meanwhile join this pass.
    setRunning(true);
    const std::weak_ptr<CommitSync> weak = weakSelf();
    setStep(Disposable::cancelling(syncQueue().queue().asyncAfter(durationFromSeconds(passDelay), [weak] {
        if (const auto self = weak.lock())
            self->pass();
    })));
}

void CommitSync::pass()
{
    // Checked again because dispose() may have come during the wait.
    if (m_disposed)
        return;
    CommitStore &store = *m_dependencies.store;
    store.flushUnsaved();
    const CommitFolding folding = CommitFolding::fold(store.fetchNextReady());
    // One transaction: a process ended between the folded commits and the
    // commit that took them would never send the later changes.
    std::vector<Commit> folded = folding.folded;
    folded.insert(folded.end(), folding.changed.begin(), folding.changed.end());
    // Stored before sending: settle() takes a stored record that differs from the commit sent as
    // changed during the flight, so what folding altered must already be saved in that form.
    store.saveAll(folded);

    if (folding.batch.empty()) {
        setRunning(false);
        return;
    }
    resolve(folding.batch);
}

void CommitSync::resolve(const std::vector<Commit> &commits)
{
    QJsonArray requests;
    // The order is kept because settle() pairs outcome i with commit i.
    for (const Commit &commit : commits)
        requests.append(commit.toBatchRequest().json());
    const QJsonObject body { { QStringLiteral("requests"), requests } };

    const std::weak_ptr<CommitSync> weak = weakSelf();
    // Both handlers share this copy of the commits as sent, which settle() compares with what the
    // store holds by then.
    const auto sent = std::make_shared<const std::vector<Commit>>(commits);
    setStep(m_dependencies.api
                ->request(HTTPMethod::post, QStringLiteral("v2/batch"), body, Scheduler::serial(Queue::Commit))
                .subscribe(
                    [weak, sent](const std::optional<QJsonValue> &reply) {
                        // The number sent goes along because settle() reads one outcome for each
                        // commit sent.
                        if (const auto self = weak.lock())
                            self->settle(*sent, BatchSettlement::fromReply(reply, sent->size()));
                    },
                    [weak, sent](const Error &failure) {
                        // The service client has logged its own failures.
                        if (!failure.is<APIError>())
                            qCWarning(systemLog) << "Commit batch failed:" << failure;
                        if (const auto self = weak.lock())
                            self->settle(*sent, BatchSettlement::fromFailure(failure, sent->size()));
                    }));
}

void CommitSync::settle(const std::vector<Commit> &commits, const BatchSettlement &settlement)
{
    assertOnQueue(Queue::Commit);
    CommitStore &store = *m_dependencies.store;
    if (!settlement.fault.isEmpty()) {
        qCWarning(systemLog).noquote() << "Commit batch answer not used:" << settlement.fault << "-" << commits.size()
                                       << "commits stay ready";
    }
    std::size_t settled = 0;
    for (std::size_t i = 0; i < commits.size(); ++i) {
        const Commit &commit = commits[i];
        const BatchSettlement::Outcome outcome = settlement.outcomes[i];
        // A record that changed during the flight (the user undid the change)
        // holds what is to be sent next; the answer no longer concerns it.
        const std::optional<Commit> stored = store.storedCommit(commit);
        // Saving the outcome here would overwrite the newer record under the same id. It counts as
        // settled, so the next pass can send that record without a back-off.
        if (stored && *stored != commit) {
            m_unsettledAnswers.erase(commit.id);
            ++settled;
            continue;
        }
        // With no stored record nothing is saved, since that would bring back a commit that is
        // gone.
        if (stored) {
            switch (outcome) {
            case BatchSettlement::Outcome::Delivered: {
                Commit delivered = commit;
                delivered.status = CommitStatus::Complete;
                store.save(delivered);
                break;
            }
            case BatchSettlement::Outcome::Rejected: {
                Commit rejected = commit;
                rejected.status = CommitStatus::Error;
                store.save(rejected);
                // Announced after the save, so the record already reads Error when the reversal is
                // received.
                store.dispatcher().announceCommit(commit.reversed(CommitStatus::Error));
                break;
            }
            case BatchSettlement::Outcome::Removed:
                store.remove(commit);
                break;
            case BatchSettlement::Outcome::Retry:
                break;
            }
        }
        // Read back, so that the store's state decides whether the commit is done, not the outcome
        // alone.
        const std::optional<Commit> after = store.storedCommit(commit);
        // A record gone during the flight (a sign-out wipes the store) leaves
        // nothing to send again; it must not hold the next pass back.
        const bool done = after ? after->status != CommitStatus::Ready : true;
        if (done) {
            m_unsettledAnswers.erase(commit.id);
            ++settled;
            continue;
        }
        // Still ready. Only the service's answers
        // count: a commit it answered too often without being settled is set
        // aside, so that it cannot hold up the commits behind it.
        if (i < settlement.answered.size() && settlement.answered[i]
            && ++m_unsettledAnswers[commit.id] >= maximumUnsettledAnswers) {
            // A new id counts from 0, so answers 1 to 9 leave the commit ready and the tenth gets
            // here. Dropping the entry lets the id start afresh if it becomes ready again.
            m_unsettledAnswers.erase(commit.id);
            qCWarning(systemLog).noquote() << QStringLiteral(
                "Error: the commit %1 (%2) was answered %3 times without being settled; it is set aside")
                                                  .arg(commit.id, commit.identifier)
                                                  .arg(maximumUnsettledAnswers);
            Commit setAside = commit;
            setAside.status = CommitStatus::Error;
            store.save(setAside);
            ++settled;
        }
    }
    bool backOff = settlement.backOff;
    // Of three commits, one delivered, one undone in flight and one to retry give settled = 2, and
    // the settlement's own back-off stands. Three to retry give 0, which forces the wait and
    // prevents a tight loop of resending.
    if (settled == 0 && !commits.empty()) {
        if (!backOff)
            qCWarning(systemLog).noquote()
                << QStringLiteral("Error: a commit batch settled none of its %1 commits; the next pass waits")
                       .arg(commits.size());
        backOff = true;
    }
    // Called after the outcomes are saved, so that the record reflects this batch.
    store.recordUndelivered();
    proceed(backOff);
}

void CommitSync::proceed(bool backOff)
{
    // The retry is the step until it runs: the end of the session drops it.
    if (backOff)
        setStep(Disposable::cancelling(retryAfterFailure(m_timeToRetry)));
    else
        single();
}

} // namespace orvanta
