/*
 * Builds the folder paths of signature pictures and confines file access to the configured root.
 * An account id becomes a folder name only once isPlainIdentifier() accepts it. Reading, checking
 * and preparing a file pass the root along with the path, so that links are looked for below that
 * root. The root is asked of CoreManager at the time of a call and not kept here.
 */
#include "User/SignatureFolders.h"

#include "Configuration/CoreManager.h"
#include "SupportingFiles/OwnFolderFiles.h"
#include "SupportingFiles/PlainIdentifier.h"
#include "SupportingFiles/SystemLog.h"

#include <QDir>
#include <QFileInfo>

namespace orvanta {

std::optional<QString> signaturesDirectory(const std::optional<QString> &accountId)
{
    return signaturesDirectory(CoreManager::sharedConfiguration()->signaturesDirectory(), accountId);
}

std::optional<QString> signaturesDirectory(const QString &folder, const std::optional<QString> &accountId)
{
    if (!accountId)
        return folder;
    if (!isPlainIdentifier(*accountId)) {
        qCWarning(systemLog) << "Signatures: refused the account id" << *accountId << "as a folder name";
        return std::nullopt;
    }
    // The configuration may name its folder with or without the final "/".
    const QString separator = folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    // The id "a1" below "/sig" or "/sig/" gives "/sig/a1/" both times, so a caller can append a
    // file name directly.
    return folder + separator + *accountId + QLatin1Char('/');
}

namespace {

QString signaturesRoot()
{
    return CoreManager::sharedConfiguration()->signaturesDirectory();
}

} // namespace

std::optional<QByteArray> readSignatureImageFile(const QString &path)
{
    return readOwnFile(signaturesRoot(), path);
}

bool signatureImageFileExists(const QString &path)
{
    return ownFileExists(signaturesRoot(), path);
}

bool signatureFolderReachable(const QString &folder)
{
    const QString root = QDir::cleanPath(signaturesRoot());
    // Cleaning makes "/sig/" equal to "/sig". The root itself counts as reached without asking
    // about links.
    return QDir::cleanPath(folder) == root || reachableWithoutLink(root, folder);
}

bool prepareSignatureImageFile(const QString &path)
{
    // Links go before the folder is made: mkpath() takes a link to a folder for an existing
    // folder, and the download would then write through it.
    if (!removeLinkAt(signaturesRoot(), path))
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (QDir().mkpath(folder))
        return true;
    qCWarning(systemLog) << "Failed to create directory" << folder;
    return false;
}

} // namespace orvanta
