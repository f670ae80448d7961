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

constexpr int processDeadlineMs = 60000;
constexpr int greetingDeadlineMs = 30000;
constexpr qint64 bigAttachmentSize = 10 * 1024 * 1024;

QString program(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, { "/usr/sbin", "/usr/bin", "/sbin" });
    return path;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

struct Identity {
    uid_t mailUid;
    gid_t mailGid;
    QString loginUser;
    QString internalUser;
    QString internalGroup;
};

// Dovecot will not run its login processes as root; the package's users
// serve when we are root, and we ourselves otherwise.
bool identity(Identity &result, QString &error)
{
    if (geteuid() != 0) {
        const passwd *me = getpwuid(geteuid());
        const group *myGroup = getgrgid(getegid());
        if (!me || !myGroup) {
            error = "cannot name the current user";
            return false;
        }
        result = { me->pw_uid, me->pw_gid, me->pw_name, me->pw_name, myGroup->gr_name };
        return true;
    }
    const passwd *nobody = getpwnam("nobody");
    if (!nobody || !getpwnam("dovenull") || !getpwnam("dovecot") || !getgrnam("dovecot")) {
        error = "the users nobody, dovenull and dovecot are missing (is dovecot-imapd installed?)";
        return false;
    }
    result = { nobody->pw_uid, nobody->pw_gid, "dovenull", "dovecot", "dovecot" };
    return true;
}

int listenOnLoopback(std::uint16_t &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

DovecotServer::DovecotServer(Certificate certificate)
    : m_certificate(certificate)
    , m_password(("pw-" + QUuid::createUuid().toString(QUuid::WithoutBraces)).toStdString())
{
}

DovecotServer::~DovecotServer()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    for (int fd : m_listeners) {
        if (fd >= 0)
            ::close(fd);
    }
    if (!m_dir.isEmpty() && !qEnvironmentVariableIsSet("ORVANTA_KEEP_TEST_HOME"))
        QDir(m_dir).removeRecursively();
}

std::uint16_t DovecotServer::port(imapkit::ConnectionType type) const
{
    return m_ports[type == imapkit::ConnectionType::TLS ? 1 : 0];
}

imapkit::SessionConfiguration DovecotServer::configuration(imapkit::ConnectionType type) const
{
    imapkit::SessionConfiguration configuration;
    configuration.hostname = "localhost";
    configuration.port = port(type);
    configuration.username = username();
    configuration.password = password();
    configuration.connectionType = type;
    configuration.additionalTrustedCertificates = m_caPem;
    return configuration;
}

