// Answers GET v1/img/link-preview/<name>, v1/img/calendar-invite/<name> and v1/img/demo/<name>.
#include "localservice/routes/RouteSupport.h"

#include <QFile>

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

// The pictures the demo mail shows from the service.
Outcome demoImage(const QString &name)
{
    if (name != QLatin1String("site-visit.png"))
        return failure(404, QStringLiteral("no such image"));
    QFile file(QStringLiteral(":/localservice/demo/attachments/site-plan.png"));
    if (!file.open(QIODevice::ReadOnly))
        return failure(404, QStringLiteral("no such image"));
    return { 200, {}, file.readAll(), "image/png" };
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
    table.add(
        "GET", "v1/img/demo/:", [](Context &, const Call &, P p) { return demoImage(p[0]); }, false);
}

} // namespace orvanta::localservice::routes
