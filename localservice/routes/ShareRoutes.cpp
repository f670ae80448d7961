// Answers GET v1/shares and POST v1/shares.
#include "localservice/routes/RouteSupport.h"

namespace orvanta::localservice::routes {

namespace {

// The links of one thread's messages ("type" and "thread" must be given).
Outcome listShares(Context &context, const Call &call)
{
    const QString type = call.queryItem(QStringLiteral("type"));
    const QString thread = call.queryItem(QStringLiteral("thread"));
    if (type.isEmpty() || thread.isEmpty())
        return failure(400, QStringLiteral("\"type\" and \"thread\" are required"));
    QJsonArray links;
    for (const auto &[id, share] : context.user->shares) {
        if (share.value(QLatin1String("type")) == type && share.value(QLatin1String("thread")) == thread)
            links.append(share);
    }
    return answer(links);
}

// A new public link to the message the body describes; the address is under
// the share base, which nothing here serves.
Outcome createShare(Context &context, const Call &call)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    const QJsonObject body = call.json.toObject();
    for (const char *key : { "type", "thread", "message", "account" }) {
        if (!body.value(QLatin1String(key)).isString())
            return failure(400, QStringLiteral("\"%1\" must be a string").arg(QLatin1String(key)));
    }
    const QString id = LocalServiceState::newId();
    QJsonObject share = body;
    share.insert(QStringLiteral("id"), id);
    share.insert(QStringLiteral("link"), QStringLiteral("https://share.orvanta.invalid/") + id);
    share.insert(QStringLiteral("created"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    context.user->shares[id] = share;
    return answer(share);
}

} // namespace

void registerShareRoutes(RouteTable &table)
{
    using P = const QStringList &;
    // Share links.
    table.add("GET", "v1/shares", [](Context &c, const Call &call, P) { return listShares(c, call); });
    table.add("POST", "v1/shares", [](Context &c, const Call &call, P) { return createShare(c, call); });
}

} // namespace orvanta::localservice::routes
