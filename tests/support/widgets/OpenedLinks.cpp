/*
 * Registers an object as Qt's URL handler for the given schemes and keeps what it receives.
 */
#include "support/widgets/OpenedLinks.h"

#include <QDesktopServices>

namespace orvanta::test {

OpenedLinks::OpenedLinks(const QStringList &schemes)
    : m_schemes(schemes)
{
    // Qt calls the handler by this name, so open() must stay invokable.
    for (const QString &scheme : m_schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

OpenedLinks::~OpenedLinks()
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void OpenedLinks::open(const QUrl &url)
{
    // Recorded first, so onOpen already finds the link in the list.
    opened.push_back(url);
    if (onOpen)
        onOpen(url);
}

} // namespace orvanta::test
