/*
 * Runs a Dovecot server for tests and fills it with mail whose content and UIDs a test can work
 * out for itself. start() launches the server and then has fillMailboxes() load the fixtures, one
 * big message, the hostile messages and a folder of messages with attachments. The generated
 * attachment bytes come from functions with repeatable seeds, so a test can call the same function
 * and compare. Later changes to the mailboxes go through doveadm or addFolder(), not through a
 * client's IMAP session. connectionsTo() stands apart and counts this process's own sockets.
 */
#include "support/imap/DovecotServer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char **environ;

namespace orvanta::test {

namespace {

// 10,485,760 bytes, which base64 turns into 13,981,016 characters, or 183,961 lines of at most 76.
constexpr qint64 bigAttachmentSize = 10 * 1024 * 1024;

} // namespace

DovecotServer::DovecotServer(Certificate certificate)
    : m_server(localservice::PrivateDovecot::Options { certificate, QStringLiteral("tester"), false })
{
}

DovecotServer::~DovecotServer() = default;

// Every type other than TLS gets the STARTTLS port.
std::uint16_t DovecotServer::port(imapkit::ConnectionType type) const
{
    return type == imapkit::ConnectionType::TLS ? m_server.tlsPort() : m_server.startTlsPort();
}

imapkit::SessionConfiguration DovecotServer::configuration(imapkit::ConnectionType type) const
{
    imapkit::SessionConfiguration configuration;
    configuration.hostname = "localhost";
    configuration.port = port(type);
    configuration.username = username();
    configuration.password = password();
    configuration.connectionType = type;
    configuration.additionalTrustedCertificates = caCertificatePem();
    return configuration;
}

QString DovecotServer::log() const
{
    return m_server.log();
}

QByteArray DovecotServer::bigAttachment()
{
    QByteArray bytes(bigAttachmentSize, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each call. Unsigned arithmetic wraps at 32 bits, and
    // the top byte is taken because the low bits of such a generator repeat after short cycles.
    std::uint32_t value = 0x2545F491;
    for (qint64 i = 0; i < bytes.size(); ++i) {
        value = value * 1664525u + 1013904223u;
        bytes[i] = char(value >> 24);
    }
    return bytes;
}

// For part 2 the size grows by 37 KiB with the UID: 136,192 bytes for UID 1 and 174,080 for UID 2.
// Any other part has 81,925 bytes.
QByteArray DovecotServer::attachment(std::uint32_t uid, int part)
{
    // Sizes apart from one another, so that one part's bytes cannot pass
    // for another's.
    QByteArray bytes(part == 2 ? 96 * 1024 + qint64(uid) * 37 * 1024 : 80 * 1024 + 5, Qt::Uninitialized);
    // UID and part both enter the seed, so parts 2 and 3 of one message differ in content as well
    // as size.
    std::uint32_t value = 0x9E3779B9u * uid + std::uint32_t(part);
    for (char &byte : bytes) {
        value = value * 1664525u + 1013904223u;
        byte = char(value >> 24);
    }
    return bytes;
}

std::vector<QByteArray> DovecotServer::hostileMessages()
{
    const QByteArray to = "To: tester@example.org\r\n";
    const QByteArray plainBody = "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nHostile.\r\n";
    // fillMailboxes() saves these in order into a new folder, so the position here decides the
    // UID: the first message gets 1. A message added anywhere but at the end renumbers those
    // behind it.
    std::vector<QByteArray> messages;
    // NUL bytes hidden in encoded words, where a C string would end.
    messages.push_back("From: =?UTF-8?B?" + QByteArray("Eve\0Evil", 8).toBase64() + "?= <eve@example.org>\r\n" + to
        + "Subject: =?UTF-8?Q?before=00after?=\r\n" + "Message-ID: <nul-words@example.org>\r\n" + plainBody);
    // Lines far past the 998 characters RFC 5322 allows: a 300 kB subject
    // and a To line of 3,000 addresses.
    QByteArray many = "To: ";
    for (int i = 0; i < 3000; ++i)
        many += (i ? ", " : "") + QByteArray("Person ") + QByteArray::number(i) + " <p" + QByteArray::number(i)
            + "@example.org>";
    messages.push_back("From: Long Lines <long@example.org>\r\nSubject: Long " + QByteArray(300 * 1024, 'x') + "\r\n"
        + many + "\r\nMessage-ID: <overlong@example.org>\r\n" + plainBody);
    // Multiparts nested 100 deep.
    QByteArray nested = "From: Deep <deep@example.org>\r\n" + to
        + "Subject: Deep nesting\r\nMessage-ID: <deep@example.org>\r\nMIME-Version: 1.0\r\n";
    // Each pass opens a multipart whose first part is the next multipart, with boundaries b0 to
    // b99.
    for (int i = 0; i < hostileNestingDepth; ++i)
        nested += "Content-Type: multipart/mixed; boundary=\"b" + QByteArray::number(i) + "\"\r\n\r\n--b"
            + QByteArray::number(i) + "\r\n";
    nested += "Content-Type: text/plain\r\n\r\nAt the bottom.\r\n";
    // Closes the innermost multipart first, b99 down to b0, because the closing line of an outer
    // one would end the parts inside it.
    for (int i = hostileNestingDepth - 1; i >= 0; --i)
        nested += "--b" + QByteArray::number(i) + "--\r\n";
    messages.push_back(nested);
    return messages;
}

bool DovecotServer::addFlags(const QString &folder, std::uint32_t uid, const QString &flags)
{
    return m_server.doveadm({ "flags", "add", "-u", QString::fromStdString(username()), flags, "mailbox", folder, "uid",
        QString::number(uid) });
}

bool DovecotServer::copyMessage(const QString &from, std::uint32_t uid, const QString &to)
{
    const QString user = QString::fromStdString(username());
    return m_server.doveadm({ "mailbox", "create", "-u", user, to })
        && m_server.doveadm({ "copy", "-u", user, to, "mailbox", from, "uid", QString::number(uid) });
}

bool DovecotServer::kick()
{
    return m_server.doveadm({ "kick", QString::fromStdString(username()) });
}

bool DovecotServer::addFolder(const QString &folder, const std::vector<QByteArray> &messages)
{
    return m_server.addFolder(folder, messages);
}

// Stops at the first failure. Failures found here set m_error; a failed doveadm call leaves it
// empty, so that error() falls back to the server's own message.
bool DovecotServer::fillMailboxes()
{
    const QString user = QString::fromStdString(username());
    const QDir fixtures(ORVANTA_IMAP_FIXTURES_DIR);
    const QStringList messages = fixtures.entryList({ "*.eml" }, QDir::Files, QDir::Name);
    // Fixtures are saved in name order and so get UIDs 1 to 12. A missing or extra file could
    // shift them, so the count must match exactly.
    if (messages.size() != inboxMessageCount) {
        m_error = "expected " + QString::number(inboxMessageCount) + " fixtures in " + fixtures.path();
        return false;
    }
    for (const QString &message : messages) {
        if (!m_server.doveadm({ "save", "-u", user, "-m", "INBOX" }, fixtures.filePath(message)))
            return false;
    }
    // The big message is made here rather than kept in git.
    QByteArray big = "From: Big Sender <big@example.org>\r\n"
                     "To: tester@example.org\r\n"
                     "Subject: A big attachment\r\n"
                     "Date: Mon, 3 Jun 2024 10:00:00 +0000\r\n"
                     "Message-ID: <big-attachment@example.org>\r\n"
                     "MIME-Version: 1.0\r\n"
                     "Content-Type: multipart/mixed; boundary=\"big-boundary\"\r\n"
                     "\r\n"
                     "--big-boundary\r\n"
                     "Content-Type: text/plain; charset=us-ascii\r\n"
                     "\r\n"
                     "The attachment holds 10 MB of generated bytes.\r\n"
                     "--big-boundary\r\n"
                     "Content-Type: application/octet-stream; name=\"big.bin\"\r\n"
                     "Content-Disposition: attachment; filename=\"big.bin\"\r\n"
                     "Content-Transfer-Encoding: base64\r\n"
                     "\r\n";
    const QByteArray encoded = bigAttachment().toBase64();
    // MIME limits an encoded line to 76 characters; mid() returns what is left for a shorter last
    // line.
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        big += encoded.mid(at, 76) + "\r\n";
    big += "--big-boundary--\r\n";
    const QString bigPath = m_server.writeMessage("big.eml", big);
    if (bigPath.isEmpty()) {
        m_error = "cannot write the big message";
        return false;
    }
    // The folders must exist before anything is saved into them; the hostile one is filled by the
    // loop below.
    if (!m_server.doveadm({ "mailbox", "create", "-u", user, bigFolder })
        || !m_server.doveadm({ "save", "-u", user, "-m", bigFolder }, bigPath)
        || !m_server.doveadm({ "mailbox", "create", "-u", user, hostileFolder }))
        return false;
    const std::vector<QByteArray> hostile = hostileMessages();
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        const QString path = m_server.writeMessage("hostile-" + QString::number(i) + ".eml", hostile[i]);
        if (path.isEmpty()) {
            m_error = "cannot write a hostile message";
            return false;
        }
        if (!m_server.doveadm({ "save", "-u", user, "-m", hostileFolder }, path))
            return false;
    }
    std::vector<QByteArray> thread;
    // UIDs are handed out in order from 1 in a new folder, so the counter that generates a message
    // is also the UID a test finds it under.
    for (std::uint32_t uid = 1; uid <= attachmentsMessageCount; ++uid) {
        QByteArray message = "From: Sender <sender@example.org>\r\nTo: tester@example.org\r\n"
                             "Subject: Files "
            + QByteArray::number(uid)
            + "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"files\"\r\n\r\n"
              "--files\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nThe files.\r\n";
        // The text is part 1, so attachments start at part 2. The last message has parts 2 and 3,
        // the others part 2 alone.
        for (int part = 2; part <= (uid == attachmentsMessageCount ? 3 : 2); ++part) {
            message += "--files\r\nContent-Type: application/octet-stream; name=\"file" + QByteArray::number(part)
                + ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
            const QByteArray encoded = attachment(uid, part).toBase64();
            for (qsizetype at = 0; at < encoded.size(); at += 76)
                message += encoded.mid(at, 76) + "\r\n";
        }
        thread.push_back(message + "--files--\r\n");
    }
    return addFolder(attachmentsFolder, thread);
}

bool DovecotServer::start()
{
    return m_server.start() && fillMailboxes();
}

int connectionsTo(std::uint16_t port)
{
    int count = 0;
    const QDir descriptors("/proc/self/fd");
    for (const QString &name : descriptors.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        sockaddr_storage peer {};
        socklen_t length = sizeof peer;
        // getpeername() fails for files, pipes and listening or unconnected sockets, which are
        // thereby left out.
        if (!ok || ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
            continue;
        // The peer's port is compared, so a socket counts when its far end uses that port, not
        // when it is bound to the port itself.
        if (peer.ss_family == AF_INET && ntohs(reinterpret_cast<sockaddr_in *>(&peer)->sin_port) == port)
            ++count;
        else if (peer.ss_family == AF_INET6 && ntohs(reinterpret_cast<sockaddr_in6 *>(&peer)->sin6_port) == port)
            ++count;
    }
    return count;
}

} // namespace orvanta::test
