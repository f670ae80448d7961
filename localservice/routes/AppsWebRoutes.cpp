// Answers the web apps' pages on the apps web site: GET v1/campaigns, v1/campaigns/<id>/edit and
// v1/analytics/teams, signed in by the session cookie ("authToken" or "stagingAuthToken") as the client's web
// views send it.
#include "localservice/routes/RouteSupport.h"

#include <QFile>
#include <QJsonDocument>

namespace orvanta::localservice::routes {

using loopback::HttpReply;
using loopback::HttpRequest;

namespace {

// The demo's campaigns (demo/campaigns.json), read once.
const QJsonArray &demoCampaigns()
{
    // Filled by the first call and kept for the rest of the run. C++ lets one thread run the
    // initialiser while others wait, so the array needs no lock of its own.
    static const QJsonArray campaigns = [] {
        QFile file(QStringLiteral(":/localservice/demo/campaigns.json"));
        // A resource that cannot be opened gives an empty array, and so does text that is not JSON
        // or whose top level is not an array. The campaign list then has no rows and an edit page
        // answers 404.
        if (!file.open(QIODevice::ReadOnly))
            return QJsonArray();
        return QJsonDocument::fromJson(file.readAll()).array();
    }();
    return campaigns;
}

// Searches the array in order, so the first campaign with the id wins. The object is returned by
// value and the shared array stays as it was read.
std::optional<QJsonObject> demoCampaign(const QString &id)
{
    for (const QJsonValue &campaign : demoCampaigns()) {
        if (campaign.toObject().value(QLatin1String("id")).toString() == id)
            return campaign.toObject();
    }
    return std::nullopt;
}

// A missing key or a value that is not text reads as an empty string. Escaping covers <, >, & and
// the double quote, so the result can stand both in element text and inside a double-quoted
// attribute, as the campaign rows need for data-name.
QString appsText(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString().toHtmlEscaped();
}

// 100.0 makes the division a floating one; with integers, part / whole would be 0 for anything
// below the whole. 1 of 3 gives 33% and 2 of 3 gives 67%. A whole of zero gives a dash instead of
// a division by zero.
QString appsPercent(int part, int whole)
{
    return whole > 0 ? QStringLiteral("%1%").arg(qRound(100.0 * part / whole)) : QStringLiteral("–");
}

// One sheet for the list, edit, analytics and refusal pages. The delete class is also what the
// list's script selects its buttons by, and .bar has no width here because the analytics rows set
// it inline.
const char *appsPageStyle = "body{margin:0;font-family:sans-serif;color:#101a29;background:#f6f8fb}"
                            "header{background:#101a29;color:#fff;padding:18px 28px}header h1{margin:0;font-size:20px}"
                            "header p{margin:6px 0 0;color:#c8d6ea;font-size:13px}main{padding:20px 28px}"
                            "table{width:100%;border-collapse:collapse;background:#fff;border-radius:6px}"
                            "th,td{text-align:left;padding:10px 12px;border-bottom:1px solid #e6ebf2;font-size:14px}"
                            "th{color:#6b7a90;font-weight:600;font-size:12px;text-transform:uppercase}"
                            "button{background:#53a0fd;color:#fff;border:0;border-radius:3px;padding:6px 12px;"
                            "font-size:13px}button.delete{background:#e8505b}form{display:inline;margin:0}"
                            ".links{margin-top:18px;font-size:14px}.links a{margin-right:18px;color:#2f7be0}"
                            "label{display:block;margin:14px 0 4px;font-size:13px;color:#6b7a90}"
                            "input[type=text],textarea{width:100%;box-sizing:border-box;padding:8px;font-size:14px;"
                            "border:1px solid #d5dde8;border-radius:3px}textarea{height:140px}"
                            ".bar{display:inline-block;height:8px;background:#4cc38a;border-radius:4px;"
                            "vertical-align:middle;margin-right:8px}";

// Title and subtitle are escaped here, but body and script go in as they are, so callers must
// escape record values before they build the body. The script is placed after the main element, so
// the elements it looks up already exist when it runs.
HttpReply appsPage(
    int status, const QString &title, const QString &subtitle, const QString &body, const QString &script = {})
{
    // The five texts go through a single arg call, which replaces the markers in one pass. With
    // chained calls, a campaign named "%3" would have its name replaced by a later argument.
    return HttpReply::raw(status,
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title><style>%2</style>"
                       "</head><body><header><h1>%1</h1><p>%3</p></header><main>%4</main>%5</body></html>")
            .arg(title.toHtmlEscaped(), QLatin1String(appsPageStyle), subtitle.toHtmlEscaped(), body,
                script.isEmpty() ? QString() : QStringLiteral("<script>") + script + QStringLiteral("</script>"))
            .toUtf8(),
        "text/html; charset=utf-8");
}

HttpReply appsRefusal(int status, const QString &text)
{
    // The text is passed plain as the subtitle, which appsPage escapes, and escaped for the
    // paragraph, because the body is not escaped there.
    return appsPage(status, QStringLiteral("Orvanta"), text, QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()));
}

