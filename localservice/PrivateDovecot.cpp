/*
 * Runs a throwaway IMAP server in a temporary folder. Starting is a chain of steps that build on
 * each other: certificates go into the folder, sockets are bound and a configuration names their
 * ports, a child process inherits those sockets, and a first connection proves that it serves. The
 * openssl and doveadm programs go through one helper that waits for them to end, while the server
 * is spawned by hand because it needs chosen descriptors and environment variables. The mail and
 * folder helpers use the same folder and configuration, so they need a successful start first.
 */
#include "localservice/PrivateDovecot.h"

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
#include <cstring>

extern char **environ;

namespace orvanta::localservice {

namespace {

// The first limit covers a whole openssl or doveadm run. The second covers one wait for bytes of
// the greeting and starts again after each piece that arrives.
constexpr int processDeadlineMs = 60000;
constexpr int greetingDeadlineMs = 30000;

// The search path comes first, then the system folders, since an ordinary user's PATH often leaves
// out /usr/sbin, where server programs live. An empty result means not found, and callers turn
// that into an error text.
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

// The mail ids own the Maildir files and go into the configuration as the uid and gid of the mail
// user. The three names fill Dovecot's default_* user and group settings.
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
        // getpwuid and getgrgid return records in storage the C library reuses, so the names are
        // copied into QStrings here instead of keeping the pointers.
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

// Returns a listening descriptor that the caller owns, or -1 with port left as it was. The address
// holds port 0, so the kernel picks a free port at bind and getsockname reads it back into the
// same structure.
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

PrivateDovecot::PrivateDovecot(Options options)
    : m_options(std::move(options))
    , m_password("pw-" + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

// Dovecot must have ended before its folder is removed, or it could still be writing there.
// Listeners are still open here only when start gave up before spawn closed them.
PrivateDovecot::~PrivateDovecot()
{
    stop();
    for (int fd : m_listeners) {
        if (fd >= 0)
            ::close(fd);
    }
    // The check for an empty name matters: QDir takes an empty path as the working directory, and
    // that is what would be deleted if start never made a folder.
    if (!m_dir.isEmpty() && !qEnvironmentVariableIsSet("ORVANTA_KEEP_TEST_HOME"))
        QDir(m_dir).removeRecursively();
}

void PrivateDovecot::stop()
{
    // Besides making a second call harmless, this keeps -1 away from kill, which would take it as
    // every process we may signal. The pid is Dovecot's own, because setpriv and the shell replace
    // themselves by exec.
    if (m_pid <= 0)
        return;
    ::kill(pid_t(m_pid), SIGTERM);
    int status = 0;
    ::waitpid(pid_t(m_pid), &status, 0);
    m_pid = -1;
}

QString PrivateDovecot::caCertificateFile() const
{
    return m_dir + "/ca.crt";
}

QString PrivateDovecot::log() const
{
    QFile file(m_dir + "/dovecot.log");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Runs a program to its end inside m_dir, which is why the openssl arguments can be bare file
// names. On failure m_error gets the command line and its error output, and output stays
// untouched.
bool PrivateDovecot::run(const QString &name, const QStringList &arguments, const QString &input, QByteArray *output)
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
    // waitForFinished is false both for a program that could not start and for one past the
    // deadline; in the latter case the QProcess destructor kills it. The exit code means something
    // only after a normal exit, so that is tested first.
    if (!process.waitForFinished(processDeadlineMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        m_error = name + " " + arguments.join(' ') + " failed: " + QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

bool PrivateDovecot::makeCertificates()
{
    // A P-256 key without a passphrase (-nodes), since nobody is there to type one when Dovecot
    // loads it.
    const QStringList newKey = { "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes" };
    if (!run("openssl",
            QStringList { "req", "-x509" } + newKey
                + QStringList { "-keyout", "ca.key", "-out", "ca.crt", "-days", "2", "-subj", "/CN=Orvanta Test CA",
                    "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                    "keyUsage=critical,keyCertSign,cRLSign" }))
        return false;

    // The CA above is made in this case too, so caCertificatePem() still returns a certificate,
    // but one that did not sign the server's. A client that trusts just that CA must refuse the
    // connection.
    if (m_options.certificate == Certificate::SelfSigned) {
        if (!run("openssl",
                QStringList { "req", "-x509" } + newKey
                    + QStringList { "-keyout", "server.key", "-out", "server.crt", "-days", "2", "-subj",
                        "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-addext",
                        "extendedKeyUsage=serverAuth" }))
            return false;
    } else {
        // With OtherHost the chain leads to the test CA as it does for Trusted, and only the name
        // differs: a client connecting to localhost finds other.example, so its host name check is
        // what fails.
        const QString host = m_options.certificate == Certificate::Trusted ? "localhost" : "other.example";
        const QString names
            = m_options.certificate == Certificate::Trusted ? "DNS:localhost,IP:127.0.0.1" : "DNS:other.example";
        // The extensions go in a file of their own because "openssl x509 -req" does not copy them
        // from the request by default. Without it the certificate would lack the subjectAltName
        // that clients match.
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
    m_caPem = ca.readAll();
    return true;
}

// The order counts: the sockets are bound before the configuration text is built, because it has
// to name the ports the kernel picked.
bool PrivateDovecot::writeConfiguration()
{
    Identity who;
    if (!identity(who, m_error))
        return false;
    const QString home = m_dir + "/home/" + m_options.username;
    if (!QDir().mkpath(home) || !QDir().mkpath(m_dir + "/run") || !QDir().mkpath(m_dir + "/state")) {
        m_error = "cannot make the server's folders";
        return false;
    }
    // Only root may give files away, and only then does the mail user differ from us. Otherwise
    // the folders already belong to the right user.
    if (geteuid() == 0
        && (::chown(home.toLocal8Bit().constData(), who.mailUid, who.mailGid) != 0
            || ::chown((m_dir + "/home").toLocal8Bit().constData(), who.mailUid, who.mailGid) != 0)) {
        m_error = "cannot give the mail store to the mail user";
        return false;
    }
    // One passwd-file line, such as "tester:{PLAIN}pw-...::::::". The remaining fields stay empty
    // because the static userdb supplies uid, gid and home. The password is hex digits and dashes
    // after its prefix, so it cannot contain the separating colon.
    if (!writeFile(
            m_dir + "/users", QByteArray((m_options.username + ":{PLAIN}" + m_password + "::::::\n").toUtf8()))) {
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
    // The first arg call fills %1 to %4 together, and the later ones each take the lowest number
    // left, %5 to %8, so their order must match the text. Dovecot's own %u survives because arg
    // only looks for digits (or L and digits) after the percent sign.
    const QString config = QString(R"(# Made for one run; see PrivateDovecot.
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
# No chroot, which only root may do: it also runs as other users.
service anvil {
  chroot =
}
# Both listeners come in as sockets bound by its starter (systemd's protocol).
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

bool PrivateDovecot::spawn()
{
    const QString dovecot = program("dovecot");
    if (dovecot.isEmpty()) {
        m_error = "dovecot is not installed";
        return false;
    }
    // Dovecot takes sockets 3 and 4 when LISTEN_FDS says so and LISTEN_PID is
    // its own pid, which only a shell that then execs it can know.
    int high[2];
    // Copies at 10 or above keep the two dup2 actions below from treading on each other. Were the
    // listeners 4 and 3, moving 4 to 3 would overwrite the second before it was copied. The copies
    // close on exec, while the dup2 results at 3 and 4 stay open.
    for (int i = 0; i < 2; ++i)
        high[i] = ::fcntl(m_listeners[i], F_DUPFD_CLOEXEC, 10);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const QByteArray output = (m_dir + "/dovecot.out").toLocal8Bit();
    // Standard output goes to a file and standard error follows it there, so the open must come
    // before the dup2. awaitGreeting quotes this file when the server does not answer.
    posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, high[0], 3);
    posix_spawn_file_actions_adddup2(&actions, high[1], 4);

    std::vector<QByteArray> environment;
    // Drops any LISTEN_ variables we were started with ourselves, since an inherited LISTEN_PID or
    // LISTEN_FDNAMES would describe other sockets than these two.
    for (char **entry = environ; *entry; ++entry) {
        if (qstrncmp(*entry, "LISTEN_", 7) != 0)
            environment.emplace_back(*entry);
    }
    environment.emplace_back("LISTEN_FDS=2");
    // These pointers, like those in argv below, point into the byte arrays above, which must stay
    // alive and unchanged until posix_spawn returns. Both lists end with a null pointer.
    std::vector<char *> envp;
    for (QByteArray &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const QByteArray dovecotPath = dovecot.toLocal8Bit();
    const QByteArray configPath = (m_dir + "/dovecot.conf").toLocal8Bit();
    // setpriv sets the parent-death signal, which the exec'd shell and Dovecot keep.
    const QString setpriv = m_options.stopWithParent ? program("setpriv") : QString();
    if (m_options.stopWithParent && setpriv.isEmpty()) {
        posix_spawn_file_actions_destroy(&actions);
        m_error = "setpriv is not installed";
        return false;
    }
    const QByteArray setprivPath = setpriv.toLocal8Bit();
    std::vector<const char *> argv;
    if (m_options.stopWithParent)
        argv.insert(argv.end(), { setprivPath.constData(), "--pdeathsig", "TERM" });
    // The shell receives the program as $0 and the configuration as $1, so spaces in either path
    // need no quoting. $$ is the shell's pid, which exec keeps, and -F holds Dovecot in the
    // foreground, so m_pid stays the right process to signal.
    argv.insert(argv.end(),
        { "/bin/sh", "-c", "LISTEN_PID=$$ exec \"$0\" -F -c \"$1\"", dovecotPath.constData(), configPath.constData(),
            nullptr });
    pid_t pid = -1;
    const int r = posix_spawn(&pid, argv.front(), &actions, nullptr, const_cast<char **>(argv.data()), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : high)
        ::close(fd);
    // Only Dovecot holds the listeners now: if it dies, connections are refused.
    for (int &fd : m_listeners) {
        ::close(fd);
        fd = -1;
    }
    // posix_spawn returns the error number instead of setting errno. A failure after the first
    // program has started, such as the shell being unable to exec Dovecot, shows only when the
    // greeting does not come.
    if (r != 0) {
        m_error = "cannot start dovecot: " + QString::fromLocal8Bit(strerror(r));
        return false;
    }
    m_pid = pid;
    return true;
}

// Uses the STARTTLS port because it greets in plain text, while the TLS port would wait for a
// handshake. The connection can succeed before Dovecot accepts it, since the socket already
// listens, so only the greeting itself proves that the server works.
bool PrivateDovecot::awaitGreeting()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_ports[0]);
    QByteArray greeting;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        pollfd readable { fd, POLLIN, 0 };
        // The line may arrive in pieces, so reading goes on until a newline, a wait that times
        // out, or the connection's end.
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

QString PrivateDovecot::writeMessage(const QString &name, const QByteArray &message)
{
    const QString path = m_dir + "/" + name;
    return writeFile(path, message) ? path : QString();
}

bool PrivateDovecot::addFolder(const QString &folder, const std::vector<QByteArray> &messages)
{
    const bool inbox = folder == QLatin1String("INBOX");
    if (!inbox && !doveadm({ "mailbox", "create", "-u", m_options.username, folder }))
        return false;
    Identity who;
    if (!identity(who, m_error))
        return false;
    // INBOX is the Maildir itself and other folders are dotted folders inside it, so "Archive"
    // lives in Maildir/.Archive.
    const QByteArray box
        = (m_dir + "/home/" + m_options.username + "/Maildir" + (inbox ? QString() : "/." + folder)).toLocal8Bit();
    // The empty entry stands for the folder itself and comes first, so it also gets the mail user
    // as owner. mkpath succeeds for folders that exist already, as after the doveadm call above.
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

bool PrivateDovecot::doveadm(const QStringList &arguments, const QString &input, QByteArray *output)
{
    return run("doveadm", QStringList { "-c", m_dir + "/dovecot.conf" } + arguments, input, output);
}

// The part after "=" becomes the number, so the output below gives 1734450000. Without a "="
// value(1) is empty and toUInt yields 0, the same answer as for a failed command.
quint32 PrivateDovecot::uidValidity(const QString &folder)
{
    QByteArray output;
    if (!doveadm({ "mailbox", "status", "-u", m_options.username, "uidvalidity", folder }, {}, &output))
        return 0;
    // "uidvalidity=1734450000"
    return output.trimmed().split('=').value(1).toUInt();
}

bool PrivateDovecot::start()
{
    const QByteArray base = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
    // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the real folder name. It
    // creates the folder for its owner alone, which is why the mode is widened below.
    QByteArray pattern = base + "/orvanta-dovecot-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        m_error = "cannot make a folder for dovecot";
        return false;
    }
    m_dir = QString::fromLocal8Bit(pattern);
    // The login and mail processes run as other users and must reach inside.
    ::chmod(pattern.constData(), 0755);
    return makeCertificates() && writeConfiguration() && spawn() && awaitGreeting();
}

} // namespace orvanta::localservice
