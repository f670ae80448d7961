#include "imapkit/internal/SessionCore.h"

#include "imapkit/Operation.h"
#include "imapkit/internal/Connection.h"

#include <algorithm>
#include <csignal>

#include <pthread.h>

namespace imapkit {

namespace {

// At most this many queued operations go out in one command.
constexpr std::size_t maximumGroup = 16;

Error cancelledError()
{
    return Error { ErrorCode::Cancelled, "The operation was cancelled." };
}

// Writing to a connection the server closed must fail with EPIPE, not kill
// the process; libetpan sends without MSG_NOSIGNAL, so the kit's threads
// block the signal.
void blockBrokenPipeSignal()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

} // namespace

SessionCore::SessionCore(SessionConfiguration configuration)
    : m_configuration(std::move(configuration))
{
}

SessionCore::~SessionCore() = default;

std::size_t SessionCore::maximumWorkers() const
{
    return std::max<std::size_t>(1, m_configuration.maximumConnections);
}

void SessionCore::post(std::function<void()> callback) const
{
    if (m_configuration.callbackExecutor)
        m_configuration.callbackExecutor(std::move(callback));
    else
        callback();
}

void SessionCore::submit(std::shared_ptr<Operation> operation)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_queue.push_back(operation);
            // A worker counts as idle until it takes an operation, so compare
            // with the queue rather than look for an idle one.
            if (m_queue.size() > m_idle && m_workers.size() < maximumWorkers()) {
                auto worker = std::make_shared<Worker>();
                worker->connection = std::make_unique<Connection>(m_configuration);
                ++m_idle;
                m_workers.push_back(worker);
                // The thread shares the worker and the core, so that it can
                // outlive a session ended from one of its own completions.
                worker->thread = std::thread([self = shared_from_this(), worker] { self->work(worker.get()); });
            }
            m_wake.notify_one();
            return;
        }
    }
    operation->finish(cancelledError());
}

void SessionCore::cancel(Operation *operation)
{
    std::shared_ptr<Operation> dequeued;
    {
        std::lock_guard lock(m_mutex);
        auto queued = std::find_if(m_queue.begin(), m_queue.end(),
            [operation](const auto &candidate) { return candidate.get() == operation; });
        if (queued != m_queue.end()) {
            dequeued = *queued;
            m_queue.erase(queued);
        } else {
            // Interrupting under the lock ties the interruption to this
            // operation: its worker cannot have moved on to the next one.
            for (const auto &worker : m_workers) {
                if (worker->current.get() == operation)
                    worker->connection->interrupt();
            }
        }
    }
    if (dequeued)
        dequeued->finish(cancelledError());
}

void SessionCore::work(Worker *worker)
{
    blockBrokenPipeSignal();
    for (;;) {
        std::shared_ptr<Operation> operation;
        std::vector<std::shared_ptr<Operation>> group;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                break;
            operation = m_queue.front();
            m_queue.pop_front();
            if (!m_queue.empty() && m_queue.front()->sharesCommandWith(*operation)) {
                group.push_back(operation);
                while (
                    !m_queue.empty() && group.size() < maximumGroup && m_queue.front()->sharesCommandWith(*operation)) {
                    group.push_back(m_queue.front());
                    m_queue.pop_front();
                }
                // What one command cannot answer goes back, in its order.
                // At most a fair share for each connection: one command for
                // everything would leave the other connections idle while it
                // runs.
                const std::size_t share = (group.size() + maximumWorkers() - 1) / maximumWorkers();
                const std::size_t size
                    = std::clamp<std::size_t>(std::min(operation->commandSize(group), share), 1, group.size());
                m_queue.insert(m_queue.begin(), group.begin() + std::ptrdiff_t(size), group.end());
                if (size < group.size())
                    m_wake.notify_one();
                group.resize(size);
                if (size > 1)
                    worker->joined.assign(group.begin() + 1, group.end());
                else
                    group.clear();
            }
            worker->current = operation;
            worker->connection->clearInterrupt();
            --m_idle;
        }
        if (!group.empty()) {
            performGroup(worker, std::move(group));
            continue;
        }
        std::optional<Error> error = operation->perform(*worker->connection);
        {
            std::lock_guard lock(m_mutex);
            worker->current.reset();
            ++m_idle;
        }
        operation->finish(std::move(error));
    }
    worker->connection->close();
}

void SessionCore::performGroup(Worker *worker, std::vector<std::shared_ptr<Operation>> group)
{
    std::optional<Error> error = Operation::performTogether(*worker->connection, group);
    // A command past its deadlines fails them all: each alone would wait on
    // the same slow server as long again.
    const bool settled = !error || error->code == ErrorCode::TimedOut;
    {
        std::lock_guard lock(m_mutex);
        worker->current.reset();
        worker->joined.clear();
        if (settled)
            ++m_idle;
    }
    if (settled) {
        for (const auto &operation : group)
            operation->finish(error);
        return;
    }
    // The command did not answer them all: each runs alone, as it would have.
    for (const auto &operation : group) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                operation->m_cancelled = true;
            worker->current = operation;
            worker->connection->clearInterrupt();
        }
        std::optional<Error> own = operation->perform(*worker->connection);
        {
            std::lock_guard lock(m_mutex);
            worker->current.reset();
        }
        operation->finish(std::move(own));
    }
    std::lock_guard lock(m_mutex);
    ++m_idle;
}

void SessionCore::shutdown()
{
    std::deque<std::shared_ptr<Operation>> abandoned;
    std::vector<std::shared_ptr<Worker>> workers;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_stopping = true;
        abandoned.swap(m_queue);
        for (const auto &worker : m_workers) {
            if (worker->current) {
                worker->current->m_cancelled = true;
                worker->connection->interrupt();
            }
            for (const auto &operation : worker->joined)
                operation->m_cancelled = true;
        }
        workers.swap(m_workers);
    }
    m_wake.notify_all();
    for (const auto &operation : abandoned) {
        operation->m_cancelled = true;
        operation->finish(cancelledError());
    }
    for (auto &worker : workers) {
        if (worker->thread.get_id() == std::this_thread::get_id()) {
            // Ended from one of its own completions: this thread leaves its
            // loop when the completion returns.
            worker->thread.detach();
        } else {
            worker->thread.join();
        }
    }
}

} // namespace imapkit