// The session token of the cookie the web views carry, or empty.
QString appsCookieToken(const HttpRequest &request)
{
    // A request without the header yields one empty piece, which the loop skips, so the result is
    // an empty token.
    const QList<QByteArray> cookies = request.header("Cookie").split(';');
    for (const QByteArray &cookie : cookies) {
        const QByteArray trimmed = cookie.trimmed();
        const qsizetype equals = trimmed.indexOf('=');
        // Skips pieces without an equals sign (-1) and pieces with nothing before it (0).
        if (equals <= 0)
            continue;
        // The split is at the first equals sign only, so a value that contains more of them stays
        // whole: "authToken=ab==" gives "ab==". When both cookie names are sent, the one that
        // comes first in the header is used.
        const QByteArray name = trimmed.left(equals);
        if (name == "authToken" || name == "stagingAuthToken")
            return QString::fromLatin1(trimmed.mid(equals + 1));
    }
    return {};
}

// The list, each campaign with its edit form (a form, so that it opens here
// and not in the browser), a delete that asks first, a file to import, and
// links out of the page.
HttpReply campaignsPage()
{
    QString rows;
    for (const QJsonValue &value : demoCampaigns()) {
        const QJsonObject campaign = value.toObject();
        // The base of both percentages in the row. A campaign with 0 recipients shows a dash in
        // the two columns.
        const int recipients = campaign.value(QLatin1String("recipients")).toInt();
        // The form's address is relative to the page: from v1/campaigns, "campaigns/7/edit" leads
        // to v1/campaigns/7/edit. The name is written a second time as data-name, for the delete
        // question; the browser undoes the escaping when the script reads it.
        rows += QStringLiteral("<tr id=\"%1\" data-name=\"%2\"><td>%2</td><td>%3</td><td>%4</td><td>%5</td>"
                               "<td>%6</td><td><form method=\"get\" action=\"campaigns/%1/edit\">"
                               "<button type=\"submit\">Edit</button></form> "
                               "<button class=\"delete\" type=\"button\">Delete</button></td></tr>")
                    .arg(appsText(campaign, "id"), appsText(campaign, "name"), appsText(campaign, "status"),
                        QString::number(recipients),
                        appsPercent(campaign.value(QLatin1String("opened")).toInt(), recipients),
                        appsPercent(campaign.value(QLatin1String("replied")).toInt(), recipients));
    }
    const QString body = QStringLiteral(
        "<table><thead><tr><th>Campaign</th><th>Status</th><th>Recipients</th><th>Opened</th><th>Replied</th>"
        "<th></th></tr></thead><tbody>%1</tbody></table>"
        "<label for=\"recipients\">Import recipients (CSV)</label><input id=\"recipients\" type=\"file\" "
        "accept=\".csv,text/csv\"><span id=\"chosen\"></span>"
        "<p class=\"links\"><a id=\"tips\" href=\"https://help.orvanta.invalid/campaigns\" target=\"_blank\">"
        "Campaign tips</a><a id=\"templates\" href=\"orvanta://preferences/templates\">Edit your templates</a></p>")
                             .arg(rows);
    // Both handlers work within the page alone. Delete removes the table row after the question is
    // confirmed and sends nothing, so a reload shows the campaign again. Choosing a file writes
    // its name into the "chosen" span through textContent, which does not read it as HTML.
    const QString script
        = QStringLiteral("for (const button of document.querySelectorAll('button.delete')) {"
                         "  button.addEventListener('click', () => {"
                         "    const row = button.closest('tr');"
                         "    if (confirm('Delete the campaign \"' + row.dataset.name + '\"?')) row.remove();"
                         "  });"
                         "}"
                         "document.getElementById('recipients').addEventListener('change', (event) => {"
                         "  const files = event.target.files;"
                         "  document.getElementById('chosen').textContent = files.length ? ' ' + files[0].name : '';"
                         "});");
    return appsPage(
        200, QStringLiteral("Campaigns"), QStringLiteral("Mail merges sent from your accounts"), body, script);
}

HttpReply campaignEditPage(const QJsonObject &campaign)
{
    // "../../campaigns" climbs from v1/campaigns/<id>/edit back to v1/campaigns. The form closes
    // right after its button and the fields below stand outside it, so the button only returns to
    // the list and carries no edits along.
    const QString body
        = QStringLiteral("<form method=\"get\" action=\"../../campaigns\"><button type=\"submit\">All campaigns"
                         "</button></form><label for=\"name\">Name</label><input id=\"name\" type=\"text\" "
                         "value=\"%1\"><label for=\"subject\">Subject</label><input id=\"subject\" type=\"text\" "
                         "value=\"%2\"><label for=\"body\">Message</label><textarea id=\"body\">%3</textarea>"
                         "<label for=\"attachment\">Attachment</label><input id=\"attachment\" type=\"file\">")
              .arg(appsText(campaign, "name"), appsText(campaign, "subject"), appsText(campaign, "body"));
    // The name is passed unescaped because appsPage escapes the subtitle; appsText here would show
    // the entities to the reader.
    return appsPage(200, QStringLiteral("Edit campaign"), campaign.value(QLatin1String("name")).toString(), body);
}

