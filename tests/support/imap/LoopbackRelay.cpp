/*
 * Sits between a client and a server on the loopback interface and lets a test disturb the
 * connection. An acceptor thread takes clients, opens a matching connection to the target port and
 * starts a relay thread that copies bytes both ways until either side ends. The test's calls set
 * flags under m_mutex; where a running relay must react, they also write to its eventfd, so that
 * the thread blocked in poll() looks at the flags again.
 */
#include "support/imap/LoopbackRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orvanta::test {

// One client connection and its counterpart to the server. The flags are read and written under
// m_mutex; the sockets belong to the relay thread, which closes them.
struct LoopbackRelay::Link {
    int client = -1;
    int server = -1;
    int nudge = -1; // eventfd: something changed
    bool heard = false;
    bool resetAsked = false;
    bool closed = false;
};

namespace {

void wake(int eventFd)
{
    const std::uint64_t one = 1;
    (void)::write(eventFd, &one, sizeof one);
}

// Sets the counter back to zero; otherwise poll() would report it again at once and the relay
// would spin. The descriptor is blocking, so call this only after poll() has reported it.
void drainEvent(int eventFd)
{
    std::uint64_t count = 0;
    (void)::read(eventFd, &count, sizeof count);
}

bool sendAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
        // which by default kills the process. send() may take only part of the data, hence the
        // loop.
        const ssize_t sent = ::send(fd, data, std::size_t(size), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// Closing with a zero linger sends RST: the peer's next read or write fails
// at once, as when a router drops the connection.
void resetAndClose(int fd)
{
    const linger abort { 1, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
}

int connectTo(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The caller must hold m_mutex: once closed is set the descriptor is gone, and its number may
// already belong to another file.
void nudge(const LoopbackRelay::Link &link)
{
    if (!link.closed)
        wake(link.nudge);
}

} // namespace

LoopbackRelay::LoopbackRelay(std::uint16_t port)
    : m_target(port)
{
    m_wake = ::eventfd(0, EFD_CLOEXEC);
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one, which getsockname() reads back below.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { accept(); });
}

LoopbackRelay::~LoopbackRelay()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const auto &link : m_links)
            nudge(*link);
    }
    m_released.notify_all();
    wake(m_wake);
    // Joined first because the acceptor appends to m_threads. The lock is not held here, since the
    // relays need it to finish; one started after the nudges sees m_stopping on its first pass.
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread &thread : m_threads)
        thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
    ::close(m_wake);
}

// Holds back the server's data alone; the client's still goes through. Nudging makes the relays
// rebuild the set they poll.
void LoopbackRelay::hold(bool held)
{
    std::lock_guard lock(m_mutex);
    m_held = held;
    for (const auto &link : m_links)
        nudge(*link);
}

int LoopbackRelay::clientsHeard() const
{
    std::lock_guard lock(m_mutex);
    return int(
        std::count_if(m_links.begin(), m_links.end(), [](const auto &link) { return link->heard && !link->closed; }));
}

std::uint64_t LoopbackRelay::clientBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_clientBytes;
}

void LoopbackRelay::reset()
{
    // The wait below releases m_mutex, which the relays need to mark their links closed. With no
    // connections it returns at once.
    std::unique_lock lock(m_mutex);
    for (const auto &link : m_links) {
        link->resetAsked = true;
        nudge(*link);
    }
    // Done when every connection is gone, so nothing of the server slips
    // through after the reset.
    m_released.wait(lock,
        [this] { return std::all_of(m_links.begin(), m_links.end(), [](const auto &link) { return link->closed; }); });
}

void LoopbackRelay::refuse(bool refusing)
{
    std::lock_guard lock(m_mutex);
    m_refusing = refusing;
}

void LoopbackRelay::accept()
{
    for (;;) {
        pollfd fds[] = { { m_listener, POLLIN, 0 }, { m_wake, POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        bool refusing = false;
        {
            std::lock_guard lock(m_mutex);
            refusing = m_refusing;
        }
        // A refused client has already been accepted, so its connect succeeds and the reset
        // follows; a target that cannot be reached looks the same to it.
        const int server = refusing ? -1 : connectTo(m_target);
        if (server < 0) {
            resetAndClose(client);
            continue;
        }
        auto link = std::make_shared<Link>();
        link->client = client;
        link->server = server;
        link->nudge = ::eventfd(0, EFD_CLOEXEC);
        std::lock_guard lock(m_mutex);
        m_links.push_back(link);
        m_threads.emplace_back([this, link] { relay(link); });
    }
}

void LoopbackRelay::relay(const std::shared_ptr<Link> &link)
{
    char buffer[16384];
    bool reset = false;
    for (;;) {
        bool held = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping || link->resetAsked) {
                reset = link->resetAsked;
                break;
            }
            held = m_held;
        }
        // poll() skips a negative descriptor, so held server data waits in the socket. A nudge
        // sent since the flags were read keeps the eventfd readable, so poll() returns at once.
        pollfd fds[]
            = { { link->client, POLLIN, 0 }, { held ? -1 : link->server, POLLIN, 0 }, { link->nudge, POLLIN, 0 } };
        if (::poll(fds, 3, -1) < 0 && errno != EINTR)
            break;
        if (fds[2].revents != 0)
            drainEvent(link->nudge);
        // Any event counts, not just POLLIN: a hang-up or error must also reach recv(), whose 0 or
        // -1 ends the link.
        if (fds[0].revents != 0) {
            const ssize_t got = ::recv(link->client, buffer, sizeof buffer, 0);
            if (got <= 0 || !sendAll(link->server, buffer, got))
                break;
            std::lock_guard lock(m_mutex);
            link->heard = true;
            m_clientBytes += std::uint64_t(got);
        }
        if (fds[1].revents != 0) {
            const ssize_t got = ::recv(link->server, buffer, sizeof buffer, 0);
            if (got <= 0 || !sendAll(link->client, buffer, got))
                break;
        }
    }
    if (reset)
        resetAndClose(link->client);
    else
        ::close(link->client);
    ::close(link->server);
    {
        // Under the lock: nobody nudges a closed link.
        std::lock_guard lock(m_mutex);
        ::close(link->nudge);
        link->closed = true;
    }
    m_released.notify_all();
}

} // namespace orvanta::test
