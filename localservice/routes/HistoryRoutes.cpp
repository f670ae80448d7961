// Answers GET v3/history: the caller's stream, or with "team" the caller's team's.
#include "localservice/routes/RouteSupport.h"

#include "localservice/LocalServiceRoutes.h"

namespace orvanta::localservice::routes {

namespace {

// Reads one page from the shared history without changing it. A predicate first picks the stream:
// the caller's entries that have no team, or those of the caller's team. The "to" item then picks
// the mode: without it the page holds at most the newest record, with it the records whose ids lie
// above that position. Both modes rely on the history being in ascending id order.
Outcome historyPage(Context &context, const Call &call)
{
    const auto &history = context.state.history;
    std::function<bool(const HistoryEntry &)> inStream
        = [&](const HistoryEntry &entry) { return entry.team.isEmpty() && entry.userId == context.user->id; };
    if (call.hasQueryItem(QStringLiteral("team"))) {
        const QString team = call.queryItem(QStringLiteral("team"));
        // The test for an empty team matters: a caller without a team has an empty callersTeam(),
        // which would equal an empty "team" and select teamless entries of other users.
        if (team.isEmpty() || team != callersTeam(context))
            return failure(400, QStringLiteral("\"team\" is not the caller's team"));
        // The team is captured by value because the local string ends with this block, while the
        // predicate runs later.
        inStream = [team](const HistoryEntry &entry) { return entry.team == team; };
    }
    QJsonArray page;
    if (!call.hasQueryItem(QStringLiteral("to"))) {
        // The newest record is where the client starts.
        const auto newest = std::find_if(history.rbegin(), history.rend(), inStream);
        if (newest != history.rend())
            page.append(newest->record);
        return answer(page);
    }
    bool ok = false;
    const qint64 to = call.queryItem(QStringLiteral("to")).toLongLong(&ok);
    if (!ok)
        return failure(400, QStringLiteral("\"to\" is not a history id"));
    // A position equal to firstHistoryId() is still accepted.
    if (to < context.state.firstHistoryId())
        return failure(400, QStringLiteral("the history position is older than this service's history"));
    // The oldest records above the position, newest first.
    std::vector<const HistoryEntry *> above;
    // Scanning upwards and stopping at a full page keeps the records nearest to the position, so a
    // client can go on from the highest id it received without a gap. With ids 5 to 9, "to" at 5
    // and a page of two, 6 and 7 are collected and returned as 7, 6.
    for (const HistoryEntry &entry : history) {
        if (entry.id > to && inStream(entry)) {
            above.push_back(&entry);
            if (int(above.size()) == LocalServiceRoutes::historyPage)
                break;
        }
    }
    for (auto it = above.rbegin(); it != above.rend(); ++it)
        page.append((*it)->record);
    return answer(page);
}

} // namespace

void registerHistoryRoutes(RouteTable &table)
{
    using P = const QStringList &;
    table.add("GET", "v3/history", [](Context &c, const Call &call, P) { return historyPage(c, call); });
}

} // namespace orvanta::localservice::routes
