// Answers GET v1/img/link-preview/<name>, v1/img/calendar-invite/<name> and v1/img/demo/<name>.
#include "localservice/routes/RouteSupport.h"

#include <QFile>

namespace orvanta::localservice::routes {

namespace {

// A picture of the service's own, from the demo's resources.
Outcome resourceImage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(404, QStringLiteral("no such image"));
    return { 200, {}, file.readAll(), "image/png" };
}

// The buttons the editors put on the rich blocks of a draft: close on link
// previews, attachment cards and calendar boxes, the plain link on previews.
Outcome buttonImage(const QString &name)
{
    return resourceImage(QStringLiteral(":/localservice/demo/images/") + name);
}

Outcome linkPreviewImage(const QString &name)
{
    if (name != QLatin1String("close@3x.png") && name != QLatin1String("link@3x.png"))
        return failure(404, QStringLiteral("no such image"));
    return buttonImage(name);
}

// The close button of invitation cards.
Outcome calendarInviteImage(const QString &name)
{
    if (name != QLatin1String("close@3x.png"))
        return failure(404, QStringLiteral("no such image"));
    return buttonImage(name);
}

// The pictures the demo mail shows from the service.
Outcome demoImage(const QString &name)
{
    if (name != QLatin1String("site-visit.png"))
        return failure(404, QStringLiteral("no such image"));
    return resourceImage(QStringLiteral(":/localservice/demo/attachments/site-plan.png"));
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
