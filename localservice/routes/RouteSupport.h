// No endpoints: what the route files of LocalServiceRoutes share (call, outcome, context, route table, helpers).
#pragma once

#include "localservice/LocalServiceState.h"
#include "localservice/wire/HttpReply.h"
#include "localservice/wire/HttpRequest.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta::localservice::routes {

// The service's paths are under this prefix of the loopback bases.
extern const QString servicePrefix;
// Where the account web site's pages are served.
extern const QString accountWebPrefix;
// Where the web apps' pages are served.
extern const QString appsWebPrefix;

// One request, its path split into segments decoded once.
struct Call {
    QByteArray method;
    QStringList segments;
    QList<QPair<QString, QString>> query;
    QJsonValue json = QJsonValue(QJsonValue::Undefined);
    QByteArray body;
    QByteArray host;
    QString token;

    QString queryItem(const QString &name) const
    {
        for (const auto &[key, value] : query) {
            if (key == name)
                return value;
        }
        return {};
    }
    bool hasQueryItem(const QString &name) const
    {
        return std::any_of(query.begin(), query.end(), [&](const auto &item) { return item.first == name; });
    }
};

struct Outcome {
    int status = 200;
    QJsonValue body = QJsonObject();
    QByteArray raw; // sent as is when rawType is set
    QByteArray rawType;
};

struct Frame {
    QString userId;
    QByteArray frame;
};

// What a handler works on: the state (locked), the caller and what to
// announce once the lock is gone.
struct Context {
    LocalServiceState &state;
    UserRecords *user = nullptr;
    std::vector<Frame> frames;

    void announce(const QString &name, const QJsonObject &data = {})
    {
        frames.push_back({ user->id, realtimeFrame(name, data) });
    }
    // Appends a history record for the caller and announces it.
    void history(QJsonObject record)
    {
        const qint64 id = state.appendHistory(user->id, std::move(record));
        announce(QStringLiteral("HistoryUpdated"), QJsonObject { { QStringLiteral("id"), QString::number(id) } });
    }
    // A frame for every user of the team, and for the caller, who made the
    // change, when not one of them.
    void announceToTeam(const QString &team, const QString &name, const QJsonObject &data = {})
    {
        QStringList recipients = state.teamUsers(team);
        if (user && !recipients.contains(user->id))
            recipients.append(user->id);
        const QByteArray frame = realtimeFrame(name, data);
        for (const QString &userId : recipients)
            frames.push_back({ userId, frame });
    }
    // Appends a record of the team's stream and announces it to the team.
    void teamHistory(const QString &team, QJsonObject record)
    {
        const qint64 id = state.appendTeamHistory(team, std::move(record));
        announceToTeam(team, QStringLiteral("HistoryUpdated"),
            QJsonObject { { QStringLiteral("team"), team }, { QStringLiteral("id"), QString::number(id) } });
    }
};

// The team the caller belongs to (LocalServiceState::teamOf), or empty.
QString callersTeam(const Context &context);

// {"error": text} under status; answer is 200 with body.
Outcome failure(int status, const QString &text);
Outcome answer(const QJsonValue &body);

extern const QString badBody; // the 400 text for a body that is not an object

// Keys of patch written over record; nested objects are replaced whole.
void merge(QJsonObject &record, const QJsonObject &patch, std::initializer_list<QLatin1StringView> kept = {});

std::optional<QDateTime> wireDate(const QJsonValue &value);
QString wireText(const QDateTime &date);
QString nowText();

// The first size records of found, in its order.
QJsonArray firstPage(const std::vector<std::pair<QDateTime, QJsonObject>> &found, int size);

// The caller's mail accounts, as the user resource holds them.
QJsonArray accounts(const UserRecords &records);
// The index of the caller's account with that id, or -1.
qsizetype accountIndex(const UserRecords &records, const QString &id);
// Announces that the user resource changed.
void meUpdated(Context &context);

// ---- routing ----

using Handler = std::function<Outcome(Context &, const Call &, const QStringList &params)>;

struct Route {
    const char *method;
    QStringList pattern; // ":" matches any one segment
    Handler handler;
    bool signedIn = true;
};

