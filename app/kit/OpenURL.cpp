/*
 * Checks a link's scheme against a fixed list before the desktop sees it; one without a scheme,
 * such as a bare path, gives false.
 */
#include "kit/OpenURL.h"

#include <QDesktopServices>
#include <QUrl>

namespace orvanta {

bool opensURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"));
}

bool openURLWithBackgroundOption(const QUrl &url)
{
    if (!opensURL(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace orvanta
