// Answers GET v1/me/accounts/login (Google start, Microsoft sign-in page), POST v3/me/accounts/login,
// GET v1/me/accounts/oauth2callback, v1/salesforce/oauth2callback and the account web pages (the account page, legal,
// Google sign-in, CRM connections, the help article about teams).
#include "localservice/routes/RouteSupport.h"

#include <QJsonDocument>

namespace orvanta::localservice::routes {

using loopback::HttpReply;
using loopback::HttpRequest;

namespace {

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

// The onboarding's introduction, drawn by the page itself in place of a
// video: a message is sent, opened, and the sender told.
QByteArray onboardingIntroPage()
{
    return QByteArrayLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Orvanta: know when it is read</title><style>"
        "html,body{margin:0;height:100%;background:#101a29;color:#fff;font-family:sans-serif;overflow:hidden}"
        "main{display:flex;flex-direction:column;align-items:center;justify-content:center;height:100%;gap:28px}"
        ".stage{position:relative;width:320px;height:200px}"
        ".mail{position:absolute;left:20px;top:70px;width:80px;height:56px;border-radius:6px;background:#00aaff;"
        "animation:fly 4s ease-in-out infinite}"
        ".mail:after{content:'';position:absolute;left:0;top:0;border-left:40px solid transparent;"
        "border-right:40px solid transparent;border-top:28px solid #0088cc}"
        ".eye{position:absolute;right:20px;top:60px;width:76px;height:76px;border-radius:50%;border:4px solid #fff;"
        "opacity:0;animation:seen 4s ease-in-out infinite}"
        ".eye:after{content:'';position:absolute;left:24px;top:24px;width:28px;height:28px;border-radius:50%;"
        "background:#fff}"
        "@keyframes fly{0%{transform:translateX(0)}45%,100%{transform:translateX(200px);opacity:.15}}"
        "@keyframes seen{0%,45%{opacity:0}60%,90%{opacity:1}100%{opacity:0}}"
        "h1{margin:0;font-size:28px}p{margin:0;max-width:420px;text-align:center;line-height:1.5;color:#c8d6ea}"
        "</style></head><body><main><div class=\"stage\"><div class=\"mail\"></div><div class=\"eye\"></div>"
        "</div><h1>Know when it is read</h1><p>Orvanta tracks the messages you send and tells you the moment "
        "they are opened, links clicked or files downloaded.</p></main></body></html>");
}

// What a team is for, in place of the help centre's article.
QByteArray teamsHelpPage()
{
    return QByteArrayLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Orvanta teams</title></head><body>"
        "<h1>Orvanta teams</h1><p>A team shares its members' contacts and templates and shows how the team's "
        "mail is doing. Whoever creates a team is its admin and invites colleagues by their e-mail addresses; "
        "in the local service an invited colleague joins at once.</p><p>Members and admins are managed in "
        "Preferences &gt; Team.</p></body></html>");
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

// The text of a Gmail-style message's first text part.
QString gmailText(const QJsonObject &message)
{
    for (const QJsonValue &part :
        message.value(QLatin1String("payload")).toObject().value(QLatin1String("parts")).toArray()) {
        const QJsonObject object = part.toObject();
        if (object.value(QLatin1String("mimeType")).toString() == QLatin1String("text/plain"))
            return QString::fromUtf8(QByteArray::fromBase64(
                object.value(QLatin1String("body")).toObject().value(QLatin1String("data")).toString().toLatin1(),
                QByteArray::Base64UrlEncoding));
    }
    return {};
}

QJsonObject outlookAddress(const QString &address)
{
    return QJsonObject { { QStringLiteral("EmailAddress"),
        QJsonObject { { QStringLiteral("Name"), address }, { QStringLiteral("Address"), address } } } };
}

QJsonArray outlookAddresses(const QJsonValue &addresses)
{
    QJsonArray all;
    for (const QJsonValue &address : addresses.toArray())
        all.append(outlookAddress(address.toString()));
    return all;
}

// The Outlook-style resource of a copied message: its summary with the text
// of its Gmail-style body.
QJsonObject outlookMessage(
    const QJsonObject &summary, const QString &id, const QString &conversationId, const QString &text)
{
    return QJsonObject { { QStringLiteral("Id"), id }, { QStringLiteral("ConversationId"), conversationId },
        { QStringLiteral("Subject"), summary.value(QLatin1String("subject")) },
        { QStringLiteral("Body"),
            QJsonObject {
                { QStringLiteral("ContentType"), QStringLiteral("Text") }, { QStringLiteral("Content"), text } } },
        { QStringLiteral("BodyPreview"), summary.value(QLatin1String("snippet")) },
        { QStringLiteral("From"), outlookAddress(summary.value(QLatin1String("from")).toString()) },
        { QStringLiteral("ToRecipients"), outlookAddresses(summary.value(QLatin1String("to"))) },
        { QStringLiteral("CcRecipients"), outlookAddresses(summary.value(QLatin1String("cc"))) },
        { QStringLiteral("InternetMessageId"), summary.value(QLatin1String("rfcId")) },
        { QStringLiteral("HasAttachments"), false }, { QStringLiteral("Attachments"), QJsonArray() } };
}

// Copies of some of the demo's Gmail-style threads for a new account, with
// their messages under fresh ids: Gmail-style ones, or Outlook-style ones
// for an outlook account.
std::vector<QJsonObject> copyDemoMail(
    UserRecords &user, const QString &from, const QJsonObject &account, bool outlook = false)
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
        const QString apiId = outlook ? QStringLiteral("AAQk") + LocalServiceState::newToken().left(40)
                                      : LocalServiceState::newId().left(16);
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
            if (outlook) {
                if (gmail != user.gmailMessages.end())
                    user.outlookMessages[newId] = outlookMessage(message, newId, apiId, gmailText(gmail->second));
            } else if (gmail != user.gmailMessages.end()) {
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
    return copies;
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

// The account page the preferences open in the browser: the address of its
// "email" query, as the page's text, or a plain page without one.
HttpReply accountPage(const HttpRequest &request)
{
    const QString email = request.queryItem(QStringLiteral("email"));
    if (email.isEmpty())
        return htmlPage(200, QStringLiteral("Orvanta Account"),
            QStringLiteral("<p>This is the local Orvanta service's account page. Open it from Orvanta's preferences "
                           "to see the account it is for.</p>"));
    return htmlPage(200, QStringLiteral("Orvanta Account"),
        QStringLiteral("<p>The account of <strong id=\"email\">%1</strong> on the local Orvanta service. Its "
                       "settings are made in Orvanta's preferences.</p>")
            .arg(email.toHtmlEscaped()));
}

const QString demoMicrosoftId = QStringLiteral("00000000-0000-0000-a1b2-demomicrosoft");

Outcome htmlOutcome(int status, const QString &title, const QString &body, const QString &head = {})
{
    const HttpReply page = htmlPage(status, title, body, head);
    return { status, {}, page.body(), "text/html; charset=utf-8" };
}

// A JSON literal a script can hold: a text never closes the script element.
QString scriptLiteral(const QJsonValue &value)
{
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2)).replace(QStringLiteral("</"), QStringLiteral("<\\/"));
}

