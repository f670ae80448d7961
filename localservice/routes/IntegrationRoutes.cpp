// Answers GET v1/integrations and POST v1/integrations/login and
// v1/integrations/reauthorize: the connect and re-authorise addresses of the
// caller's team, pages of the account web site (accountWebPage) that end at
// v1/salesforce/oauth2callback.
#include "localservice/routes/RouteSupport.h"

#include <QRegularExpression>

namespace orvanta::localservice::routes {

namespace {

// Starts integration sign-ins and lists the integrations stored for the caller's team. A sign-in
// request is checked first; then a new token is stored in the shared state with its team and type,
// and the same token goes into the returned address, which ties the two together. Login and
// reauthorize use one handler, so both hand out a new grant.
Outcome integrationSignInStart(Context &context, const Call &call)
{
    const QJsonObject body = call.json.toObject();
    const QString team = body.value(QLatin1String("team")).toString();
    const QString type = body.value(QLatin1String("type")).toString();
    // The type names the page the browser opens: letters only.
    static const QRegularExpression letters(QStringLiteral("^[a-z]+$"));
    // Missing or non-string values read as empty strings and are refused here. This also keeps an
    // empty team from equalling the empty callersTeam() of a caller without one.
    if (team.isEmpty() || !letters.match(type).hasMatch())
        return failure(400, QStringLiteral("a team and a type are needed"));
    if (team != callersTeam(context))
        return failure(403, QStringLiteral("not the caller's team"));
    return answer(QJsonObject { { QStringLiteral("url"), integrationSignInUrl(context, call, team, type) } });
}

} // namespace

QString integrationSignInUrl(Context &context, const Call &call, const QString &team, const QString &type)
{
    const QString grant = LocalServiceState::newToken();
    // The grant is recorded before the address leaves the service, so the address does not name a
    // grant the state lacks.
    context.state.integrationGrants[grant] = { team, type };
    // The host the client itself used is repeated, so the browser reaches the service the same
    // way; loopback stands in when the request named none.
    const QString host = QString::fromLatin1(call.host.isEmpty() ? QByteArrayLiteral("127.0.0.1") : call.host);
    // The prefix has a slash at both ends, so the pattern needs none around it. Passing all values
    // to one arg() call keeps a percent sign in one value from being taken as a place marker for
    // the next.
    return QStringLiteral("http://%1%2%3/signin?grant=%4").arg(host, accountWebPrefix, type, grant);
}

void registerIntegrationRoutes(RouteTable &table)
{
    using P = const QStringList &;
    table.add("GET", "v1/integrations", [](Context &c, const Call &, P) {
        QJsonArray listed;
        const auto team = c.state.integrations.find(callersTeam(c));
        // A caller without a team gets an empty array, even if something is stored under an empty
        // team name.
        if (team != c.state.integrations.end() && !callersTeam(c).isEmpty()) {
            for (const auto &[type, integration] : team->second)
                listed.append(integration);
        }
        return answer(listed);
    });
    for (const char *path : { "v1/integrations/login", "v1/integrations/reauthorize" })
        table.add("POST", path, [](Context &c, const Call &call, P) { return integrationSignInStart(c, call); });
}

} // namespace orvanta::localservice::routes
