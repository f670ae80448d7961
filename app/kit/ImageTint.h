#pragma once

#include <QColor>
#include <QPixmap>

namespace orvanta::kit {

// A copy of the image in which every painted pixel takes the colour, keeping
// its own opacity (source-atop); the image itself is unchanged.
QPixmap imageWithColor(const QPixmap &image, const QColor &color);

} // namespace orvanta::kit
