/*
 * Checks, opens and removes entries beneath a root folder while refusing symbolic links on the
 * way. stepsBelow() turns a path into names under the root, and both ways of walking build on it.
 * linkBelow() inspects the names by path, so its answer holds only for that moment;
 * ownFileExists() and removeLinkAt() use it. openBelow() walks by descriptor, so the file it
 * checked is the file it returns; openOwnFile() and, through it, readOwnFile() rely on that.
 */
#include "SupportingFiles/OwnFolderFiles.h"

#include "SupportingFiles/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace orvanta {

namespace {

// The names from root down to path, or none when path is not below root.
std::optional<QStringList> stepsBelow(const QString &root, const QString &path)
{
    const QString folder = QDir::cleanPath(root);
    const QString file = QDir::cleanPath(path);
    // The closing slash keeps siblings out: with root /a/b the prefix is /a/b/, which /a/bc/x does
    // not match. The root / already ends in one.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (folder.isEmpty() || !file.startsWith(prefix) || file.size() == prefix.size())
        return std::nullopt;
    const QStringList steps = file.mid(prefix.size()).split(QLatin1Char('/'));
    // cleanPath() can leave leading ".." names in relative paths: root ".." with path "../../x"
    // would otherwise yield the steps ".." and "x".
    if (steps.contains(QLatin1String("..")) || steps.contains(QString()))
        return std::nullopt;
    return steps;
}

// Owns one file descriptor and closes it on destruction; a negative value means none. Copying is
// barred because two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    // Gives the descriptor up without closing it, so closing becomes the caller's duty.
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

bool isLinkAt(int folder, const QString &name)
{
    struct stat status { };
    return ::fstatat(folder, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(status.st_mode);
}

void warnLink(const QString &link, const QString &path)
{
    qCWarning(systemLog) << "Refused a symbolic link in the way of" << path << "at" << link;
}

enum class Opened { file, missing, link, failed };

// Opens path below root one step at a time, never following a link; fd is
// the file's (read only) when opened. link is set to the link met.
Opened openBelow(const QString &root, const QString &path, Descriptor &fd, QString &link)
{
    const std::optional<QStringList> steps = stepsBelow(root, path);
    if (!steps) {
        qCWarning(systemLog) << "Refused a path outside its folder" << path;
        return Opened::failed;
    }
    // O_NOFOLLOW is left out here alone, since the root itself may be a link.
    Descriptor folder(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return errno == ENOENT ? Opened::missing : Opened::failed;
    QString reached = QDir::cleanPath(root);
    for (qsizetype i = 0; i < steps->size(); ++i) {
        const QString &name = steps->at(i);
        reached += QLatin1Char('/') + name;
        const bool last = i + 1 == steps->size();
        // O_NOFOLLOW guards just the final component of a name, which is why each open takes a
        // single name relative to the folder already held. For /r and a/b.png, a is opened as a
        // folder inside /r, then b.png inside a.
        const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (last ? 0 : O_DIRECTORY);
        const int next = ::openat(folder.get(), QFile::encodeName(name).constData(), flags);
        if (next < 0) {
            // Saved first, because the fstatat() in isLinkAt() may overwrite errno.
            const int error = errno;
            // The error number alone does not tell: a link met where a folder is wanted can fail
            // with ENOTDIR, just as a plain file does. So the entry itself is examined.
            if (isLinkAt(folder.get(), name)) {
                link = reached;
                return Opened::link;
            }
            return error == ENOENT ? Opened::missing : Opened::failed;
        }
        // Closes the parent folder, which was needed until its child had been opened.
        folder.reset(next);
    }
    struct stat status { };
    // The last step was opened without O_DIRECTORY and may still be a folder, so the type is
    // checked on the open descriptor rather than by path.
    if (::fstat(folder.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return Opened::failed;
    fd.reset(folder.release());
    return Opened::file;
}

} // namespace

std::optional<QString> linkBelow(const QString &root, const QString &path)
{
    const std::optional<QStringList> steps = stepsBelow(root, path);
    if (!steps)
        return QDir::cleanPath(path);
    QString reached = QDir::cleanPath(root);
    for (const QString &name : *steps) {
        reached += QLatin1Char('/') + name;
        struct stat status { };
        // lstat() describes the link itself, where stat() would describe its target and hide it.
        if (::lstat(QFile::encodeName(reached).constData(), &status) != 0)
            return std::nullopt; // nothing further down
        if (S_ISLNK(status.st_mode))
            return reached;
    }
    return std::nullopt;
}

bool reachableWithoutLink(const QString &root, const QString &path)
{
    const std::optional<QString> link = linkBelow(root, path);
    if (!link)
        return true;
    warnLink(*link, path);
    return false;
}

bool ownFileExists(const QString &root, const QString &path)
{
    if (!reachableWithoutLink(root, path))
        return false;
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

std::unique_ptr<QFile> openOwnFile(const QString &root, const QString &path)
{
    Descriptor fd;
    QString link;
    switch (openBelow(root, path, fd, link)) {
    case Opened::missing:
        return nullptr;
    case Opened::link:
        warnLink(link, path);
        return nullptr;
    case Opened::failed:
        qCWarning(systemLog) << "Failed to read" << path << std::strerror(errno);
        return nullptr;
    case Opened::file:
        break;
    }
    auto file = std::make_unique<QFile>();
    // With AutoCloseHandle the QFile closes the descriptor, so fd must give it up to avoid a
    // second close.
    if (!file->open(fd.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        qCWarning(systemLog) << "Failed to read" << path << file->errorString();
        return nullptr;
    }
    return file;
}

std::optional<QByteArray> readOwnFile(const QString &root, const QString &path)
{
    const std::unique_ptr<QFile> file = openOwnFile(root, path);
    if (!file)
        return std::nullopt;
    const QByteArray bytes = file->readAll();
    // readAll() has no failure result of its own; error() tells an empty file from a failed read.
    if (file->error() != QFileDevice::NoError) {
        qCWarning(systemLog) << "Failed to read" << path << file->errorString();
        return std::nullopt;
    }
    return bytes;
}

bool removeLinkAt(const QString &root, const QString &path)
{
    const std::optional<QString> link = linkBelow(root, path);
    if (!link)
        return true;
    warnLink(*link, path);
    // For a path outside root, linkBelow() answers with that path itself; this second stepsBelow()
    // keeps it from being unlinked.
    if (stepsBelow(root, *link) && ::unlink(QFile::encodeName(*link).constData()) == 0)
        return true;
    qCWarning(systemLog) << "Failed to remove the link" << *link << std::strerror(errno);
    return false;
}

} // namespace orvanta
