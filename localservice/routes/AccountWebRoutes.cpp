// Answers GET v1/me/accounts/login, POST v3/me/accounts/login and the account web pages (legal, Google sign-in).
#include "localservice/routes/RouteSupport.h"

namespace orvanta::localservice::routes {

using loopback::HttpReply;
using loopback::HttpRequest;

namespace {

const QString accountWebPrefix = QStringLiteral("/account-web/");

// A short page of the local service's own in place of the real one.
QByteArray legalPage(const QString &title)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head><body>"
                          "<h1>%1</h1><p>This is the local Orvanta service for trying the program on this computer. "
                          "It keeps everything in memory and forgets it when it stops; nothing leaves the "
                          "computer.</p></body></html>")
        .arg(title)
        .toUtf8();
}

// The Google sign-in of the local service: the address the client opens in
// the browser, holding a one-time grant for the signed-in user.
Outcome googleSignInStart(Context &context, const Call &call)
{
    const QString grant = LocalServiceState::newToken();
    context.state.googleSignIns[grant] = context.user->id;
    const QString host = QString::fromLatin1(call.host.isEmpty() ? QByteArrayLiteral("127.0.0.1") : call.host);
    return answer(QJsonObject { { QStringLiteral("url"),
        QStringLiteral("http://%1%2google/signin?grant=%3").arg(host, accountWebPrefix, grant) } });
}

HttpReply htmlPage(int status, const QString &title, const QString &body, const QString &head = {})
{
    return HttpReply::raw(status,
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>%3</head>"
                       "<body><h1>%1</h1>%2</body></html>")
            .arg(title.toHtmlEscaped(), body, head)
            .toUtf8(),
        "text/html; charset=utf-8");
}

// Copies of some of the demo's Gmail-style threads for a new account, with
// their Gmail-style messages under fresh ids.
void copyDemoMail(UserRecords &user, const QString &from, const QJsonObject &account)
{
    const QString accountId = account.value(QLatin1String("id")).toString();
    std::vector<QJsonObject> copies;
    for (const auto &[id, thread] : user.threads) {
        if (copies.size() == 8)
            break;
        if (thread.value(QLatin1String("account")).toString() != from
            || thread.value(QLatin1String("box")).toString() != QLatin1String("inbox"))
            continue;
        QJsonObject copy = thread;
        const QString apiId = LocalServiceState::newId().left(16);
        copy[QStringLiteral("id")] = LocalServiceState::newId();
        copy[QStringLiteral("account")] = accountId;
        copy[QStringLiteral("apiId")] = apiId;
        QJsonArray messages;
        for (const QJsonValue &value : thread.value(QLatin1String("messages")).toArray()) {
            QJsonObject message = value.toObject();
            const QString oldId = message.value(QLatin1String("id")).toString();
            const QString newId = LocalServiceState::newId().left(16);
            message[QStringLiteral("id")] = newId;
            messages.append(message);
            const auto gmail = user.gmailMessages.find(oldId);
            if (gmail != user.gmailMessages.end()) {
                QJsonObject body = gmail->second;
                body[QStringLiteral("id")] = newId;
                body[QStringLiteral("threadId")] = apiId;
                user.gmailMessages[newId] = body;
            }
        }
        copy[QStringLiteral("messages")] = messages;
        copies.push_back(copy);
    }
    for (const QJsonObject &copy : copies)
        user.threads[copy.value(QLatin1String("id")).toString()] = copy;
}

