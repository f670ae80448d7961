#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orvanta::test {

// A TCP relay on loopback in front of a server on loopback, for cutting the
// network under a client: bytes pass both ways as they come until the test
// holds the server's side, resets every connection, or refuses new ones.
class LoopbackRelay {
public:
    // Relays to 127.0.0.1:port; listens on a free loopback port.
    explicit LoopbackRelay(std::uint16_t port);
    ~LoopbackRelay();
    LoopbackRelay(const LoopbackRelay &) = delete;
    LoopbackRelay &operator=(const LoopbackRelay &) = delete;

    // Where clients connect; 0 when it could not listen.
    std::uint16_t port() const { return m_port; }

    // While held, nothing of the server reaches the client (it waits for
    // the server's reply), though the client's bytes still go through.
    void hold(bool held);
    // Connections whose client has sent something since they were opened.
    int clientsHeard() const;
    // Bytes the clients have sent through the relay, over every connection:
    // a rise says a client's next command went out.
    std::uint64_t clientBytes() const;
    // Resets every open connection on the client's side, as a broken network
    // does.
    void reset();
    // While refusing, every new connection is reset at once.
    void refuse(bool refusing);

    struct Link;

private:
    void accept();
    void relay(const std::shared_ptr<Link> &link);

    int m_listener = -1;
    int m_wake = -1; // eventfd: stop
    std::uint16_t m_port = 0;
    const std::uint16_t m_target;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
    bool m_refusing = false;
    bool m_stopping = false;
    std::uint64_t m_clientBytes = 0;
    std::vector<std::shared_ptr<Link>> m_links;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

} // namespace orvanta::test
