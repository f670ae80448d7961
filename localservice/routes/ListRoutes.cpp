// Answers POST v1/me/accounts/<id>/list and POST v1/me/lists/<id>/google.
#include "localservice/routes/RouteSupport.h"

namespace orvanta::localservice::routes {

namespace {

QString labelOfList(const QString &listId)
{
    return QStringLiteral("Label_") + listId;
}

Outcome listOfLabel(Context &context, const Call &call, const QString &accountId)
{
    if (accountIndex(*context.user, accountId) < 0)
        return failure(404, QStringLiteral("no such account"));
    const QString label = call.json.toObject().value(QLatin1String("googleLabelId")).toString();
    for (const QJsonValue &list : context.user->user.value(QLatin1String("lists")).toArray()) {
        if (labelOfList(list.toObject().value(QLatin1String("id")).toString()) == label)
            return answer(list);
    }
    return failure(400, QStringLiteral("no list for this label"));
}

Outcome labelOfListRoute(Context &context, const QString &listId)
{
    for (const QJsonValue &list : context.user->user.value(QLatin1String("lists")).toArray()) {
        if (list.toObject().value(QLatin1String("id")).toString() == listId)
            return answer(QJsonObject { { QStringLiteral("labelId"), labelOfList(listId) } });
    }
    return failure(404, QStringLiteral("no such list"));
}

} // namespace

void registerListRoutes(RouteTable &table)
{
    using P = const QStringList &;
    table.add(
        "POST", "v1/me/accounts/:/list", [](Context &c, const Call &call, P p) { return listOfLabel(c, call, p[0]); });
    table.add("POST", "v1/me/lists/:/google", [](Context &c, const Call &, P p) { return labelOfListRoute(c, p[0]); });
}

} // namespace orvanta::localservice::routes
