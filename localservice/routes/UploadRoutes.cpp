// Answers POST v1/uploads/url, PUT uploads/<name> and GET uploads/<name> (the cloudUrl of an attachment).
#include "localservice/routes/RouteSupport.h"

namespace orvanta::localservice::routes {

namespace {

// Makes the entry that putUpload later fills; a PUT to a name not issued here is refused. The
// "type" must be a string but is not kept.
Outcome uploadTarget(Context &context, const Call &call)
{
    if (!call.json.toObject().value(QLatin1String("type")).isString())
        return failure(400, QStringLiteral("an upload needs a \"type\""));
    const QString name = LocalServiceState::newId();
    context.state.uploads[name] = QByteArray(); // issued, nothing put yet
    // Built on the host the call came with, so the client gets an address it can reach. The same
    // URL serves the PUT and the later GET.
    const QString url
        = QStringLiteral("http://%1%2uploads/%3").arg(QString::fromLatin1(call.host), servicePrefix, name);
    return answer(QJsonObject { { QStringLiteral("url"), url }, { QStringLiteral("cloudFile"), name } });
}

// Replaces the whole content, so a second PUT to the same name overwrites the first.
Outcome putUpload(LocalServiceState &state, const Call &call, const QString &name)
{
    const auto found = state.uploads.find(name);
    if (found == state.uploads.end())
        return failure(404, QStringLiteral("no such upload"));
    found->second = call.body;
    return { 200, {}, QByteArray(), "text/plain" };
}

// A name that was issued but never filled answers 200 with an empty body; only an unknown name is
// a 404.
Outcome getUpload(LocalServiceState &state, const QString &name)
{
    const auto found = state.uploads.find(name);
    if (found == state.uploads.end())
        return failure(404, QStringLiteral("no such upload"));
    return { 200, {}, found->second, "application/octet-stream" };
}

} // namespace

void registerUploadRoutes(RouteTable &table)
{
    using P = const QStringList &;
    table.add("POST", "v1/uploads/url", [](Context &c, const Call &call, P) { return uploadTarget(c, call); });
    // Both uploads/ handlers work on c.state alone and do not touch c.user.
    table.add(
        "PUT", "uploads/:", [](Context &c, const Call &call, P p) { return putUpload(c.state, call, p[0]); }, false);
    table.add(
        "GET", "uploads/:", [](Context &c, const Call &, P p) { return getUpload(c.state, p[0]); }, false);
}

} // namespace orvanta::localservice::routes
