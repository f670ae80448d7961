#pragma once

#include "imapkit/SessionConfiguration.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace orvanta::test {

// A private Dovecot for one test process: its own configuration, folder,
// user, test CA and server certificate (made with openssl at start), and two
// listeners on free loopback ports, implicit TLS and STARTTLS. The ports are
// bound here and handed over as already-listening sockets, so nothing can
// take them and connections may come in before Dovecot is fully up.
//
// The mail store holds the messages of fixtures/ in INBOX, in file-name order,
// one message with a generated 10 MB attachment in the folder "Big", and
// generated hostile messages (hostileMessages()) in the folder "Hostile".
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

    // Adds IMAP flags ("\\Seen \\Flagged") to a message.
    bool addFlags(const QString &folder, std::uint32_t uid, const QString &flags);
    // Ends every connection of the test user, as an idle time-out would.
    bool kick();
    // Creates a folder and puts the messages in it, straight into the mail
    // store (fast for thousands of messages); they get their UIDs, in order,
    // when the folder is next selected.
    bool addFolder(const QString &folder, const std::vector<QByteArray> &messages);

    // The 10 MB the message in "Big" carries, base64-encoded, as part 2.
    static QByteArray bigAttachment();
    // The messages of "Hostile", in UID order.
    static std::vector<QByteArray> hostileMessages();

    static constexpr int inboxMessageCount = 12;
    static constexpr const char *bigFolder = "Big";
    static constexpr const char *hostileFolder = "Hostile";
    static constexpr int hostileNestingDepth = 100; // multiparts in the third hostile message

private:
    bool run(const QString &program, const QStringList &arguments, const QString &input = {});
    bool makeCertificates();
    bool writeConfiguration();
    bool spawn();
    bool awaitGreeting();
    bool fillMailboxes();
    bool doveadm(const QStringList &arguments, const QString &input = {});
    QString writeMessage(const QString &name, const QByteArray &message);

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
