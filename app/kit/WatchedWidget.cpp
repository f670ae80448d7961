/*
 * Narrows a QObject to a widget by its type flag, without a dynamic cast.
 */
#include "kit/WatchedWidget.h"

#include <QWidget>

namespace orvanta::kit {

#if defined(__clang__)
__attribute__((no_sanitize("vptr")))
#endif
QWidget *
watchedWidget(QObject *watched)
{
    return watched && watched->isWidgetType() ? static_cast<QWidget *>(watched) : nullptr;
}

} // namespace orvanta::kit
