/*
 * Finds an icon for a file extension through the MIME database and the icon theme, and caches
 * icons and pixmaps separately. Pixmaps come from the cached icon, so further sizes need no new
 * lookup.
 */
#include "kit/FileTypeIcon.h"

#include "kit/NamedImage.h"

#include <QHash>
#include <QMimeDatabase>

namespace orvanta::kit {

namespace {

int lookups = 0;

QIcon lookUp(const QString &extension)
{
    ++lookups;
    // The file need not exist: MatchExtension goes by the name alone.
    const QMimeType type
        = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    // The default type means the extension is unknown, which leads to the application's own image.
    if (type.isValid() && !type.isDefault()) {
        QIcon icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
        if (!icon.isNull())
            return icon;
    }
    return QIcon(namedImage(QStringLiteral("FileIcon")));
}

} // namespace

QIcon fileTypeIcon(const QString &extension)
{
    static QHash<QString, QIcon> icons;
    if (const auto found = icons.constFind(extension); found != icons.constEnd())
        return found.value();
    const QIcon icon = lookUp(extension);
    icons.insert(extension, icon);
    return icon;
}

QPixmap fileTypePixmap(const QString &extension, int side)
{
    static QHash<QString, QPixmap> pixmaps;
    // Extension "pdf" at side 32 gives "pdf/32".
    const QString key = extension + QLatin1Char('/') + QString::number(side);
    if (const auto found = pixmaps.constFind(key); found != pixmaps.constEnd())
        return found.value();
    const QPixmap pixmap = fileTypeIcon(extension).pixmap(side, side);
    pixmaps.insert(key, pixmap);
    return pixmap;
}

QString fileTypeOfName(const QString &name)
{
    // "Report.PDF" gives "pdf" and "a.tar.gz" gives "gz"; a name without a dot comes back whole,
    // in lower case.
    return name.section(QLatin1Char('.'), -1).toLower();
}

int fileTypeIconLookups()
{
    return lookups;
}

} // namespace orvanta::kit