// The service's routes; the first whose method and pattern match answers.
class RouteTable {
public:
    void add(const char *method, const char *path, Handler handler, bool signedIn = true);
    const std::vector<Route> &routes() const { return m_routes; }

private:
    std::vector<Route> m_routes;
};

// Routes a call through every route file's table; nullopt when nothing
// serves it.
std::optional<Outcome> dispatch(Context &context, const Call &call);

// One registration a resource, each in its own file.
void registerUserRoutes(RouteTable &table);
void registerDeviceRoutes(RouteTable &table);
void registerAccountRoutes(RouteTable &table);
void registerListRoutes(RouteTable &table);
void registerAccountWebRoutes(RouteTable &table);
void registerTeamRoutes(RouteTable &table);
void registerIntegrationRoutes(RouteTable &table);
void registerTrackingRoutes(RouteTable &table);
void registerTrackRoutes(RouteTable &table);
void registerActivityRoutes(RouteTable &table);
void registerUploadRoutes(RouteTable &table);
void registerHistoryRoutes(RouteTable &table);
void registerThreadRoutes(RouteTable &table);
void registerShareRoutes(RouteTable &table);
void registerDraftRoutes(RouteTable &table);
void registerAttachmentRoutes(RouteTable &table);
void registerTemplateRoutes(RouteTable &table);
void registerContactRoutes(RouteTable &table);
void registerImageRoutes(RouteTable &table);
void registerAvatarRoutes(RouteTable &table);
void registerDemoAvatarRoutes(RouteTable &table);
void registerDemoPageRoutes(RouteTable &table);
void registerStatusRoutes(RouteTable &table);

// The one-time page of a CRM connection for the team ("<type>/signin?grant="
// on the account web site, on the host the call came to); its grant is kept
// until the callback uses it (IntegrationRoutes.cpp).
QString integrationSignInUrl(Context &context, const Call &call, const QString &team, const QString &type);

// The address of the Microsoft sign-in page, on the host the call came to.
QString microsoftSignInUrl(const Call &call);

// POST v1/me/accounts with "type" "microsoft": only with a token a callback
// page of the Microsoft sign-in gave, for the id it gave it for (else 400).
// Adds an Outlook-style mailbox with copies of some demo threads, or updates
// the one with that "microsoftId".
Outcome createMicrosoftAccount(Context &context, const Call &call);

// Sends of the caller's drafts held until now go out (DraftRoutes.cpp).
void releaseDueSends(Context &context);

// Mail accounts whose deletion was asked 5 s or more ago go, with their
// aliases (AccountRoutes.cpp).
void releaseDueAccountDeletions(Context &context);

// The commit queue's batch ("POST v2/batch"), routed ahead of the table.
Outcome batch(Context &context, const Call &call);

// The account web site's pages (legal pages, the Google sign-in in the
// browser), or nullopt when the request is not for one. Takes the state's
// mutex itself and announces after releasing it.
std::optional<loopback::HttpReply> accountWebPage(LocalServiceState &state, const loopback::HttpRequest &request);

// The team manager page of the account web site's root, given
// "inAppTeamManager=true": the team and members of the user whose session
// token the "authToken" cookie holds, or a page saying nobody is signed in
// (TeamManagerPage.cpp). Takes the state's mutex itself.
loopback::HttpReply teamManagerPage(LocalServiceState &state, const loopback::HttpRequest &request);

// The web apps' pages (campaigns, team analytics), signed in by the session
// cookie: 401 without a session, 403 for team analytics without a team; or
// nullopt when the request is not for one. Takes the state's mutex itself.
std::optional<loopback::HttpReply> appsWebPage(LocalServiceState &state, const loopback::HttpRequest &request);

// The geocoder's place search (GET "search" under "/geocoder/"): the demo
// places whose texts hold every word of "q", or nullopt when the request is
// not for the geocoder.
std::optional<loopback::HttpReply> geocoderAnswer(const loopback::HttpRequest &request);

// The CRM records page of a contact on the apps web base (GET
// "v1/salesforce/<address>"), or nullopt when the request is not for one.
// Takes the state's mutex itself.
std::optional<loopback::HttpReply> salesforceRecordsPage(
    LocalServiceState &state, const loopback::HttpRequest &request);

} // namespace orvanta::localservice::routes
