// GET v1/salesforce/<address> on the apps web base: the CRM records page of
// one of the caller's contacts, signed in by the "authToken" (or
// "stagingAuthToken") cookie, while the caller's team has its Salesforce
// integration connected ("ok"). The records are made up from the contact: its
// organisation as the account and one opportunity of it.
#include "localservice/routes/RouteSupport.h"
#include "localservice/wire/LoopbackBases.h"

#include <QUrl>

namespace orvanta::localservice::routes {

using loopback::HttpReply;
using loopback::HttpRequest;

namespace {

HttpReply recordsHtml(int status, const QString &title, const QString &body)
{
    return HttpReply::raw(status,
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title><style>"
                       "body{font-family:sans-serif;margin:16px;color:#333}h1{font-size:18px;margin:0 0 4px}"
                       "h2{font-size:13px;text-transform:uppercase;color:#888;margin:18px 0 6px}"
                       ".card{border:1px solid #e5e5e5;border-radius:4px;padding:10px;margin-bottom:8px}"
                       "a{display:block;margin:6px 0;color:#1f6fd1}</style></head><body>%2</body></html>")
            .arg(title.toHtmlEscaped(), body)
            .toUtf8(),
        "text/html; charset=utf-8");
}

// The session of the cookie header, by either cookie name.
QString sessionOf(const HttpRequest &request)
{
    const QString cookies = QString::fromLatin1(request.header("Cookie"));
    for (const QString &pair : cookies.split(u';')) {
        const QString item = pair.trimmed();
        for (const QLatin1String name : { QLatin1String("authToken="), QLatin1String("stagingAuthToken=") }) {
            if (item.startsWith(name))
                return item.mid(name.size());
        }
    }
    return {};
}

const QJsonObject *contactOf(const UserRecords &user, const QString &address)
{
    for (const auto &[id, contact] : user.contacts) {
        if (contact.value(QLatin1String("email")).toString().compare(address, Qt::CaseInsensitive) == 0)
            return &contact;
    }
    return nullptr;
}

HttpReply recordsPage(const QJsonObject &contact, const QString &address)
{
    const QString name = contact.value(QLatin1String("fullName")).toString();
    QString organisation = contact.value(QLatin1String("organization")).toString();
    if (organisation.isEmpty())
        organisation = QStringLiteral("Independent");
    const QString title = contact.value(QLatin1String("organizationTitle")).toString();
    const QString id = contact.value(QLatin1String("id")).toString();
    const QString e = address.toHtmlEscaped();
    const QString body = QStringLiteral(
        "<h1 id=\"name\">%1</h1><div id=\"organisation\">%2%3</div>"
        "<h2>Account</h2><div class=\"card\" id=\"account\"><b>%2</b><br>Customer since 2024 · Owner: Dana Demo"
        "</div>"
        "<h2>Opportunity</h2><div class=\"card\" id=\"opportunity\"><b>%2 annual renewal</b><br>"
        "Stage: Proposal · Amount: $24,000 · Close: 15 Jan 2027</div>"
        "<h2>Links</h2>"
        "<a id=\"mail\" href=\"mailto:%4\">E-mail %1</a>"
        "<a id=\"account-link\" href=\"https://records.invalid/accounts/%5\">Open the account</a>"
        "<a id=\"www-link\" href=\"https://records.invalid/go/www.records.invalid\">The records site</a>"
        "<a id=\"report-link\" href=\"https://records.invalid/reports/%5\" target=\"_blank\">Open the report"
        "</a>")
                             .arg(name.toHtmlEscaped(), organisation.toHtmlEscaped(),
                                 title.isEmpty() ? QString() : QStringLiteral(" · ") + title.toHtmlEscaped(), e,
                                 QString::fromLatin1(QUrl::toPercentEncoding(id)));
    return recordsHtml(200, name, body);
}

} // namespace

std::optional<HttpReply> salesforceRecordsPage(LocalServiceState &state, const HttpRequest &request)
{
    const QString prefix = loopback::basePrefix(loopback::LoopbackBase::AppsWeb) + QStringLiteral("v1/salesforce/");
    if (request.method != "GET" || !request.path.startsWith(prefix))
        return std::nullopt;
    const QString segment = request.path.mid(prefix.size());
    // One segment: the address, encoded as the client sends it.
    if (segment.isEmpty() || segment.contains(u'/'))
        return recordsHtml(404, QStringLiteral("Not found"), QStringLiteral("<p>No such page.</p>"));
    const QString address = QUrl::fromPercentEncoding(segment.toUtf8());
    std::lock_guard lock(state.mutex);
    const UserRecords *user = state.userBySession(sessionOf(request));
    if (!user)
        return recordsHtml(401, QStringLiteral("Not signed in"), QStringLiteral("<p>Sign in to Orvanta first.</p>"));
    const QString team = LocalServiceState::teamOf(*user);
    const auto teamIntegrations = state.integrations.find(team);
    const bool connected = !team.isEmpty() && teamIntegrations != state.integrations.end()
        && teamIntegrations->second.count(QStringLiteral("salesforce"))
        && teamIntegrations->second.at(QStringLiteral("salesforce")).value(QLatin1String("status")).toString()
            == QLatin1String("ok");
    if (!connected)
        return recordsHtml(
            403, QStringLiteral("Not connected"), QStringLiteral("<p>Salesforce is not connected for this team.</p>"));
    if (const QJsonObject *contact = contactOf(*user, address))
        return recordsPage(*contact, address);
    return recordsHtml(404, QStringLiteral("No records"),
        QStringLiteral("<p id=\"none\">No records for %1</p>").arg(address.toHtmlEscaped()));
}

} // namespace orvanta::localservice::routes
