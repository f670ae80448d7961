#include "kit/OpenLocalFile.h"

#include "SupportingFiles/SystemLog.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace orvanta::kit {

namespace {

LocalFileOpener &installedOpener()
{
    static LocalFileOpener opener;
    return opener;
}

bool handOver(const QUrl &url)
{
    const LocalFileOpener &opener = installedOpener();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

// The types a desktop would run or install rather than show; their aliases
// and every type below them (scripts below x-executable) count as well.
bool isLaunchableType(const QMimeType &type)
{
    static const char *const launchable[] = {
        "application/x-executable",
        "application/x-sharedlib",
        "application/x-desktop",
        "application/x-ms-dos-executable",
        "application/x-msi",
        "application/x-java-archive",
        "application/x-java-jnlp-file",
        "application/vnd.appimage",
        "application/x-iso9660-appimage",
        "application/vnd.flatpak.ref",
    };
    if (!type.isValid())
        return false;
    for (const char *name : launchable) {
        if (type.inherits(QLatin1String(name)))
            return true;
    }
    return false;
}

} // namespace

bool isLaunchableFile(const QString &path)
{
    const QMimeDatabase types;
    // Asked apart: a program named "report.pdf" and a launcher whose bytes
    // look like text are both caught.
    return isLaunchableType(types.mimeTypeForFile(path, QMimeDatabase::MatchExtension))
        || isLaunchableType(types.mimeTypeForFile(path, QMimeDatabase::MatchContent));
}

bool openLocalFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || info.isSymLink() || !info.isFile()) {
        qCWarning(systemLog) << "Not opening" << path << "as it is no regular file";
        return false;
    }
    if (isLaunchableFile(path)) {
        qCInfo(systemLog) << "Showing the folder of" << path << "instead of opening a file that could run";
        return handOver(QUrl::fromLocalFile(info.absolutePath()));
    }
    return handOver(QUrl::fromLocalFile(info.absoluteFilePath()));
}

void setLocalFileOpener(LocalFileOpener opener)
{
    installedOpener() = std::move(opener);
}

} // namespace orvanta::kit
