// Answers v1/templates: GET/POST, GET/PATCH/DELETE <id>, POST <id>/share (attachments: AttachmentRoutes.cpp).
#include "localservice/routes/RecordRoutes.h"

namespace orvanta::localservice::routes {

namespace {

const RecordKind templateKind { &UserRecords::templates, "template", "TemplateUpdated", nullptr, nullptr, true };

Outcome shareTemplate(Context &context, const Call &call, const QString &id)
{
    const QJsonValue team = call.json.toObject().value(QLatin1String("team"));
    if (!team.isString() || team.toString().isEmpty())
        return failure(400, QStringLiteral("sharing needs \"team\", a text"));
    auto &templates = context.user->templates;
    const auto found = templates.find(id);
    if (found == templates.end())
        return failure(404, QStringLiteral("no such template"));
    found->second.insert(QStringLiteral("team"), team);
    found->second.insert(QStringLiteral("updated"), nowText());
    recordChanged(context, templateKind, id, &found->second, false);
    return answer(found->second);
}

} // namespace

void registerTemplateRoutes(RouteTable &table)
{
    using P = const QStringList &;
    registerRecordRoutes(table, "v1/templates", templateKind, true);
    table.add(
        "POST", "v1/templates/:/share", [](Context &c, const Call &call, P p) { return shareTemplate(c, call, p[0]); });
}

} // namespace orvanta::localservice::routes
