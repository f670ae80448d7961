#pragma once

#include <QPixmap>
#include <QString>

namespace orvanta::kit {

// The application's image of that name (":/app/images/<name>.png"), read
// from the resources on its first lookup and kept for the process; a null
// pixmap for an empty or unknown name (looked up once as well). Main thread
// only.
QPixmap namedImage(const QString &name);

// How many times namedImage() has read a resource file, for tests of the
// cache.
int namedImageFileReads();

} // namespace orvanta::kit
