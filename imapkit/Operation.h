#pragma once

#include "imapkit/Error.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace imapkit {

class Connection;
class SessionCore;

// One request to the server, run on one of its session's connections.
//
// States: created -> queued (start) -> running (a worker thread took it)
// -> finished. cancel() in any state before finished leads to finished with
// a Cancelled error: a queued operation never runs, a running one has its
// connection interrupted, and one cancelled before start() completes with the
// Cancelled error as soon as it is started, without reaching the server.
// Whatever happens, the completion runs exactly once, through the session's
// callback executor; an operation cancelled before its completion runs gets
// the Cancelled error, even if the work had succeeded. cancel() after the
// completion does nothing.
//
// Progress reports go through the same executor, before the completion, and
// none is delivered once the operation is cancelled or completed (with an
// executor that runs callbacks in the order they are posted).
//
// A connection the server closed while it sat idle (an idle time-out, a
// restart) only shows when the next command fails. An operation that meets
// a lost connection that it did not open itself, before it reported any
// progress, runs once more on a fresh connection. A command past its
// deadlines is not run again: the server was slow, not gone, and a second
// try would double the wait.
//
// A subclass does its work in execute() on the worker thread, keeps its
// result, and hands it to its caller's completion in complete(). execute()
// may run twice (see above), so it starts by clearing what it keeps.
//
// Operations queued one behind the other that can be answered by one command
// (sharesCommandWith()) are taken together and sent as one, saving a round
// trip each (executeTogether() of the first). When that command fails, each
// of them runs alone, so every one ends as it would have on its own; when it
// passed its deadlines, they all fail with that error instead.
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
    // Worker thread: posts a progress report through the executor; it is
    // dropped there if the operation was cancelled or completed meanwhile.
    void reportProgress(std::function<void()> report);
    // Executor: calls the caller's completion with the outcome.
    virtual void complete(const std::optional<Error> &error) = 0;
    // Worker thread, under the session's lock: whether this operation, queued
    // behind `first`, may go out in one command with it.
    virtual bool sharesCommandWith(const Operation &first) const;
    // Worker thread, under the session's lock, on the first of `candidates`
    // (each sharing a command with it): how many of them, from the front, one
    // exchange answers (a command, or commands sent together); at least 1.
    virtual std::size_t commandSize(const std::vector<std::shared_ptr<Operation>> &candidates) const;
    // Worker thread: one exchange for the whole group, this operation first;
    // each keeps its own result, as from execute().
    virtual std::optional<Error> executeTogether(
        Connection &connection, const std::vector<std::shared_ptr<Operation>> &group);

private:
    friend class SessionCore;
    // Worker thread: opens the connection if needed and executes.
    std::optional<Error> perform(Connection &connection);
    // Worker thread: as perform(), for a group of at least two; an error
    // means the group's command did not answer them all.
    static std::optional<Error> performTogether(
        Connection &connection, const std::vector<std::shared_ptr<Operation>> &group);
    // Posts the completion; does nothing after the first call.
    void finish(std::optional<Error> error);

    std::shared_ptr<SessionCore> m_core;
    std::atomic<bool> m_enqueued = false;
    std::atomic<bool> m_cancelled = false;
    std::atomic<bool> m_finished = false;
    std::atomic<bool> m_completed = false; // the completion ran (executor)
    std::atomic<bool> m_reportedProgress = false;
};

} // namespace imapkit
