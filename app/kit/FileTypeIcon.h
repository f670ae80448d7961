#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace orvanta::kit {

// The icon of a file type named by its extension ("pdf", no dot): the theme's
// icon of the type the name "x." + extension has, else the theme's generic
// icon of that type, else the program's own file image. Looked up once per
// extension (letter case counts: callers pass it lower-cased) and kept, so
// that rows scrolling by never ask the type database. Main thread.
QIcon fileTypeIcon(const QString &extension);

// The same icon drawn at side x side, kept per extension and size: rows
// scrolling by neither ask the type database nor scale an image.
QPixmap fileTypePixmap(const QString &extension, int side);

// The last piece of a file name split at every ".", lower-cased: "pdf" of
// "Report.v2.PDF", the whole name lower-cased when it has no dot.
QString fileTypeOfName(const QString &name);

// How many extensions fileTypeIcon() has looked up in the type database, for
// tests of the cache.
int fileTypeIconLookups();

} // namespace orvanta::kit
