/*
 * Stores a window's geometry, which excludes the window system's decoration, as one rectangle, and
 * applies it again only when it is usable.
 */
#include "state/WindowFrames.h"

#include "state/UserDefaults.h"

#include <QGuiApplication>
#include <QRect>
#include <QWidget>

namespace orvanta {

void WindowFrames::save(const QWidget *window, const QString &name)
{
    app::userDefaults()->setValue(name, window->geometry());
}

bool WindowFrames::restore(QWidget *window, const QString &name)
{
    // A name never saved gives a null rectangle, which the next test turns away.
    const QRect frame = app::userDefaults()->value(name).toRect();
    if (!frame.isValid() || frame.isEmpty())
        return false;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        window->resize(frame.size());
    else
        window->setGeometry(frame);
    return true;
}

} // namespace orvanta
