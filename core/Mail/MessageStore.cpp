#include "Mail/MessageStore.h"

#include "SupportingFiles/SystemLog.h"
#include "User/SignatureFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace orvanta {

std::optional<QString> MessageStore::signaturesDirectory(const std::optional<QString> &accountId) const
{
    return orvanta::signaturesDirectory(accountId);
}

std::optional<QString> MessageStore::signaturesDirectory(const QString &folder, const std::optional<QString> &accountId)
{
    return orvanta::signaturesDirectory(folder, accountId);
}

namespace {

// One component of a path: nothing that names another folder.
bool isSingleFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// "photo.png" -> "photo-2.png"; "id" -> "id-2".
QString numberedName(const QString &name, int number)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QLatin1Char('-') + QString::number(number);
    if (dot <= 0)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

} // namespace

std::optional<QString> MessageStore::attachmentPath(const QUrl &url, const QString &name) const
{
    if (!url.isLocalFile() || !isSingleFileName(name)) {
        qCWarning(systemLog) << "Failed to save attachment: refused the file name" << name;
        return std::nullopt;
    }
    const QFileInfo target(url.toLocalFile());
    const QDir folder = target.absoluteDir();
    if (!folder.exists() && !QDir().mkpath(folder.absolutePath())) {
        qCWarning(systemLog) << "Failed to create directory" << folder.absolutePath();
        return std::nullopt;
    }
    QString path = target.absoluteFilePath();
    for (int number = 1; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++number)
        path = folder.filePath(numberedName(name, number));
    return path;
}

std::optional<QUrl> MessageStore::saveAttachment(const QByteArray &data, const QUrl &url, const QString &name) const
{
    const std::optional<QString> path = attachmentPath(url, name);
    if (!path)
        return std::nullopt;
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        qCWarning(systemLog) << "Failed to save attachment" << *path << file.errorString();
        return std::nullopt;
    }
    return QUrl::fromLocalFile(*path);
}

} // namespace orvanta