// The Microsoft sign-in page the program shows: no Microsoft account is
// reached; its link goes to the callback page with a one-time grant.
Outcome microsoftSignInPage(Context &context)
{
    const QString grant = LocalServiceState::newToken();
    context.state.microsoftGrants[grant] = true;
    return htmlOutcome(200, QStringLiteral("Sign in with Microsoft"),
        QStringLiteral("<p>This is the local Orvanta service: no Microsoft account is reached. Signing in adds a demo "
                       "Outlook account with demo mail.</p><p><a id=\"signin\" href=\"oauth2callback?grant=%1\" "
                       "style=\"display:inline-block;padding:8px 16px;background:#53a0fd;color:white;"
                       "text-decoration:none;border-radius:2px\">Sign in</a></p>")
            .arg(grant.toHtmlEscaped()),
        QStringLiteral("<style>body{font-family:sans-serif;margin:32px;color:#333}</style>"));
}

// The callback page: what the sign-in gave, as the page's globals.
Outcome microsoftCallbackPage(Context &context, const Call &call)
{
    const auto grant = context.state.microsoftGrants.find(call.queryItem(QStringLiteral("grant")));
    if (grant == context.state.microsoftGrants.end())
        return htmlOutcome(404, QStringLiteral("Sign-in link expired"),
            QStringLiteral("<p>This sign-in link was used already or never given. Start again from Orvanta.</p>"));
    context.state.microsoftGrants.erase(grant);
    const QString token = LocalServiceState::newToken();
    context.state.microsoftTokens[token] = demoMicrosoftId;
    const QString expires = QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODateWithMs);
    const QString script = QStringLiteral("<script>var RESPONSE_TOKEN = %1; var RESPONSE_REFRESH_TOKEN = %2; "
                                          "var RESPONSE_TOKEN_EXPIRES = %3; var RESPONSE_GOOGLEID = %4; "
                                          "var RESPONSE_MICROSOFTID = %5;</script>")
                               .arg(scriptLiteral(token), scriptLiteral(LocalServiceState::newToken()),
                                   scriptLiteral(expires), scriptLiteral(QString()), scriptLiteral(demoMicrosoftId));
    return htmlOutcome(
        200, QStringLiteral("Signed in"), QStringLiteral("<p>Signed in. Returning to Orvanta…</p>"), script);
}

