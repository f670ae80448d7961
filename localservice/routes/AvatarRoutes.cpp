// Answers GET v1/avatars/initials/<initials>/<colour> and v1/avatars/initials/<colour>, without a session.
#include "localservice/routes/PngImage.h"
#include "localservice/routes/RouteSupport.h"

namespace orvanta::localservice::routes {

namespace {

// A disc of the colour; the initials are not drawn (the service draws
// nothing but what QtCore can write).
Outcome initialsAvatar(const QString &colourText)
{
    Rgba colour;
    if (!colourFromHex(colourText, &colour))
        return failure(404, QStringLiteral("a colour is six hex digits"));
    return { 200, {}, pngDisc(64, colour), "image/png" };
}

} // namespace

void registerAvatarRoutes(RouteTable &table)
{
    using P = const QStringList &;
    table.add(
        "GET", "v1/avatars/initials/:/:", [](Context &, const Call &, P p) { return initialsAvatar(p[1]); }, false);
    table.add(
        "GET", "v1/avatars/initials/:", [](Context &, const Call &, P p) { return initialsAvatar(p[0]); }, false);
}

} // namespace orvanta::localservice::routes
