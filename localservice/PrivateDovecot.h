#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace orvanta::localservice {

// A private Dovecot: its own configuration, folder, one user, a test CA and
// server certificate (made with openssl at start), and two listeners on free
// loopback ports, implicit TLS and STARTTLS. The ports are bound here and
// handed over as already-listening sockets, so nothing can take them and
// connections may come in before Dovecot is fully up.
// Run as root, login and internal processes run as dovenull and dovecot and
// the mail as nobody; run as another user, everything runs as that user.
class PrivateDovecot {
public:
    // Which certificate the server shows.
    enum class Certificate {
        Trusted, // issued by the test CA for localhost and 127.0.0.1
        OtherHost, // issued by the test CA for another host
        SelfSigned, // for localhost, signed by itself
    };
    struct Options {
        Certificate certificate = Certificate::Trusted;
        QString username = QStringLiteral("tester");
        // Dovecot stops when the process that started it dies, also when it
        // is killed. Set it only when starting from the main thread: the
        // signal follows the starting thread.
        bool stopWithParent = false;
    };

    explicit PrivateDovecot(Options options);
    ~PrivateDovecot(); // stops Dovecot and removes its folder
    PrivateDovecot(const PrivateDovecot &) = delete;
    PrivateDovecot &operator=(const PrivateDovecot &) = delete;

    // Starts the server; false with error() saying why when it cannot.
    bool start();
    // Stops the server and waits for it; nothing when it is not running.
    void stop();
    QString error() const { return m_error; }

    std::uint16_t startTlsPort() const { return m_ports[0]; }
    std::uint16_t tlsPort() const { return m_ports[1]; }
    QString username() const { return m_options.username; }
    // Random per server.
    QString password() const { return m_password; }
    QByteArray caCertificatePem() const { return m_caPem; }
    QString caCertificateFile() const;
    qint64 pid() const { return m_pid; }
    // Dovecot's log so far.
    QString log() const;

    // Runs doveadm with this server's configuration.
    bool doveadm(const QStringList &arguments, const QString &input = {}, QByteArray *output = nullptr);
    // Writes a message into the server's folder, for doveadm save; its path.
    QString writeMessage(const QString &name, const QByteArray &message);
    // Creates a folder (INBOX exists) and puts the messages in it, straight
    // into the mail store (fast for thousands of messages); they get their
    // UIDs, from 1 in order, when the folder is next selected.
    bool addFolder(const QString &folder, const std::vector<QByteArray> &messages);
    // The folder's UIDVALIDITY; 0 when it cannot be read.
    quint32 uidValidity(const QString &folder);

private:
    bool run(
        const QString &program, const QStringList &arguments, const QString &input = {}, QByteArray *output = nullptr);
    bool makeCertificates();
    bool writeConfiguration();
    bool spawn();
    bool awaitGreeting();

    Options m_options;
    QString m_dir;
    QString m_password;
    QByteArray m_caPem;
    int m_listeners[2] = { -1, -1 }; // STARTTLS, TLS
    std::uint16_t m_ports[2] = { 0, 0 };
    qint64 m_pid = -1;
    QString m_error;
};

} // namespace orvanta::localservice
