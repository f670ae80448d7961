/*
 * Turns a calendar's colour text into a usable colour, grey where Qt cannot parse it.
 */
#include "controls/CalendarColor.h"

#include "controls/ColorPalette.h"

namespace orvanta {

QColor calendarColor(const QString &text)
{
    const QColor color = QColor::fromString(text);
    return color.isValid() ? color : ColorPalette::gray();
}

} // namespace orvanta
