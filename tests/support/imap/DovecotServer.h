#pragma once

#include "imapkit/SessionConfiguration.h"

#include <QString>

#include <cstdint>
#include <string>

namespace orvanta::test {

// A private Dovecot for one test process: its own configuration, folder,
// user, test CA and server certificate (made with openssl at start), and two
// listeners on free loopback ports, implicit TLS and STARTTLS. The ports are
// bound here and handed over as already-listening sockets, so nothing can
// take them and connections may come in before Dovecot is fully up.
//
// The mail store holds the messages of fixtures/ in INBOX, in file-name order,
// and one message with a generated 10 MB attachment in the folder "Big".
// Run as root, login and internal processes run as dovenull and dovecot and
// the mail as nobody; run as another user, everything runs as that user.
class DovecotServer {
public:
    // Which certificate the server shows.
    enum class Certificate {
        Trusted, // issued by the test CA for localhost and 127.0.0.1
        OtherHost, // issued by the test CA for another host
        SelfSigned, // for localhost, signed by itself
    };

    explicit DovecotServer(Certificate certificate = Certificate::Trusted);
    ~DovecotServer();
    DovecotServer(const DovecotServer &) = delete;
    DovecotServer &operator=(const DovecotServer &) = delete;

    // Starts the server; false with error() saying why when it cannot.
    bool start();
    QString error() const { return m_error; }

    std::uint16_t port(imapkit::ConnectionType type) const;
    std::string username() const { return "tester"; }
    std::string password() const { return m_password; }
    std::string caCertificatePem() const { return m_caPem; }
    // Settings that reach this server as the test user on host "localhost",
    // trusting the test CA; no executor.
    imapkit::SessionConfiguration configuration(imapkit::ConnectionType type) const;
    // Dovecot's log so far.
    QString log() const;

    static constexpr int inboxMessageCount = 7;
    static constexpr const char *bigFolder = "Big";

private:
    bool run(const QString &program, const QStringList &arguments, const QString &input = {});
    bool makeCertificates();
    bool writeConfiguration();
    bool spawn();
    bool awaitGreeting();
    bool fillMailboxes();
    QString bigMessagePath();

    Certificate m_certificate;
    QString m_dir;
    std::string m_password;
    std::string m_caPem;
    int m_listeners[2] = { -1, -1 }; // STARTTLS, TLS
    std::uint16_t m_ports[2] = { 0, 0 };
    int m_pid = -1;
    QString m_error;
};

// How many sockets of this process are connected to a port on any host.
int connectionsTo(std::uint16_t port);

} // namespace orvanta::test
