// Answers POST v1/auth/login, GET v1/auth/logout, POST v1/auth/reset, POST/GET/PATCH v1/me, GET/PATCH v1/me/onboarding,
// POST v1/me/onboarding/read.
#include "localservice/routes/RouteSupport.h"

namespace orvanta::localservice::routes {

namespace {

// A std::map is walked in key order, so the array keeps the same order from call to call. The keys
// themselves are dropped, and no records give an empty array.
QJsonArray values(const std::map<QString, QJsonObject> &records)
{
    QJsonArray array;
    for (const auto &[id, record] : records)
        array.append(record);
    return array;
}

// A picture the service serves itself (the user's, a mailbox's) is kept by
// its path ("img/avatar/2.png") and served at the base the caller reached.
void servePhoto(QJsonObject &record, const Call &call)
{
    const QJsonValue photo = record.value(QLatin1String("photoUrl"));
    if (photo.isString() && photo.toString().startsWith(QLatin1String("img/")) && !call.host.isEmpty()) {
        record.insert(QStringLiteral("photoUrl"),
            QStringLiteral("http://") + QString::fromLatin1(call.host) + servicePrefix + photo.toString());
    }
}

// Works on copies, so the stored accounts keep their relative paths and the next caller gets URLs
// for its own host.
QJsonArray servedAccounts(const QJsonArray &accounts, const Call &call)
{
    QJsonArray served;
    for (const QJsonValue &value : accounts) {
        QJsonObject account = value.toObject();
        servePhoto(account, call);
        served.append(account);
    }
    return served;
}

// Puts the user together for an answer from a copy of records.user. Devices are kept outside that
// object and joined in here. The password also lives outside it, so it does not reach the client
// this way.
QJsonObject userResource(const UserRecords &records, const Call &call)
{
    QJsonObject user = records.user;
    servePhoto(user, call);
    user.insert(QStringLiteral("devices"), values(records.devices));
    if (user.value(QLatin1String("accounts")).isArray())
        user.insert(QStringLiteral("accounts"), servedAccounts(user.value(QLatin1String("accounts")).toArray(), call));
    return user;
}

// Each sign-in adds a new token and leaves the user's earlier sessions in place.
Outcome signIn(Context &context, const Call &call)
{
    const QJsonObject body = call.json.toObject();
    if (!body.value(QLatin1String("email")).isString() || !body.value(QLatin1String("password")).isString())
        return failure(400, QStringLiteral("sign-in needs \"email\" and \"password\""));
    UserRecords *user = context.state.userByEmail(body.value(QLatin1String("email")).toString());
    // The null test has to come first, as the address may belong to nobody. Both cases give the
    // same answer, so the caller is not told which of the two was wrong.
    if (!user || user->password != body.value(QLatin1String("password")).toString())
        return failure(401, QStringLiteral("wrong e-mail address or password"));
    const QString token = LocalServiceState::newToken();
    // The session holds the user's id, and logout ends it by erasing the token.
    context.state.sessions[token] = user->id;
    return answer(QJsonObject { { QStringLiteral("token"), token } });
}

// Creates the user but no session, so the client still has to sign in to get a token.
Outcome signUp(Context &context, const Call &call)
{
    const QJsonObject body = call.json.toObject();
    const QString email = body.value(QLatin1String("email")).toString();
    const QString password = body.value(QLatin1String("password")).toString();
    if (email.isEmpty() || !email.contains(u'@') || password.isEmpty())
        return failure(400, QStringLiteral("sign-up needs an \"email\" address and a \"password\""));
    // Users are looked up by address at sign-in, so two of them must not share one.
    if (context.state.userByEmail(email))
        return failure(400, QStringLiteral("this e-mail address already has an account"));
    UserRecords records;
    records.id = LocalServiceState::newId();
    records.password = password;
    records.user = QJsonObject { { QStringLiteral("id"), records.id }, { QStringLiteral("email"), email },
        { QStringLiteral("accounts"), QJsonArray() }, { QStringLiteral("lists"), QJsonArray() },
        { QStringLiteral("updated"), nowText() } };
    // The names are optional. One that is missing or is no string is left out without an error.
    for (const char *key : { "firstName", "lastName" }) {
        if (body.value(QLatin1String(key)).isString())
            records.user.insert(QLatin1String(key), body.value(QLatin1String(key)));
    }
    // A new user has still to send a first tracked message.
    records.onboarding = QJsonObject { { QStringLiteral("sendMessage"), false } };
    // Copied before the move below, after which records no longer holds its content.
    const QJsonObject user = records.user;
    context.state.users.emplace(records.id, std::move(records));
    return answer(user);
}

// All checks run before the merge, so a refused patch changes nothing.
Outcome patchMe(Context &context, const Call &call)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    QJsonObject patch = call.json.toObject();
    if (patch.contains(QLatin1String("email"))) {
        const QString email = patch.value(QLatin1String("email")).toString();
        if (!email.contains(u'@'))
            return failure(400, QStringLiteral("\"email\" is not an e-mail address"));
        // The address may be found on the caller's own record, which is no clash: a client can
        // send its unchanged "email" along with other fields, and then needs no password either.
        const UserRecords *other = context.state.userByEmail(email);
        if (other && other != context.user)
            return failure(400, QStringLiteral("this e-mail address already has an account"));
        // A new login address is confirmed by the current password, which
        // stays the password.
        if (email != context.user->user.value(QLatin1String("email")).toString()
            && patch.value(QLatin1String("password")).toString() != context.user->password)
            return { 400,
                QJsonObject { { QStringLiteral("errors"),
                    QJsonObject {
                        { QStringLiteral("password"), QStringLiteral("The password you entered is incorrect.") } } } },
                {}, {} };
    }
    // Of the keys named here, the patch's "password" has served its purpose in the check above,
    // and "devices" is filled by userResource from records.devices.
    merge(context.user->user, patch,
        { QLatin1StringView("id"), QLatin1StringView("password"), QLatin1StringView("devices"),
            QLatin1StringView("accounts") });
    // Set after the merge, so the service's time replaces any "updated" the client sent. meUpdated
    // follows once the user is in its final state.
    context.user->user.insert(QStringLiteral("updated"), nowText());
    meUpdated(context);
    return answer(userResource(*context.user, call));
}

// Unlike patchMe, this merges without naming any keys, and it answers the whole onboarding state,
// not just the part sent.
Outcome patchOnboarding(Context &context, const Call &call)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    merge(context.user->onboarding, call.json.toObject());
    return answer(context.user->onboarding);
}

