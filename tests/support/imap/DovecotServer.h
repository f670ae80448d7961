#pragma once

#include "imapkit/SessionConfiguration.h"
#include "localservice/PrivateDovecot.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace orvanta::test {

// A private Dovecot for one test process (localservice::PrivateDovecot: its
// own configuration, user, test CA and certificate, loopback listeners).
//
// The mail store holds the messages of fixtures/ in INBOX, in file-name order,
// one message with a generated 10 MB attachment in the folder "Big", and
// generated hostile messages (hostileMessages()) in the folder "Hostile".
class DovecotServer {
public:
    // Which certificate the server shows.
    using Certificate = localservice::PrivateDovecot::Certificate;

    explicit DovecotServer(Certificate certificate = Certificate::Trusted);
    ~DovecotServer();
    DovecotServer(const DovecotServer &) = delete;
    DovecotServer &operator=(const DovecotServer &) = delete;

    // Starts the server; false with error() saying why when it cannot.
    bool start();
    QString error() const { return m_error.isEmpty() ? m_server.error() : m_error; }

    std::uint16_t port(imapkit::ConnectionType type) const;
    std::string username() const { return "tester"; }
    std::string password() const { return m_server.password().toStdString(); }
    std::string caCertificatePem() const { return m_server.caCertificatePem().toStdString(); }
    // Settings that reach this server as the test user on host "localhost",
    // trusting the test CA; no executor.
    imapkit::SessionConfiguration configuration(imapkit::ConnectionType type) const;
    // Dovecot's log so far.
    QString log() const;

    // Adds IMAP flags ("\\Seen \\Flagged") to a message.
    bool addFlags(const QString &folder, std::uint32_t uid, const QString &flags);
    // Copies a message into a new folder (named in UTF-8), where it gets the
    // next UID.
    bool copyMessage(const QString &from, std::uint32_t uid, const QString &to);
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
    bool fillMailboxes();

    localservice::PrivateDovecot m_server;
    QString m_error;
};

// How many sockets of this process are connected to a port on any host.
int connectionsTo(std::uint16_t port);

} // namespace orvanta::test