// The team's members, each with the open and reply rates of the mail they
// sent, drawn from their id so that every run shows the same.
HttpReply teamAnalyticsPage(const TeamRecords &team)
{
    QString rows;
    for (const QJsonObject &member : team.members) {
        const QString id = member.value(QLatin1String("id")).toString();
        // The id is mixed in one UTF-16 unit at a time, and the unsigned product wraps at 32 bits,
        // which C++ defines, so the same id gives the same figures in every run. Changing the
        // start value or the factor changes the figures shown.
        quint32 hash = 2166136261u;
        for (const QChar c : id)
            hash = (hash ^ c.unicode()) * 16777619u;
        // The three figures take different bits of the hash and stay in fixed ranges: 40 to 199
        // sent, 35 to 84 percent opened, 8 to 37 percent replied. An empty id leaves the hash at
        // 2166136261, which gives 141 sent, 54% and 30%.
        const int sent = 40 + int(hash % 160);
        const int opened = 35 + int((hash >> 8) % 50);
        const int replied = 8 + int((hash >> 16) % 30);
        // The rates are used twice, as the bar's width in pixels and as the number beside it, so
        // 54% draws a bar 54 pixels wide.
        rows += QStringLiteral("<tr><td>%1 %2</td><td>%3</td><td>%4</td><td><span class=\"bar\" style=\"width:%5px\">"
                               "</span>%5%</td><td><span class=\"bar\" style=\"width:%6px\"></span>%6%</td></tr>")
                    .arg(appsText(member, "firstName"), appsText(member, "lastName"), appsText(member, "email"),
                        QString::number(sent), QString::number(opened), QString::number(replied));
    }
    const QString body = QStringLiteral("<table id=\"members\"><thead><tr><th>Member</th><th>E-mail</th>"
                                        "<th>Sent</th><th>Open rate</th><th>Reply rate</th></tr></thead>"
                                        "<tbody>%1</tbody></table>")
                             .arg(rows);
    return appsPage(200, QStringLiteral("Team Analytics"),
        team.team.value(QLatin1String("name")).toString() + QStringLiteral(" · the last 30 days"), body);
}

} // namespace

// Decides first whether the path is one of the three pages, then who is asking, then whether the
// campaign or team exists. An unknown path therefore returns nullopt even without a session, while
// a known page without one is refused with 401.
std::optional<HttpReply> appsWebPage(LocalServiceState &state, const HttpRequest &request)
{
    if (request.method != "GET" || !request.path.startsWith(appsWebPrefix))
        return std::nullopt;
    // The match is on exact segments: "v1/campaigns" gives two, while "v1/campaigns/" gives a
    // third, empty one and matches no page.
    const QStringList segments = request.path.mid(appsWebPrefix.size()).split(u'/');
    const bool campaigns = segments == QStringList { QStringLiteral("v1"), QStringLiteral("campaigns") };
    const bool edit
        = segments.size() == 4 && segments[0] == u"v1" && segments[1] == u"campaigns" && segments[3] == u"edit";
    const bool analytics
        = segments == QStringList { QStringLiteral("v1"), QStringLiteral("analytics"), QStringLiteral("teams") };
    if (!campaigns && !edit && !analytics)
        return std::nullopt;

    // Held until the reply is built, because the user and the team are read in place from the
    // shared state.
    std::lock_guard lock(state.mutex);
    UserRecords *user = state.userBySession(appsCookieToken(request));
    if (!user)
        return appsRefusal(401, QStringLiteral("Sign in to Orvanta to see this page."));
    if (campaigns)
        return campaignsPage();
    if (edit) {
        // Percent codes in the id are resolved after the split into segments, so an encoded slash
        // stays part of the id.
        const std::optional<QJsonObject> campaign = demoCampaign(QUrl::fromPercentEncoding(segments[2].toUtf8()));
        if (!campaign)
            return appsRefusal(404, QStringLiteral("There is no such campaign."));
        return campaignEditPage(*campaign);
    }
    // A user whose team is not in the map is signed in but has nothing to see here, hence 403 and
    // not 401.
    const auto team = state.teams.find(LocalServiceState::teamOf(*user));
    if (team == state.teams.end())
        return appsRefusal(403, QStringLiteral("Team analytics are for members of a team."));
    return teamAnalyticsPage(team->second);
}

} // namespace orvanta::localservice::routes
