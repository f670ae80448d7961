#include "Mail/Records/AttachmentFiles.h"

#include "Configuration/CoreManager.h"
#include "SupportingFiles/OwnFolderFiles.h"
#include "SupportingFiles/SafeFileNames.h"
#include "SupportingFiles/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orvanta {

QString attachmentsDirectory(const std::optional<QString> &messageId, const std::optional<QString> &draftId)
{
    return attachmentsDirectory(CoreManager::sharedConfiguration()->messagesDirectory(), messageId, draftId);
}

QString attachmentsDirectory(
    const QString &folder, const std::optional<QString> &messageId, const std::optional<QString> &draftId)
{
    const std::optional<QString> &id = messageId ? messageId : draftId;
    if (!id)
        return folder;
    // The configuration may name its folder with or without the final "/".
    const QString separator = folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    return folder + separator + safeFolderName(*id) + QLatin1Char('/');
}

namespace {

QString messagesRoot()
{
    return CoreManager::sharedConfiguration()->messagesDirectory();
}

// A folder below the messages folder is written only when no link leads
// there; one outside it is the user's choice (and every folder is, before
// the library knows its folders).
bool folderAllowed(const QDir &folder)
{
    if (!CoreManager::configured())
        return true;
    const QString root = QDir::cleanPath(messagesRoot());
    const QString path = QDir::cleanPath(folder.absolutePath());
    if (path == root || !path.startsWith(root + QLatin1Char('/')))
        return true;
    return reachableWithoutLink(root, path);
}

// The target of a write: a local file whose path names no parent folder, so
// that what follows the folder cannot climb out of it.
std::optional<QFileInfo> targetOf(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return std::nullopt;
    return QFileInfo(path);
}

bool makeFolder(const QDir &folder)
{
    if (folder.exists() || QDir().mkpath(folder.absolutePath()))
        return true;
    qCWarning(systemLog) << "Failed to create directory" << folder.absolutePath();
    return false;
}

// Nothing at all under that name, not even a dangling link.
bool isFree(const QString &path)
{
    const QFileInfo info(path);
    return !info.exists() && !info.isSymLink();
}

// The candidates in order: the target itself, then the numbered safe name.
QString candidate(const QFileInfo &target, const QString &safeName, int number)
{
    if (number == 0)
        return target.absoluteFilePath();
    return pathInside(target.absolutePath(), numberedFileName(safeName, number)).value_or(QString());
}

// Moves from to to unless something is there already; errno tells why not.
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray destination = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, destination.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails just the same on any
    // entry in the way.
    if (::link(source.constData(), destination.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
}

// Opens the temporary file and writes data into it whole, flushed to disk.
bool writeTemporary(QTemporaryFile &temporary, const QByteArray &data, const QDir &folder)
{
    if (!temporary.open() || temporary.write(data) != data.size() || !temporary.flush()) {
        qCWarning(systemLog) << "Failed to save attachment in" << folder.absolutePath() << temporary.errorString();
        return false;
    }
    ::fsync(temporary.handle());
    return true;
}

QString temporaryTemplate(const QDir &folder)
{
    return folder.filePath(QStringLiteral(".orvanta-save-XXXXXX"));
}

} // namespace

std::optional<QByteArray> readOwnAttachmentFile(const QString &path)
{
    return readOwnFile(messagesRoot(), path);
}

std::unique_ptr<QFile> openOwnAttachmentFile(const QString &path)
{
    return openOwnFile(messagesRoot(), path);
}

bool ownAttachmentFileExists(const QString &path)
{
    return ownFileExists(messagesRoot(), path);
}

std::optional<QString> attachmentFilePath(const QUrl &url, const QString &name)
{
    const std::optional<QFileInfo> target = targetOf(url);
    if (!target) {
        qCWarning(systemLog) << "Failed to save attachment: refused the location" << url.toString();
        return std::nullopt;
    }
    if (!folderAllowed(target->absoluteDir()) || !makeFolder(target->absoluteDir()))
        return std::nullopt;
    const QString safeName = safeFileName(name);
    for (int number = 0;; ++number) {
        const QString path = candidate(*target, safeName, number);
        if (path.isEmpty())
            return std::nullopt; // a safe name always joins; kept from looping all the same
        if (isFree(path))
            return path;
    }
}

std::optional<QUrl> writeAttachmentFile(const QByteArray &data, const QUrl &url, const QString &name)
{
    const std::optional<QFileInfo> target = targetOf(url);
    if (!target) {
        qCWarning(systemLog) << "Failed to save attachment: refused the location" << url.toString();
        return std::nullopt;
    }
    const QDir folder = target->absoluteDir();
    if (!folderAllowed(folder))
        return std::nullopt;
    makeFolder(folder); // a failure shows in the write below

    // Written whole beside the target first, then moved into the first free
    // name in one step that never replaces an entry, so a file that appears
    // meanwhile, or a link planted there, is left alone.
    QTemporaryFile temporary(temporaryTemplate(folder));
    if (!writeTemporary(temporary, data, folder))
        return std::nullopt;
    const QString safeName = safeFileName(name);
    for (int number = 0;; ++number) {
        const QString path = candidate(*target, safeName, number);
        if (path.isEmpty())
            return std::nullopt; // a safe name always joins; kept from looping all the same
        if (!isFree(path))
            continue;
        if (renameNoReplace(temporary.fileName(), path)) {
            temporary.setAutoRemove(false);
            return QUrl::fromLocalFile(path);
        }
        if (errno != EEXIST) {
            qCWarning(systemLog) << "Failed to save attachment" << path << std::strerror(errno);
            return std::nullopt;
        }
    }
}

std::optional<QUrl> writeOwnAttachmentFile(const QByteArray &data, const QString &path)
{
    const std::optional<QFileInfo> target = targetOf(QUrl::fromLocalFile(path));
    if (!target) {
        qCWarning(systemLog) << "Failed to save attachment: refused the location" << path;
        return std::nullopt;
    }
    const QString file = target->absoluteFilePath();
    const QUrl written = QUrl::fromLocalFile(file);
    if (!removeLinkAt(messagesRoot(), file))
        return std::nullopt;
    if (!isFree(file))
        return written;
    const QDir folder = target->absoluteDir();
    makeFolder(folder); // a failure shows in the write below
    QTemporaryFile temporary(temporaryTemplate(folder));
    if (!writeTemporary(temporary, data, folder))
        return std::nullopt;
    // Never replacing an entry: one that appeared meanwhile is this file too.
    if (renameNoReplace(temporary.fileName(), file)) {
        temporary.setAutoRemove(false);
        return written;
    }
    if (errno == EEXIST)
        return written;
    qCWarning(systemLog) << "Failed to save attachment" << file << std::strerror(errno);
    return std::nullopt;
}

std::optional<QUrl> replaceOwnAttachmentFile(const QByteArray &data, const QString &path)
{
    const std::optional<QFileInfo> target = targetOf(QUrl::fromLocalFile(path));
    if (!target) {
        qCWarning(systemLog) << "Failed to save attachment: refused the location" << path;
        return std::nullopt;
    }
    const QString file = target->absoluteFilePath();
    if (!removeLinkAt(messagesRoot(), file))
        return std::nullopt;
    const QDir folder = target->absoluteDir();
    makeFolder(folder); // a failure shows in the write below
    QTemporaryFile temporary(temporaryTemplate(folder));
    if (!writeTemporary(temporary, data, folder))
        return std::nullopt;
    // A rename replaces the entry itself, a link planted meanwhile included.
    if (::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(file).constData()) != 0) {
        qCWarning(systemLog) << "Failed to save attachment" << file << std::strerror(errno);
        return std::nullopt;
    }
    temporary.setAutoRemove(false);
    return QUrl::fromLocalFile(file);
}

} // namespace orvanta