// The end of a CRM connection: an unused grant makes its team's
// integration ready ("ok"), CREATED telling whether it was not before, and
// appends an "integration" record to the team's stream.
Outcome salesforceCallbackPage(Context &context, const Call &call)
{
    const auto grant = context.state.integrationGrants.find(call.queryItem(QStringLiteral("grant")));
    if (grant == context.state.integrationGrants.end())
        return htmlOutcome(400, QStringLiteral("Connection failed"),
            QStringLiteral("<p>This link was used already or never given. Start again from Orvanta.</p>"),
            QStringLiteral("<script>var SUCCESS = false;</script>"));
    const LocalServiceState::IntegrationGrant given = grant->second;
    context.state.integrationGrants.erase(grant);
    QJsonObject &integration = context.state.integrations[given.team][given.type];
    const bool created = integration.value(QLatin1String("status")).toString() != QLatin1String("ok");
    integration = QJsonObject { { QStringLiteral("type"), given.type },
        { QStringLiteral("status"), QStringLiteral("ok") }, { QStringLiteral("team"), given.team } };
    // The team's clients fetch their integrations again.
    context.teamHistory(given.team, QJsonObject { { QStringLiteral("object"), QStringLiteral("integration") } });
    return htmlOutcome(200, QStringLiteral("Salesforce connected"), QStringLiteral("<p>Salesforce is connected.</p>"),
        QStringLiteral("<script>var SUCCESS = true; var CREATED = \"%1\";</script>")
            .arg(created ? QStringLiteral("true") : QStringLiteral("false")));
}

// The browser's page of a CRM connection: "<type>/signin?grant=" leads on to
// the service's callback with the same grant.
std::optional<HttpReply> integrationSignInPage(const LocalServiceState &state, const HttpRequest &request)
{
    if (request.method != "GET")
        return std::nullopt;
    const QString page = request.path.mid(accountWebPrefix.size());
    if (!page.endsWith(QLatin1String("/signin")))
        return std::nullopt;
    const QString grant = request.queryItem(QStringLiteral("grant"));
    const auto found = state.integrationGrants.find(grant);
    if (grant.isEmpty() || found == state.integrationGrants.end()
        || page != found->second.type + QLatin1String("/signin"))
        return htmlPage(404, QStringLiteral("Connection link expired"),
            QStringLiteral("<p>This link was used already or never given. Start again from Orvanta.</p>"));
    return htmlPage(200, QStringLiteral("Connect Salesforce"),
        QStringLiteral("<p>This is the local Orvanta service: no Salesforce account is reached. Continuing marks "
                       "the team's Salesforce connection ready.</p><p><a id=\"continue\" "
                       "href=\"%1v1/salesforce/oauth2callback?grant=%2\">Continue</a></p>")
            .arg(servicePrefix, grant.toHtmlEscaped()));
}

} // namespace

QString microsoftSignInUrl(const Call &call)
{
    const QString host = QString::fromLatin1(call.host.isEmpty() ? QByteArrayLiteral("127.0.0.1") : call.host);
    return QStringLiteral("http://%1%2v1/me/accounts/login?deviceType=mac&accountType=microsoft")
        .arg(host, servicePrefix);
}