QString DovecotServer::log() const
{
    QFile file(m_dir + "/dovecot.log");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool DovecotServer::run(const QString &name, const QStringList &arguments, const QString &input)
{
    const QString path = program(name);
    if (path.isEmpty()) {
        m_error = name + " is not installed";
        return false;
    }
    QProcess process;
    process.setWorkingDirectory(m_dir);
    if (!input.isEmpty())
        process.setStandardInputFile(input);
    process.start(path, arguments);
    if (!process.waitForFinished(processDeadlineMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        m_error = name + " " + arguments.join(' ') + " failed: " + QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    return true;
}

bool DovecotServer::makeCertificates()
{
    const QStringList newKey = { "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes" };
    if (!run("openssl",
            QStringList { "req", "-x509" } + newKey
                + QStringList { "-keyout", "ca.key", "-out", "ca.crt", "-days", "2", "-subj", "/CN=Orvanta Test CA",
                    "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                    "keyUsage=critical,keyCertSign,cRLSign" }))
        return false;

    if (m_certificate == Certificate::SelfSigned) {
        if (!run("openssl",
                QStringList { "req", "-x509" } + newKey
                    + QStringList { "-keyout", "server.key", "-out", "server.crt", "-days", "2", "-subj",
                        "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-addext",
                        "extendedKeyUsage=serverAuth" }))
            return false;
    } else {
        const QString host = m_certificate == Certificate::Trusted ? "localhost" : "other.example";
        const QString names
            = m_certificate == Certificate::Trusted ? "DNS:localhost,IP:127.0.0.1" : "DNS:other.example";
        if (!writeFile(m_dir + "/server.ext",
                ("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                 "subjectAltName="
                    + names + "\n")
                    .toUtf8())
            || !run("openssl",
                QStringList { "req", "-new" } + newKey
                    + QStringList { "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=" + host })
            || !run("openssl",
                { "x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                    "server.crt", "-days", "2", "-extfile", "server.ext" }))
            return false;
    }
    QFile ca(m_dir + "/ca.crt");
    if (!ca.open(QIODevice::ReadOnly)) {
        m_error = "no test CA certificate";
        return false;
    }
    m_caPem = ca.readAll().toStdString();
    return true;
}

bool DovecotServer::writeConfiguration()
{
    Identity who;
    if (!identity(who, m_error))
        return false;
    const QString home = m_dir + "/home/" + QString::fromStdString(username());
    if (!QDir().mkpath(home) || !QDir().mkpath(m_dir + "/run") || !QDir().mkpath(m_dir + "/state")) {
        m_error = "cannot make the server's folders";
        return false;
    }
    if (geteuid() == 0
        && (::chown(home.toLocal8Bit().constData(), who.mailUid, who.mailGid) != 0
            || ::chown((m_dir + "/home").toLocal8Bit().constData(), who.mailUid, who.mailGid) != 0)) {
        m_error = "cannot give the mail store to the mail user";
        return false;
    }
    if (!writeFile(m_dir + "/users", QByteArray::fromStdString(username() + ":{PLAIN}" + m_password + "::::::\n"))) {
        m_error = "cannot write the users file";
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        m_listeners[i] = listenOnLoopback(m_ports[i]);
        if (m_listeners[i] < 0) {
            m_error = "cannot listen on a loopback port";
            return false;
        }
    }
    const QString config = QString(R"(# Made by the tests for one run; see DovecotServer.
base_dir = %1/run
state_dir = %1/state
log_path = %1/dovecot.log
protocols = imap
listen = 127.0.0.1
ssl = required
ssl_cert = <%1/server.crt
ssl_key = <%1/server.key
auth_mechanisms = plain login
# Refused logins answer at once rather than after the usual delay.
auth_failure_delay = 0
default_login_user = %2
default_internal_user = %3
default_internal_group = %4
first_valid_uid = %5
first_valid_gid = %6
mail_location = maildir:~/Maildir
namespace inbox {
  inbox = yes
}
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u %1/users
}
userdb {
  driver = static
  args = uid=%5 gid=%6 home=%1/home/%u
}
# No chroot, which only root may do: the tests also run as other users.
service anvil {
  chroot =
}
# Both listeners come in as sockets bound by the tests (systemd's protocol).
service imap-login {
  chroot =
  inet_listener imap {
    address = 127.0.0.1
    port = %7
  }
  inet_listener imaps {
    address = 127.0.0.1
    port = %8
    ssl = yes
  }
}
)")
                               .arg(m_dir, who.loginUser, who.internalUser, who.internalGroup)
                               .arg(who.mailUid)
                               .arg(who.mailGid)
                               .arg(m_ports[0])
                               .arg(m_ports[1]);
    if (!writeFile(m_dir + "/dovecot.conf", config.toUtf8())) {
        m_error = "cannot write dovecot.conf";
        return false;
    }
    return true;
}

bool DovecotServer::spawn()
{
    const QString dovecot = program("dovecot");
    if (dovecot.isEmpty()) {
        m_error = "dovecot is not installed";
        return false;
    }
    // Dovecot takes sockets 3 and 4 when LISTEN_FDS says so and LISTEN_PID is
    // its own pid, which only a shell that then execs it can know.
    int high[2];
    for (int i = 0; i < 2; ++i)
        high[i] = ::fcntl(m_listeners[i], F_DUPFD_CLOEXEC, 10);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const QByteArray output = (m_dir + "/dovecot.out").toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, high[0], 3);
    posix_spawn_file_actions_adddup2(&actions, high[1], 4);

    std::vector<QByteArray> environment;
    for (char **entry = environ; *entry; ++entry) {
        if (qstrncmp(*entry, "LISTEN_", 7) != 0)
            environment.emplace_back(*entry);
    }
    environment.emplace_back("LISTEN_FDS=2");
    std::vector<char *> envp;
    for (QByteArray &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const QByteArray dovecotPath = dovecot.toLocal8Bit();
    const QByteArray configPath = (m_dir + "/dovecot.conf").toLocal8Bit();
    const char *argv[] = { "/bin/sh", "-c", "LISTEN_PID=$$ exec \"$0\" -F -c \"$1\"", dovecotPath.constData(),
        configPath.constData(), nullptr };
    pid_t pid = -1;
    const int r = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char **>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : high)
        ::close(fd);
    // Only Dovecot holds the listeners now: if it dies, connections are refused.
    for (int &fd : m_listeners) {
        ::close(fd);
        fd = -1;
    }
    if (r != 0) {
        m_error = "cannot start dovecot: " + QString::fromLocal8Bit(strerror(r));
        return false;
    }
    m_pid = pid;
    return true;
}

bool DovecotServer::awaitGreeting()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_ports[0]);
    QByteArray greeting;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        pollfd readable { fd, POLLIN, 0 };
        while (!greeting.contains('\n') && ::poll(&readable, 1, greetingDeadlineMs) == 1) {
            char buffer[512];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            greeting.append(buffer, n);
        }
    }
    ::close(fd);
    if (!greeting.startsWith("* OK")) {
        QFile output(m_dir + "/dovecot.out");
        output.open(QIODevice::ReadOnly);
        m_error = "dovecot did not greet: " + QString::fromUtf8(greeting) + "\n" + QString::fromUtf8(output.readAll())
            + "\n" + log();
        return false;
    }
    return true;
}

QByteArray DovecotServer::bigAttachment()
{
    QByteArray bytes(bigAttachmentSize, Qt::Uninitialized);
    std::uint32_t value = 0x2545F491;
    for (qint64 i = 0; i < bytes.size(); ++i) {
        value = value * 1664525u + 1013904223u;
        bytes[i] = char(value >> 24);
    }
    return bytes;
}

std::vector<QByteArray> DovecotServer::hostileMessages()
{
    const QByteArray to = "To: tester@example.org\r\n";
    const QByteArray plainBody = "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nHostile.\r\n";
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
    for (int i = 0; i < hostileNestingDepth; ++i)
        nested += "Content-Type: multipart/mixed; boundary=\"b" + QByteArray::number(i) + "\"\r\n\r\n--b"
            + QByteArray::number(i) + "\r\n";
    nested += "Content-Type: text/plain\r\n\r\nAt the bottom.\r\n";
    for (int i = hostileNestingDepth - 1; i >= 0; --i)
        nested += "--b" + QByteArray::number(i) + "--\r\n";
    messages.push_back(nested);
    return messages;
}

QString DovecotServer::writeMessage(const QString &name, const QByteArray &message)
{
    const QString path = m_dir + "/" + name;
    return writeFile(path, message) ? path : QString();
}

bool DovecotServer::doveadm(const QStringList &arguments, const QString &input)
{
    return run("doveadm", QStringList { "-c", m_dir + "/dovecot.conf" } + arguments, input);
}

bool DovecotServer::addFlags(const QString &folder, std::uint32_t uid, const QString &flags)
{
    return doveadm({ "flags", "add", "-u", QString::fromStdString(username()), flags, "mailbox", folder, "uid",
        QString::number(uid) });
}

bool DovecotServer::kick()
{
    return doveadm({ "kick", QString::fromStdString(username()) });
}

bool DovecotServer::addFolder(const QString &folder, const std::vector<QByteArray> &messages)
{
    if (!doveadm({ "mailbox", "create", "-u", QString::fromStdString(username()), folder }))
        return false;
    Identity who;
    if (!identity(who, m_error))
        return false;
    const QByteArray box
        = (m_dir + "/home/" + QString::fromStdString(username()) + "/Maildir/." + folder).toLocal8Bit();
    for (const char *sub : { "", "/new", "/cur", "/tmp" }) {
        const QByteArray path = box + sub;
        if (!QDir().mkpath(QString::fromLocal8Bit(path))
            || (geteuid() == 0 && ::chown(path.constData(), who.mailUid, who.mailGid) != 0)) {
            m_error = "cannot make the folder " + folder;
            return false;
        }
    }
    for (std::size_t i = 0; i < messages.size(); ++i) {
        // Names in delivery order, so that the UIDs follow the list.
        const QByteArray path = box + "/new/" + QByteArray::number(qint64(1700000000 + i)) + ".M"
            + QByteArray::number(qint64(i)) + ".orvanta";
        if (!writeFile(QString::fromLocal8Bit(path), messages[i])
            || (geteuid() == 0 && ::chown(path.constData(), who.mailUid, who.mailGid) != 0)) {
            m_error = "cannot write a message of " + folder;
            return false;
        }
    }
    return true;
}

bool DovecotServer::fillMailboxes()
{
    const QString user = QString::fromStdString(username());
    const QDir fixtures(ORVANTA_IMAP_FIXTURES_DIR);
    const QStringList messages = fixtures.entryList({ "*.eml" }, QDir::Files, QDir::Name);
    if (messages.size() != inboxMessageCount) {
        m_error = "expected " + QString::number(inboxMessageCount) + " fixtures in " + fixtures.path();
        return false;
    }
    for (const QString &message : messages) {
        if (!doveadm({ "save", "-u", user, "-m", "INBOX" }, fixtures.filePath(message)))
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
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        big += encoded.mid(at, 76) + "\r\n";
    big += "--big-boundary--\r\n";
    const QString bigPath = writeMessage("big.eml", big);
    if (bigPath.isEmpty()) {
        m_error = "cannot write the big message";
        return false;
    }
    if (!doveadm({ "mailbox", "create", "-u", user, bigFolder })
        || !doveadm({ "save", "-u", user, "-m", bigFolder }, bigPath)
        || !doveadm({ "mailbox", "create", "-u", user, hostileFolder }))
        return false;
    const std::vector<QByteArray> hostile = hostileMessages();
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        const QString path = writeMessage("hostile-" + QString::number(i) + ".eml", hostile[i]);
        if (path.isEmpty()) {
            m_error = "cannot write a hostile message";
            return false;
        }
        if (!doveadm({ "save", "-u", user, "-m", hostileFolder }, path))
            return false;
    }
    return true;
}

bool DovecotServer::start()
{
    const QByteArray base = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
    QByteArray pattern = base + "/orvanta-dovecot-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        m_error = "cannot make a folder for dovecot";
        return false;
    }
    m_dir = QString::fromLocal8Bit(pattern);
    // The login and mail processes run as other users and must reach inside.
    ::chmod(pattern.constData(), 0755);
    return makeCertificates() && writeConfiguration() && spawn() && awaitGreeting() && fillMailboxes();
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
        if (!ok || ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
            continue;
        if (peer.ss_family == AF_INET && ntohs(reinterpret_cast<sockaddr_in *>(&peer)->sin_port) == port)
            ++count;
        else if (peer.ss_family == AF_INET6 && ntohs(reinterpret_cast<sockaddr_in6 *>(&peer)->sin6_port) == port)
            ++count;
    }
    return count;
}

} // namespace orvanta::test
