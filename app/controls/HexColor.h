#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

namespace orvanta {

// The colour of a text such as "#53a0fd": "#" and 3, 4, 6 or 8 hex digits
// (red, green, blue, then alpha where given). Never fails: a malformed text
// gives opaque black (or what the digits read so far) and one info line on
// the system log saying what was wrong.
QColor colorWithRgba(QStringView text);

// The colour as "#" and six upper-case hex digits, red, green and blue each
// rounded to the nearest of 0-255 (halves up); alpha is not written.
QString hex(const QColor &color);

} // namespace orvanta