Outcome createMicrosoftAccount(Context &context, const Call &call)
{
    const QJsonObject body = call.json.toObject();
    const QString microsoftId = body.value(QLatin1String("microsoftId")).toString();
    const auto token = context.state.microsoftTokens.find(body.value(QLatin1String("token")).toString());
    if (token == context.state.microsoftTokens.end() || microsoftId.isEmpty() || token->second != microsoftId)
        return failure(400, QStringLiteral("the sign-in was not given by the service"));
    context.state.microsoftTokens.erase(token);

    UserRecords &user = *context.user;
    QJsonArray all = accounts(user);
    const QString now = nowText();
    for (qsizetype i = 0; i < all.size(); ++i) {
        QJsonObject existing = all.at(i).toObject();
        if (existing.value(QLatin1String("type")).toString() != u"microsoft"
            || existing.value(QLatin1String("microsoftId")).toString() != microsoftId)
            continue;
        // The same mailbox signed in again.
        existing.insert(QStringLiteral("status"), QStringLiteral("ok"));
        existing.insert(QStringLiteral("updated"), now);
        all.replace(i, existing);
        user.user.insert(QStringLiteral("accounts"), all);
        meUpdated(context);
        return answer(existing);
    }

    const QString name = QStringLiteral("%1 %2")
                             .arg(user.user.value(QLatin1String("firstName")).toString(),
                                 user.user.value(QLatin1String("lastName")).toString())
                             .trimmed();
    const QString local = user.user.value(QLatin1String("email")).toString().section(u'@', 0, 0);
    const QJsonObject account { { QStringLiteral("id"), LocalServiceState::newId() },
        { QStringLiteral("email"),
            (local.isEmpty() ? QStringLiteral("demo") : local) + QStringLiteral("@outlook.invalid") },
        { QStringLiteral("name"), name }, { QStringLiteral("type"), QStringLiteral("microsoft") },
        { QStringLiteral("microsoftId"), microsoftId }, { QStringLiteral("status"), QStringLiteral("ok") },
        { QStringLiteral("mailSynced"), now }, { QStringLiteral("created"), now }, { QStringLiteral("updated"), now },
        { QStringLiteral("signatureImages"), QJsonArray() } };
    QString template_;
    for (const QJsonValue &existing : all) {
        if (existing.toObject().value(QLatin1String("type")).toString() == QLatin1String("google")) {
            template_ = existing.toObject().value(QLatin1String("id")).toString();
            break;
        }
    }
    all.append(account);
    user.user.insert(QStringLiteral("accounts"), all);
    meUpdated(context);
    if (!template_.isEmpty()) {
        // Its mail reaches the client through the history stream.
        QJsonArray ids;
        QJsonArray threads;
        for (const QJsonObject &copy : copyDemoMail(user, template_, account, true)) {
            ids.append(copy.value(QLatin1String("id")));
            threads.append(copy);
        }
        if (!ids.isEmpty())
            context.history(QJsonObject { { QStringLiteral("object"), QStringLiteral("thread") },
                { QStringLiteral("updated"), ids }, { QStringLiteral("threads"), threads } });
    }
    return answer(account);
}

void registerAccountWebRoutes(RouteTable &table)
{
    using P = const QStringList &;
    // The Google sign-in runs in the browser on the local service's own
    // page (googleSignInPage), which adds a demo account.
    table.add(
        "POST", "v3/me/accounts/login", [](Context &c, const Call &call, P) { return googleSignInStart(c, call); });
    // The Microsoft sign-in is a page of the service in the program's web
    // view, which sends no session.
    table.add(
        "GET", "v1/me/accounts/login",
        [](Context &c, const Call &call, P) {
            if (call.queryItem(QStringLiteral("accountType")) == QLatin1String("microsoft"))
                return microsoftSignInPage(c);
            if (!c.user)
                return failure(401, QStringLiteral("not signed in"));
            return googleSignInStart(c, call);
        },
        false);
    table.add(
        "GET", "v1/me/accounts/oauth2callback",
        [](Context &c, const Call &call, P) { return microsoftCallbackPage(c, call); }, false);
    table.add(
        "GET", "v1/salesforce/oauth2callback",
        [](Context &c, const Call &call, P) { return salesforceCallbackPage(c, call); }, false);
}

std::optional<HttpReply> accountWebPage(LocalServiceState &state, const HttpRequest &request)
{
    // The account web site's legal pages, linked from the sign-up form.
    if (request.method == "GET") {
        if (request.path == accountWebPrefix && request.queryItem(QStringLiteral("inAppTeamManager")) == u"true")
            return teamManagerPage(state, request);
        if (request.path == accountWebPrefix)
            return accountPage(request);
        for (const auto &[path, title] :
            { std::pair { "legal/tos", "Terms of Service" }, std::pair { "legal/privacy", "Privacy Policy" } }) {
            if (request.path == accountWebPrefix + QLatin1String(path))
                return HttpReply::raw(200, legalPage(QString::fromLatin1(title)), "text/html; charset=utf-8");
        }
        if (request.path == accountWebPrefix + QLatin1String("onboarding/intro"))
            return HttpReply::raw(200, onboardingIntroPage(), "text/html; charset=utf-8");
        // The help centre's article about teams, which the ready file names.
        if (request.path == accountWebPrefix + QLatin1String("help/teams"))
            return HttpReply::raw(200, teamsHelpPage(), "text/html; charset=utf-8");
        if (request.path.startsWith(accountWebPrefix + QLatin1String("salesforce/"))) {
            std::lock_guard lock(state.mutex);
            return integrationSignInPage(state, request);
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
