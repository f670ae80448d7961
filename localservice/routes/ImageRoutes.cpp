// Answers GET v1/img/link-preview/<name> and GET v1/img/calendar-invite/<name>.
#include "localservice/routes/RouteSupport.h"

namespace orvanta::localservice::routes {

namespace {

// The buttons the editors put on link-preview cards; a transparent pixel
// stands in for the service's pictures.
Outcome linkPreviewImage(const QString &name)
{
    if (name != QLatin1String("close@3x.png") && name != QLatin1String("link@3x.png"))
        return failure(404, QStringLiteral("no such image"));
    static const QByteArray pixel = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");
    return { 200, {}, pixel, "image/png" };
}

// The close button of invitation cards.
Outcome calendarInviteImage(const QString &name)
{
    if (name != QLatin1String("close@3x.png"))
        return failure(404, QStringLiteral("no such image"));
    return linkPreviewImage(name);
}

} // namespace

void registerImageRoutes(RouteTable &table)
{
    using P = const QStringList &;
    table.add(
        "GET", "v1/img/link-preview/:", [](Context &, const Call &, P p) { return linkPreviewImage(p[0]); }, false);
    table.add(
        "GET", "v1/img/calendar-invite/:", [](Context &, const Call &, P p) { return calendarInviteImage(p[0]); },
        false);
}

} // namespace orvanta::localservice::routes
