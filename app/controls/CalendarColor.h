#pragma once

#include <QColor>
#include <QString>

namespace orvanta {

// A calendar's colour as its file gives it (a CSS colour name, or "#" and
// hex digits); the palette's grey for anything else.
QColor calendarColor(const QString &text);

} // namespace orvanta