// The browser's pages: "google/signin?grant=" offers the demo account,
// "google/connect?grant=" adds it once and hands the program its link.
std::optional<HttpReply> googleSignInPage(
    LocalServiceState &state, const HttpRequest &request, std::vector<Frame> &frames)
{
    if (request.method != "GET")
        return std::nullopt;
    const QString page = request.path.mid(accountWebPrefix.size());
    if (page != QLatin1String("google/signin") && page != QLatin1String("google/connect"))
        return std::nullopt;
    const QString grant = request.queryItem(QStringLiteral("grant"));
    const auto found = state.googleSignIns.find(grant);
    UserRecords *user = nullptr;
    if (found != state.googleSignIns.end()) {
        const auto owner = state.users.find(found->second);
        user = owner == state.users.end() ? nullptr : &owner->second;
    }
    if (grant.isEmpty() || !user)
        return htmlPage(404, QStringLiteral("Sign-in link expired"),
            QStringLiteral("<p>This sign-in link was used already or never given. Start again from Orvanta.</p>"));
    const QString name = QStringLiteral("%1 %2")
                             .arg(user->user.value(QLatin1String("firstName")).toString(),
                                 user->user.value(QLatin1String("lastName")).toString())
                             .trimmed();
    if (page == QLatin1String("google/signin")) {
        return htmlPage(200, QStringLiteral("Sign in with Google"),
            QStringLiteral("<p>This is the local Orvanta service: no Google account is reached. Continuing adds a "
                           "demo Gmail account with demo mail for %1.</p><p><a id=\"continue\" "
                           "href=\"connect?grant=%2\">Continue</a></p>")
                .arg(name.toHtmlEscaped(), grant.toHtmlEscaped()));
    }

    state.googleSignIns.erase(found);
    QJsonArray accounts = user->user.value(QLatin1String("accounts")).toArray();
    const QString id = LocalServiceState::newId();
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QJsonObject account { { QStringLiteral("id"), id },
        { QStringLiteral("email"), QStringLiteral("demo.%1@gmail.invalid").arg(id.left(8)) },
        { QStringLiteral("name"), name }, { QStringLiteral("type"), QStringLiteral("google") },
        { QStringLiteral("status"), QStringLiteral("ok") }, { QStringLiteral("created"), now },
        { QStringLiteral("updated"), now }, { QStringLiteral("signatureImages"), QJsonArray() } };
    QString template_;
    for (const QJsonValue &existing : accounts) {
        if (existing.toObject().value(QLatin1String("type")).toString() == QLatin1String("google")) {
            template_ = existing.toObject().value(QLatin1String("id")).toString();
            break;
        }
    }
    accounts.append(account);
    user->user[QStringLiteral("accounts")] = accounts;
    if (!template_.isEmpty())
        copyDemoMail(*user, template_, account);
    frames.push_back({ user->id, realtimeFrame(QStringLiteral("MeUpdated")) });
    const QString link = QStringLiteral("orvanta://added?account=") + id;
    return htmlPage(200, QStringLiteral("Account added"),
        QStringLiteral("<p>The demo Gmail account was added. <a id=\"return\" href=\"%1\">Return to Orvanta</a></p>")
            .arg(link.toHtmlEscaped()),
        QStringLiteral("<meta http-equiv=\"refresh\" content=\"0; url=%1\">").arg(link.toHtmlEscaped()));
}

} // namespace

void registerAccountWebRoutes(RouteTable &table)
{
    using P = const QStringList &;
    // The Google sign-in runs in the browser on the local service's own
    // page (googleSignInPage), which adds a demo account.
    for (const char *path : { "v1/me/accounts/login", "v3/me/accounts/login" }) {
        table.add(QByteArrayView(path).startsWith("v1") ? "GET" : "POST", path,
            [](Context &c, const Call &call, P) { return googleSignInStart(c, call); });
    }
}

std::optional<HttpReply> accountWebPage(LocalServiceState &state, const HttpRequest &request)
{
    // The account web site's legal pages, linked from the sign-up form.
    if (request.method == "GET") {
        for (const auto &[path, title] :
            { std::pair { "legal/tos", "Terms of Service" }, std::pair { "legal/privacy", "Privacy Policy" } }) {
            if (request.path == accountWebPrefix + QLatin1String(path))
                return HttpReply::raw(200, legalPage(QString::fromLatin1(title)), "text/html; charset=utf-8");
        }
        if (request.path.startsWith(accountWebPrefix + QLatin1String("google/"))) {
            std::vector<Frame> frames;
            std::optional<HttpReply> page;
            {
                std::lock_guard lock(state.mutex);
                page = googleSignInPage(state, request, frames);
            }
            for (const Frame &frame : frames)
                state.announce(frame.userId, frame.frame);
            if (page)
                return page;
        }
    }
    return std::nullopt;
}

} // namespace orvanta::localservice::routes
