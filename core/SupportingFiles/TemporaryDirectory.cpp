/*
 * Works out the application's temporary path and creates the folder on demand.
 */
#include "SupportingFiles/TemporaryDirectory.h"

#include "SupportingFiles/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace orvanta {

QString temporaryDirectoryPath()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir::cleanPath(cache + QStringLiteral("/Orvanta/tmp"));
}

QString temporaryDirectory()
{
    const QString path = temporaryDirectoryPath();
    if (!QDir(path).exists()) {
        // mkpath also makes missing parents, but only the last folder gets the owner-only
        // permissions, and only when it was absent before. A failure is just logged: the path is
        // returned all the same, so callers meet the error when they use it.
        if (!QDir().mkpath(path))
            qCWarning(systemLog).noquote() << "Could not create the temporary folder" << path;
        else
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return path;
}

} // namespace orvanta
