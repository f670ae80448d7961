#pragma once

#include "imapkit/Error.h"

#include <atomic>
#include <memory>
#include <optional>

namespace imapkit {

class Connection;
class SessionCore;

// One request to the server, run on one of its session's connections.
//
// States: created -> queued (start) -> running (a worker thread took it)
// -> finished. cancel() in any state before finished leads to finished with
// a Cancelled error: a queued operation never runs, a running one has its
// connection interrupted. Whatever happens, the completion runs exactly once,
// through the session's callback executor; an operation cancelled before its
// completion runs gets the Cancelled error, even if the work had succeeded.
//
// A subclass does its work in execute() on the worker thread, keeps its
// result, and hands it to its caller's completion in complete().
class Operation : public std::enable_shared_from_this<Operation> {
public:
    virtual ~Operation();
    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;

    // Any thread, any time; a no-op once finished.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }

protected:
    explicit Operation(std::shared_ptr<SessionCore> core);

    // Claims the one start of the operation: false when it was started before,
    // and a subclass's start() must then leave everything as it is.
    bool claimStart() { return !m_enqueued.exchange(true); }
    // Queues the operation on its session, after claimStart().
    void enqueue();
    // Worker thread, with the connection open and logged in.
    virtual std::optional<Error> execute(Connection &connection) = 0;
    // Executor: calls the caller's completion with the outcome.
    virtual void complete(const std::optional<Error> &error) = 0;

private:
    friend class SessionCore;
    // Worker thread: opens the connection if needed and executes.
    std::optional<Error> perform(Connection &connection);
    // Posts the completion; does nothing after the first call.
    void finish(std::optional<Error> error);

    std::shared_ptr<SessionCore> m_core;
    std::atomic<bool> m_enqueued = false;
    std::atomic<bool> m_cancelled = false;
    std::atomic<bool> m_finished = false;
};

} // namespace imapkit
