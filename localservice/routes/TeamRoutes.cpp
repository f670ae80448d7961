// Answers GET/POST v1/teams, GET v1/teams/<id>/members, POST v1/teams/<id>/invites and
// POST v1/teams/<id>/crm/login.
#include "localservice/routes/RouteSupport.h"

#include <QRegularExpression>

namespace orvanta::localservice::routes {

namespace {

// A refusal the screens show as it is: {"errors": {field: sentence}}.
Outcome refused(const QString &field, const QString &sentence)
{
    return { 400, QJsonObject { { QStringLiteral("errors"), QJsonObject { { field, sentence } } } }, {}, {} };
}

// The caller's team when it is the one named, else null.
TeamRecords *callersTeamNamed(Context &context, const QString &teamId)
{
    if (teamId.isEmpty() || teamId != callersTeam(context))
        return nullptr;
    const auto team = context.state.teams.find(teamId);
    return team == context.state.teams.end() ? nullptr : &team->second;
}

// A picture the service serves itself is kept by its path and served at the
// base the caller reached.
QJsonObject servedMember(const QJsonObject &member, const Call &call)
{
    const QString photo = member.value(QLatin1String("photoUrl")).toString();
    if (!photo.startsWith(QLatin1String("img/")) || call.host.isEmpty())
        return member;
    QJsonObject served = member;
    served.insert(
        QStringLiteral("photoUrl"), QStringLiteral("http://") + QString::fromLatin1(call.host) + servicePrefix + photo);
    return served;
}

// A team the caller's mailbox names but the service holds nothing of has
// no members.
Outcome members(Context &context, const Call &call, const QString &teamId)
{
    if (teamId.isEmpty() || teamId != callersTeam(context))
        return failure(400, QStringLiteral("not the caller's team"));
    QJsonArray listed;
    if (const TeamRecords *team = callersTeamNamed(context, teamId)) {
        for (const QJsonObject &member : team->members)
            listed.append(servedMember(member, call));
    }
    return answer(listed);
}

// A team made for one of the caller's mailboxes that is in none, with the
// caller as its admin and only member.
Outcome createTeam(Context &context, const Call &call)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    const QJsonObject body = call.json.toObject();
    const QString name = body.value(QLatin1String("name")).toString().trimmed();
    if (name.isEmpty())
        return refused(QStringLiteral("name"), QStringLiteral("Give the team a name."));
    const QString accountId = body.value(QLatin1String("account")).toString();
    const qsizetype index = accountIndex(*context.user, accountId);
    if (index < 0)
        return refused(QStringLiteral("account"), QStringLiteral("Choose one of your mailboxes for the team."));
    QJsonArray all = accounts(*context.user);
    QJsonObject account = all.at(index).toObject();
    if (!account.value(QLatin1String("team")).toString().isEmpty())
        return refused(QStringLiteral("account"), QStringLiteral("This mailbox is in a team already."));

    const QString teamId = QStringLiteral("team-") + LocalServiceState::newId();
    TeamRecords team;
    team.team = QJsonObject { { QStringLiteral("id"), teamId }, { QStringLiteral("name"), name },
        { QStringLiteral("admins"), QJsonArray { context.user->id } } };
    const QJsonObject &user = context.user->user;
    team.members.push_back(QJsonObject { { QStringLiteral("id"), context.user->id },
        { QStringLiteral("firstName"), user.value(QLatin1String("firstName")) },
        { QStringLiteral("lastName"), user.value(QLatin1String("lastName")) },
        { QStringLiteral("email"), user.value(QLatin1String("email")) },
        { QStringLiteral("photoUrl"), user.value(QLatin1String("photoUrl")) } });
    context.state.teams[teamId] = team;
    account.insert(QStringLiteral("team"), teamId);
    account.insert(QStringLiteral("updated"), nowText());
    all.replace(index, account);
    context.user->user.insert(QStringLiteral("accounts"), all);

    context.teamHistory(teamId, QJsonObject { { QStringLiteral("object"), QStringLiteral("team") } });
    context.announce(QStringLiteral("TeamUpdated"), QJsonObject { { QStringLiteral("id"), teamId } });
    meUpdated(context);
    return answer(team.team);
}

// The demo has nobody to accept an invitation: the invitee joins at once.
Outcome invite(Context &context, const Call &call, const QString &teamId)
{
    TeamRecords *team = callersTeamNamed(context, teamId);
    if (!team)
        return failure(400, QStringLiteral("not the caller's team"));
    if (!call.json.isObject())
        return failure(400, badBody);
    const QString email = call.json.toObject().value(QLatin1String("email")).toString().trimmed();
    static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!address.match(email).hasMatch())
        return refused(QStringLiteral("email"), QStringLiteral("This is no e-mail address."));
    for (const QJsonObject &member : team->members) {
        if (member.value(QLatin1String("email")).toString().compare(email, Qt::CaseInsensitive) == 0)
            return refused(QStringLiteral("email"), QStringLiteral("%1 is in the team already.").arg(email));
    }
    const QString memberId = LocalServiceState::newId();
    const QJsonObject member { { QStringLiteral("id"), memberId }, { QStringLiteral("firstName"), QString() },
        { QStringLiteral("lastName"), QString() }, { QStringLiteral("email"), email },
        { QStringLiteral("photoUrl"), QString() } };
    team->members.push_back(member);
    context.teamHistory(teamId,
        QJsonObject { { QStringLiteral("object"), QStringLiteral("teamMember") },
            { QStringLiteral("new"), QJsonArray { memberId } } });
    return answer(member);
}

Outcome crmLogin(Context &context, const Call &call, const QString &teamId)
{
    if (!callersTeamNamed(context, teamId))
        return failure(400, QStringLiteral("not the caller's team"));
    if (call.json.toObject().value(QLatin1String("type")).toString() != QLatin1String("salesforce"))
        return failure(400, QStringLiteral("\"type\" must be \"salesforce\""));
    return answer(QJsonObject {
        { QStringLiteral("url"), integrationSignInUrl(context, call, teamId, QStringLiteral("salesforce")) } });
}

} // namespace

void registerTeamRoutes(RouteTable &table)
{
    using P = const QStringList &;
    // The caller's team, the one a user belongs to; none without.
    table.add("GET", "v1/teams", [](Context &c, const Call &, P) {
        QJsonArray teams;
        const auto team = c.state.teams.find(callersTeam(c));
        if (team != c.state.teams.end())
            teams.append(team->second.team);
        return answer(teams);
    });
    table.add("POST", "v1/teams", [](Context &c, const Call &call, P) { return createTeam(c, call); });
    table.add("GET", "v1/teams/:/members", [](Context &c, const Call &call, P p) { return members(c, call, p[0]); });
    table.add("POST", "v1/teams/:/invites", [](Context &c, const Call &call, P p) { return invite(c, call, p[0]); });
    table.add(
        "POST", "v1/teams/:/crm/login", [](Context &c, const Call &call, P p) { return crmLogin(c, call, p[0]); });
}

} // namespace orvanta::localservice::routes
