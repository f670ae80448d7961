// No endpoints: a small PNG writer for the pictures the service draws (avatars).
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

namespace orvanta::localservice::routes {

// An RGBA colour, 8 bits a channel.
struct Rgba {
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;
    quint8 alpha = 255;
};

// A size x size RGBA PNG whose pixel (x, y) is pixel(x, y).
QByteArray pngImage(int size, const std::function<Rgba(int x, int y)> &pixel);

// A disc of colour filling a size x size square, its edge smoothed, the
// corners transparent.
QByteArray pngDisc(int size, Rgba colour);

// The colour of six hex digits ("a155a0"); false for any other text.
bool colourFromHex(const QString &text, Rgba *colour);

} // namespace orvanta::localservice::routes