// The client reports a draft sent during the onboarding as read by its
// recipient, so the guidance can show how an open is told; the service keeps
// the report. "account" is empty when the client knew no mailbox.
Outcome onboardingRead(Context &context, const Call &call)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    const QJsonObject body = call.json.toObject();
    // Two passes: first all three must be strings, then "draft" and "recipient" must not be empty.
    // With "account" and "recipient" both "", the first pass accepts the body and the second
    // refuses it for "recipient".
    for (const char *key : { "account", "draft", "recipient" }) {
        if (!body.value(QLatin1String(key)).isString())
            return failure(400, QStringLiteral("an onboarding read needs \"%1\", a text").arg(QLatin1String(key)));
    }
    for (const char *key : { "draft", "recipient" }) {
        if (body.value(QLatin1String(key)).toString().isEmpty())
            return failure(400, QStringLiteral("an onboarding read needs \"%1\", not empty").arg(QLatin1String(key)));
    }
    // Only the named fields are copied, so anything else in the body is not kept. The time of the
    // read is the service's own, not one the client reports.
    context.user->onboardingReads.append(
        QJsonObject { { QStringLiteral("account"), body.value(QLatin1String("account")) },
            { QStringLiteral("draft"), body.value(QLatin1String("draft")) },
            { QStringLiteral("recipient"), body.value(QLatin1String("recipient")) },
            { QStringLiteral("read"), wireText(context.state.now()) } });
    return answer(QJsonObject());
}

} // namespace

void registerUserRoutes(RouteTable &table)
{
    using P = const QStringList &;
    // Session and user.
    table.add(
        "POST", "v1/auth/login", [](Context &c, const Call &call, P) { return signIn(c, call); }, false);
    // Ends only the session of the token used; other sessions of the same user go on.
    table.add("GET", "v1/auth/logout", [](Context &c, const Call &call, P) {
        c.state.sessions.erase(call.token);
        return answer(QJsonObject());
    });
    // Only counts the request. The body is not looked at, so the answer is the same for known and
    // unknown addresses.
    table.add(
        "POST", "v1/auth/reset",
        [](Context &c, const Call &, P) {
            ++c.state.passwordResets;
            qInfo("local service: a password reset was asked for; no mail is sent");
            return answer(QJsonObject());
        },
        false);
    table.add(
        "POST", "v1/me", [](Context &c, const Call &call, P) { return signUp(c, call); }, false);
    // The user is put together anew on each call, so the picture URLs follow the host of that
    // call.
    table.add("GET", "v1/me", [](Context &c, const Call &call, P) { return answer(userResource(*c.user, call)); });
    table.add("PATCH", "v1/me", [](Context &c, const Call &call, P) { return patchMe(c, call); });
    table.add("GET", "v1/me/onboarding", [](Context &c, const Call &, P) { return answer(c.user->onboarding); });
    table.add("PATCH", "v1/me/onboarding", [](Context &c, const Call &call, P) { return patchOnboarding(c, call); });
    table.add("POST", "v1/me/onboarding/read", [](Context &c, const Call &call, P) { return onboardingRead(c, call); });
}

} // namespace orvanta::localservice::routes
