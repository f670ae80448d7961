#pragma once

#include "imapkit/SessionConfiguration.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace imapkit {

class Connection;
class Operation;

// The working part of a session, shared by the session and its operations:
// a queue of operations and up to maximumConnections worker threads, each
// owning one connection (libetpan blocks, so each connection gets a thread).
// Workers start when work arrives and all others are busy; they and their
// connections stay until the session ends.
//
// A worker takes the operations queued right behind the one it starts that
// share its command (a bounded group), keeps as many as one exchange answers
// (commandSize) but no more than its share of the group among the
// connections, and puts the rest back in their order for another worker. Cancelling a running
// operation interrupts its worker's connection, which reopens for the next
// operation; cancelling one that joined another's command only gives it
// Cancelled, and the command goes on for the others.
class SessionCore : public std::enable_shared_from_this<SessionCore> {
public:
    explicit SessionCore(SessionConfiguration configuration);
    ~SessionCore();

    const SessionConfiguration &configuration() const { return m_configuration; }

    void submit(std::shared_ptr<Operation> operation);
    // Called by Operation::cancel.
    void cancel(Operation *operation);
    // Runs a callback through the executor (inline without one).
    void post(std::function<void()> callback) const;
    // Cancels whatever is queued or running and waits for the workers.
    void shutdown();

private:
    struct Worker {
        std::thread thread;
        std::unique_ptr<Connection> connection;
        std::shared_ptr<Operation> current;
        // Taken from the queue with `current`, to go out in its command.
        std::vector<std::shared_ptr<Operation>> joined;
    };

    void work(Worker *worker);
    // Runs a group taken together and finishes each of its operations.
    void performGroup(Worker *worker, std::vector<std::shared_ptr<Operation>> group);
    std::size_t maximumWorkers() const;

    const SessionConfiguration m_configuration;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Operation>> m_queue;
    std::vector<std::shared_ptr<Worker>> m_workers;
    std::size_t m_idle = 0;
    bool m_stopping = false;
};

} // namespace imapkit
