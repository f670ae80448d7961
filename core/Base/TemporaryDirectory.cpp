/*
 * Works out one folder under the user's cache location, creates it on demand and empties it on
 * request, resolving the path anew on each call.
 */
#include "Base/TemporaryDirectory.h"

#include "SupportingFiles/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace orvanta {

QString TemporaryDirectory::location()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // Without this return the result would be "/Orvanta/tmp", at the root of the file system.
    if (cache.isEmpty())
        return {};
    return QDir::cleanPath(cache + QStringLiteral("/Orvanta/tmp"));
}

QString TemporaryDirectory::path()
{
    const QString folder = location();
    if (folder.isEmpty()) {
        qCWarning(systemLog) << "No cache folder for temporary files: neither XDG_CACHE_HOME nor HOME is set";
        return {};
    }
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder))
            qCWarning(systemLog).noquote() << "Could not create the folder for temporary files" << folder;
        else
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Returned even when creation failed, which is only logged, so a non-empty path does not prove
    // that the folder exists.
    return folder;
}

std::vector<FileRemoval::Failure> TemporaryDirectory::clear()
{
    const QString folder = location();
    if (folder.isEmpty())
        return {};
    return FileRemoval::removeContents(folder);
}

} // namespace orvanta
