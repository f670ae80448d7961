// Answers the account web site's root given "inAppTeamManager=true": the team manager page the preferences show
// inside the program, signed in by the "authToken" cookie.
#include "localservice/routes/RouteSupport.h"

#include <QJsonDocument>

#include <mutex>

namespace orvanta::localservice::routes {

using loopback::HttpReply;
using loopback::HttpRequest;

namespace {

const QString teamManagerCookie = QStringLiteral("authToken");

// The value of the first cookie of that name the request carries.
QString requestCookie(const HttpRequest &request, const QString &name)
{
    for (const auto &[field, value] : request.headers) {
        if (field.compare("Cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &pair : value.split(';')) {
            const qsizetype equals = pair.indexOf('=');
            if (equals > 0 && QString::fromUtf8(pair.left(equals).trimmed()) == name)
                return QString::fromUtf8(pair.mid(equals + 1).trimmed());
        }
    }
    return {};
}

// A text a script can hold as a string literal: it never closes the script
// element.
QString teamScriptText(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2)).replace(QStringLiteral("</"), QStringLiteral("<\\/"));
}

HttpReply teamManagerHtml(int status, const QString &title, const QString &body)
{
    return HttpReply::raw(status,
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title><style>"
                       "body{font-family:sans-serif;margin:28px 36px;color:#333}h1{font-size:22px;margin:0 0 4px}"
                       ".lead{color:#777;margin:0 0 18px}ul{list-style:none;padding:0;margin:0;max-width:620px}"
                       "li{display:flex;align-items:center;gap:12px;padding:10px 0;border-bottom:1px solid #eee}"
                       ".who{flex:1;min-width:0;overflow:hidden;text-overflow:ellipsis}.name{font-weight:600}"
                       ".email{color:#777;margin-left:8px}.admin{font-size:11px;color:#0a7;border:1px solid #0a7;"
                       "border-radius:3px;padding:1px "
                       "5px}button{font:inherit;font-size:13px;background:#fff;color:#c33;border:1px solid #dbb;"
                       "border-radius:3px;padding:4px 12px;cursor:pointer}#answer{margin-top:16px;color:#555}"
                       "</style></head><body>%2</body></html>")
            .arg(title.toHtmlEscaped(), body)
            .toUtf8(),
        "text/html; charset=utf-8");
}

QString teamMemberName(const QJsonObject &member)
{
    return QStringLiteral("%1 %2")
        .arg(member.value(QLatin1String("firstName")).toString(), member.value(QLatin1String("lastName")).toString())
        .trimmed();
}

HttpReply teamMembersPage(const TeamRecords &team)
{
    const QString name = team.team.value(QLatin1String("name")).toString();
    const QJsonArray admins = team.team.value(QLatin1String("admins")).toArray();
    QString rows;
    for (const QJsonObject &member : team.members) {
        const QString email = member.value(QLatin1String("email")).toString();
        const QString shown = teamMemberName(member);
        rows += QStringLiteral("<li><span class=\"who\"><span class=\"name\">%1</span><span class=\"email\">%2</span>"
                               "</span>%3<button class=\"remove\" data-email=\"%2\">Remove</button></li>")
                    .arg((shown.isEmpty() ? email : shown).toHtmlEscaped(), email.toHtmlEscaped(),
                        admins.contains(member.value(QLatin1String("id")))
                            ? QStringLiteral("<span class=\"admin\">Admin</span>")
                            : QString());
    }
    // The page keeps its team as it is: the question and its answer are
    // what it shows.
    const QString script = QStringLiteral(
        "<script>var TEAM = %1;"
        "document.querySelectorAll('button.remove').forEach(function (button) {"
        "button.addEventListener('click', function () {"
        "var email = button.dataset.email;"
        "var confirmed = confirm('Remove ' + email + ' from ' + TEAM + '?');"
        "var answer = document.getElementById('answer');"
        "answer.dataset.confirmed = String(confirmed);"
        "answer.textContent = confirmed ? 'You asked to remove ' + email + '. The local service keeps its team as it "
        "is.' : email + ' stays in ' + TEAM + '.';});});</script>")
                               .arg(teamScriptText(name));
    return teamManagerHtml(200, name,
        QStringLiteral("<h1 id=\"team\">%1</h1><p class=\"lead\">%2 members</p><ul id=\"members\">%3</ul>"
                       "<p id=\"answer\"></p>%4")
            .arg(name.toHtmlEscaped(), QString::number(team.members.size()), rows, script));
}

} // namespace

HttpReply teamManagerPage(LocalServiceState &state, const HttpRequest &request)
{
    const QString token = requestCookie(request, teamManagerCookie);
    std::lock_guard lock(state.mutex);
    UserRecords *user = token.isEmpty() ? nullptr : state.userBySession(token);
    if (!user)
        return teamManagerHtml(401, QStringLiteral("Not signed in"),
            QStringLiteral("<h1>Not signed in</h1><p class=\"lead\">Open your team from Orvanta's preferences, "
                           "signed in, to manage it here.</p>"));
    const auto team = state.teams.find(LocalServiceState::teamOf(*user));
    if (team == state.teams.end())
        return teamManagerHtml(200, QStringLiteral("No team"),
            QStringLiteral("<h1>No team</h1><p class=\"lead\">You belong to no team yet. Create one in Orvanta's "
                           "preferences.</p>"));
    return teamMembersPage(team->second);
}

} // namespace orvanta::localservice::routes
