/*
 * Turns an HTTP request into a Call, finds the one route in a shared table that matches it and
 * converts that route's Outcome into a reply. LocalServiceRoutes::handle first offers the request
 * to a few page handlers, then strips the service prefix, takes the state's mutex, settles
 * whatever has fallen due for every user and only then dispatches. Realtime frames are gathered
 * while the mutex is held and announced after it is released. No answer at all (nullopt) means
 * that nothing here serves the path.
 */
#include "localservice/LocalServiceRoutes.h"

#include "localservice/routes/RouteSupport.h"

#include <QUrl>

namespace orvanta::localservice {

namespace routes {

namespace {

// Every resource's routes, registered once; no two of them match one request.
const RouteTable &table()
{
    // Built on the first call and shared from then on; the language runs the initialiser of a
    // local static once, even when several threads arrive together.
    static const RouteTable all = [] {
        RouteTable t;
        registerUserRoutes(t);
        registerDeviceRoutes(t);
        registerAccountRoutes(t);
        registerListRoutes(t);
        registerAccountWebRoutes(t);
        registerTeamRoutes(t);
        registerIntegrationRoutes(t);
        registerTrackingRoutes(t);
        registerTrackRoutes(t);
        registerActivityRoutes(t);
        registerUploadRoutes(t);
        registerHistoryRoutes(t);
        registerThreadRoutes(t);
        registerShareRoutes(t);
        registerDraftRoutes(t);
        registerAttachmentRoutes(t);
        registerTemplateRoutes(t);
        registerContactRoutes(t);
        registerImageRoutes(t);
        registerAvatarRoutes(t);
        registerDemoAvatarRoutes(t);
        registerDemoPageRoutes(t);
        registerStatusRoutes(t);
        return t;
    }();
    return all;
}

} // namespace

// Expects the state's mutex to be held, as handle does, because handlers work on the state through
// the context. A known path asked with another method finds no route and gives nullopt, just like
// an unknown path.
std::optional<Outcome> dispatch(Context &context, const Call &call)
{
    // The batch call is not in the table, so it makes its own session check here.
    if (call.method == "POST" && call.segments == QStringList { QStringLiteral("v2"), QStringLiteral("batch") }) {
        if (!context.user)
            return failure(401, QStringLiteral("not signed in"));
        return batch(context, call);
    }
    for (const Route &route : table().routes()) {
        // Comparing the lengths first keeps the index into call.segments below in range.
        if (call.method != route.method || call.segments.size() != route.pattern.size())
            continue;
        QStringList params;
        bool matches = true;
        for (qsizetype i = 0; i < route.pattern.size() && matches; ++i) {
            // A ":" takes whatever segment stands in its place, and params keeps these in pattern
            // order: the pattern a, :, b against a/7/b gives params {7}.
            if (route.pattern[i] == QLatin1String(":")) {
                // A path ending in a slash splits into a last empty segment, which must not pass
                // for an id.
                if (call.segments[i].isEmpty())
                    matches = false;
                params.append(call.segments[i]);
            } else if (route.pattern[i] != call.segments[i]) {
                matches = false;
            }
        }
        if (!matches)
            continue;
        // Checked only after the whole pattern has matched, so a caller without a session gets 401
        // for a served route but nullopt for an unserved one.
        if (route.signedIn && !context.user)
            return failure(401, QStringLiteral("not signed in"));
        return route.handler(context, call, params);
    }
    return std::nullopt;
}

} // namespace routes

namespace {

using loopback::HttpReply;
using loopback::HttpRequest;
using routes::Call;
using routes::Context;
using routes::Frame;
using routes::Outcome;

const QString stagingServicePrefix = QStringLiteral("/staging-service/");

// A non-empty rawType is what marks an outcome as raw bytes; otherwise the JSON body is sent.
HttpReply reply(const Outcome &outcome)
{
    if (!outcome.rawType.isEmpty())
        return HttpReply::raw(outcome.status, outcome.raw, outcome.rawType);
    return HttpReply::json(outcome.status, outcome.body);
}

} // namespace

LocalServiceRoutes::LocalServiceRoutes(std::shared_ptr<LocalServiceState> state)
    : m_state(std::move(state))
{
}

std::optional<HttpReply> LocalServiceRoutes::handle(const HttpRequest &request) const
{
    // These four look at the full path, before any prefix is stripped, and the first to answer
    // ends the request. They are called without the mutex, and a request they answer does not
    // reach the release of due work below.
    if (std::optional<HttpReply> page = routes::accountWebPage(*m_state, request))
        return page;
    if (std::optional<HttpReply> places = routes::geocoderAnswer(request))
        return places;
    if (std::optional<HttpReply> records = routes::salesforceRecordsPage(*m_state, request))
        return records;
    if (std::optional<HttpReply> app = routes::appsWebPage(*m_state, request))
        return app;
    QString path;
    // Both prefixes lead to the same routes: "/service/v1/me" and "/staging-service/v1/me" each
    // leave "v1/me".
    if (request.path.startsWith(routes::servicePrefix))
        path = request.path.mid(routes::servicePrefix.size());
    else if (request.path.startsWith(stagingServicePrefix))
        path = request.path.mid(stagingServicePrefix.size());
    else
        return std::nullopt;

    Call call;
    call.method = request.method;
    // Split first and decode afterwards, so that an encoded slash stays inside its segment:
    // "x/a%2Fb" becomes "x" and "a/b", not three segments.
    for (const QString &segment : path.split(u'/'))
        call.segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    call.query = request.query;
    call.body = request.body;
    call.host = request.header("Host");
    const QByteArray authorization = request.header("Authorization");
    if (authorization.startsWith("ZQ "))
        call.token = QString::fromLatin1(authorization.mid(3));
    if (!request.body.isEmpty()) {
        // Only a body declared as JSON is refused here, when it is neither an object nor an array;
        // an empty body skips the check and leaves call.json at its default.
        const bool json = request.header("Content-Type").startsWith("application/json");
        if (json && !request.json.isObject() && !request.json.isArray())
            return HttpReply::json(400, routes::failure(400, QStringLiteral("the body is not JSON")).body);
        call.json = request.json;
    }

    std::optional<Outcome> outcome;
    std::vector<Frame> frames;
    {
        std::lock_guard lock(m_state->mutex);
        // Held sends and account deletions happen at the first request after
        // they fall due, so
        // the service keeps no timers; what they announce goes whatever
        // this request's outcome.
        for (auto &[id, user] : m_state->users) {
            // Each user gets a separate context, so the frames belong to that user's due work. The
            // loop stands on an entry of users, so nothing called here may erase that entry.
            Context due { *m_state, &user, {} };
            routes::releaseDueSends(due);
            routes::releaseDueAccountDeletions(due);
            for (Frame &frame : due.frames)
                frames.push_back(std::move(frame));
        }
        // Made after the due work, so the request sees its results. The user is null for an
        // unknown session, which dispatch checks for.
        Context context { *m_state, m_state->userBySession(call.token), {} };
        outcome = routes::dispatch(context, call);
        // A failed request announces nothing: it changed nothing.
        if (outcome && outcome->status < 300) {
            for (Frame &frame : context.frames)
                frames.push_back(std::move(frame));
        }
    }
    // The mutex is not recursive, so a frame sink that came back to the state would deadlock if
    // this ran inside the block above. Frames of due work go out before the request's own.
    for (const Frame &frame : frames)
        m_state->announce(frame.userId, frame.frame);
    if (!outcome)
        return std::nullopt;
    return reply(*outcome);
}

// Returns a copy of the id, so the caller holds nothing that points into the state once the lock
// is gone.
std::optional<QString> LocalServiceRoutes::realtimeUser(const HttpRequest &request) const
{
    const QString token = request.queryItem(QStringLiteral("token"));
    std::lock_guard lock(m_state->mutex);
    const UserRecords *user = m_state->userBySession(token);
    if (!user)
        return std::nullopt;
    return user->id;
}

} // namespace orvanta::localservice
