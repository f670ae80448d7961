// Answers GET img/avatar/<n>.png, without a session: the demo's pictures of people.
#include "localservice/routes/PngImage.h"
#include "localservice/routes/RouteSupport.h"

#include <QRegularExpression>

#include <array>

namespace orvanta::localservice::routes {

namespace {

// Drawn here, not stored: a disc of one colour with a lighter head and
// shoulders, picture n of a few.
Outcome demoAvatar(const QString &name)
{
    // Just one digit from 1 to 8 gets through, so the number read below always fits the eight
    // colours. "0.png", "9.png" and "12.png" all end in the 404.
    static const QRegularExpression pattern(QStringLiteral("^([1-8])\\.png$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return failure(404, QStringLiteral("no such picture"));
    static const std::array<Rgba, 8> backgrounds { Rgba { 0x3b, 0x6e, 0xa8 }, Rgba { 0x8e, 0x4b, 0x8c },
        Rgba { 0x2e, 0x8b, 0x57 }, Rgba { 0xc0, 0x6a, 0x2b }, Rgba { 0x5a, 0x5a, 0x9e }, Rgba { 0xa8, 0x3b, 0x4e },
        Rgba { 0x3b, 0x8e, 0x8e }, Rgba { 0x7a, 0x6a, 0x3b } };
    // Names count from 1 and the array from 0: "7.png" captures 7 and takes index 6, the colour
    // 3b8e8e.
    const Rgba background = backgrounds[std::size_t(match.captured(1).toInt() - 1)];
    const int size = 64;
    const QByteArray disc = pngImage(size, [&](int x, int y) {
        // Half a pixel is added to measure from the pixel's centre, so x runs evenly from -31.5 to
        // 31.5 and the disc is symmetric.
        const double cx = x + 0.5 - size / 2.0;
        const double cy = y + 0.5 - size / 2.0;
        // The radius is 32, squared 1024. A corner pixel gives 1984.5 and stays transparent.
        if (cx * cx + cy * cy > size * size / 4.0)
            return Rgba { 0, 0, 0, 0 };
        const double headY = cy + size * 0.1;
        const bool head = cx * cx + headY * headY <= size * size / 36.0;
        const double bodyY = cy - size * 0.42;
        // An ellipse about 20 wide and 16 high from its centre, which lies 26.88 below the middle.
        // The disc test above has already cut off what hangs over the edge.
        const bool body = cx * cx / 1.6 + bodyY * bodyY <= size * size / 16.0;
        if (head || body)
            return Rgba { quint8(220), quint8(226), quint8(235), 255 };
        return background;
    });
    return { 200, {}, disc, "image/png" };
}

} // namespace

void registerDemoAvatarRoutes(RouteTable &table)
{
    using P = const QStringList &;
    table.add(
        "GET", "img/avatar/:", [](Context &, const Call &, P p) { return demoAvatar(p[0]); }, false);
}

} // namespace orvanta::localservice::routes
