/*
 * Answers from a hash kept for the process and turns to the resources only on a miss, which the
 * counter records.
 */
#include "kit/NamedImage.h"

#include <QHash>

namespace orvanta::kit {

namespace {

int fileReads = 0;

QHash<QString, QPixmap> &cache()
{
    static QHash<QString, QPixmap> images;
    return images;
}

} // namespace

QPixmap namedImage(const QString &name)
{
    if (name.isEmpty())
        return {};
    QHash<QString, QPixmap> &images = cache();
    if (const auto found = images.constFind(name); found != images.constEnd())
        return found.value();
    ++fileReads;
    // A name with a path separator would read outside the folder.
    QPixmap image;
    if (!name.contains(u'/'))
        image.load(QStringLiteral(":/app/images/%1.png").arg(name));
    // Stored even when null, so a bad name is a hit the next time.
    images.insert(name, image);
    return image;
}

int namedImageFileReads()
{
    return fileReads;
}

} // namespace orvanta::kit
