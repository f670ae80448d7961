// Answers v1/me/accounts, <id> (a mail account's deletion held 5 s), <id>/token, reauthorize, readLaterGoogle;
// v2/me/accounts/<id>/signatureImages[/<id>].
#include "localservice/routes/RouteSupport.h"

#include <QRegularExpression>

namespace orvanta::localservice::routes {

namespace {

// A refusal the client shows the person: its text under "description".
Outcome refusal(int status, const QString &description)
{
    return { status, QJsonObject { { QStringLiteral("description"), description } }, {}, {} };
}

// Passwords reach the mail servers, never the user resource.
void dropPasswords(QJsonObject &account)
{
    // Takes out the account's own password and those inside its imap and smtp settings. toObject()
    // gives a copy, so the changed settings must be put back; a value that is not an object is
    // left alone.
    account.remove(QStringLiteral("password"));
    for (const QString &key : { QStringLiteral("imap"), QStringLiteral("smtp") }) {
        if (!account.value(key).isObject())
            continue;
        QJsonObject settings = account.value(key).toObject();
        settings.remove(QStringLiteral("password"));
        account.insert(key, settings);
    }
}

// A 400 that names the field and what it needs, as the client shows it.
Outcome fieldRefusal(const QString &field, const QString &text)
{
    // For the field "account" the body is {"errors": {"account": "..."}}.
    return { 400, QJsonObject { { QStringLiteral("errors"), QJsonObject { { field, text } } } }, {}, {} };
}

// An alias belongs to one of the user's mail accounts, never to an alias.
bool namesMailbox(const QJsonArray &all, const QJsonValue &id)
{
    // A missing or numeric id reads as an empty string, which would match an account that has no
    // id, so anything but a string is refused first.
    if (!id.isString())
        return false;
    for (const QJsonValue &held : all) {
        const QJsonObject account = held.toObject();
        if (account.value(QLatin1String("id")).toString() == id.toString()
            && account.value(QLatin1String("type")).toString() != QLatin1String("alias"))
            return true;
    }
    return false;
}

// Both parts are required even when "enabled" is false, so switching a reply off still means
// sending its body.
bool isAutoReply(const QJsonValue &value)
{
    return value.isObject() && value[QLatin1String("enabled")].isBool() && value[QLatin1String("body")].isString();
}

// Checks run from the request's shape to conflicts with what the user has, and nothing is stored
// until they have all passed. The finished account is appended to the user's array, announced
// through meUpdated and returned without passwords.
Outcome createAccount(Context &context, const Call &call)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    if (call.json[QLatin1String("type")].toString() == QLatin1String("alias")
        && !namesMailbox(accounts(*context.user), call.json[QLatin1String("account")]))
        return fieldRefusal(QStringLiteral("account"), QStringLiteral("An alias needs one of your mail accounts."));
    // Leaves before the checks for an address and for duplicates, so those below apply only to the
    // other types.
    if (call.json.toObject().value(QLatin1String("type")).toString() == QLatin1String("microsoft"))
        return createMicrosoftAccount(context, call);
    QJsonObject account = call.json.toObject();
    const QString email = account.value(QLatin1String("email")).toString();
    if (!email.contains(u'@'))
        return failure(400, QStringLiteral("an account needs an \"email\" address"));
    for (const QJsonValue &held : accounts(*context.user)) {
        if (held.toObject().value(QLatin1String("email")).toString().compare(email, Qt::CaseInsensitive) == 0)
            return refusal(400, QStringLiteral("This account is already connected."));
    }
    // Filled in before the type is read, so an account sent without a type must also bring IMAP
    // and SMTP settings or a preset.
    if (!account.contains(QLatin1String("type")))
        account.insert(QStringLiteral("type"), QStringLiteral("imap"));
    const QString type = account.value(QLatin1String("type")).toString();
    const bool passwordMailbox = type == QLatin1String("icloud") || type == QLatin1String("imap");
    if (type == QLatin1String("imap") && !account.value(QLatin1String("preset")).isString()
        && (!account.value(QLatin1String("imap")).isObject() || !account.value(QLatin1String("smtp")).isObject()))
        return refusal(400, QStringLiteral("Both the IMAP and the SMTP settings are needed."));
    dropPasswords(account);
    // Inserted over whatever the request held, so a client cannot choose its account's id or its
    // dates.
    const QString id = LocalServiceState::newId();
    account.insert(QStringLiteral("id"), id);
    account.insert(QStringLiteral("created"), nowText());
    account.insert(QStringLiteral("updated"), nowText());
    // The demo has no mail for a new password mailbox: synced, and empty.
    if (passwordMailbox)
        account.insert(QStringLiteral("mailSynced"), nowText());
    QJsonArray all = accounts(*context.user);
    all.append(account);
    context.user->user.insert(QStringLiteral("accounts"), all);
    meUpdated(context);
    return answer(account);
}

// How long a mail account shows as "deleting" before it goes.
constexpr qint64 deletionSeconds = 5;

// An automatic BCC is off ("") or one address.
bool isAutoBcc(const QJsonValue &value)
{
    if (!value.isString())
        return false;
    const QString text = value.toString();
    if (text.isEmpty())
        return true;
    static const QRegularExpression oneAddress(QStringLiteral("^[^@\\s,;<>\"]+@[^@\\s,;<>\"]+\\.[^@\\s,;<>\"]+$"));
    return oneAddress.match(text).hasMatch();
}

// The fields are checked before the account is looked up, so a bad value gets a 400 even for an
// unknown id. Only fields that are present are checked: leaving out autoBcc is fine, but sending
// null is refused because it is not a string.
Outcome patchAccount(Context &context, const Call &call, const QString &id)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    if (call.json.toObject().contains(QLatin1String("autoBcc")) && !isAutoBcc(call.json[QLatin1String("autoBcc")]))
        return { 400,
            QJsonObject { { QStringLiteral("errors"),
                QJsonObject {
                    { QStringLiteral("autoBcc"), QStringLiteral("Please enter a valid email address.") } } } },
            {}, {} };
    if (call.json.toObject().contains(QLatin1String("autoReply"))
        && !isAutoReply(call.json[QLatin1String("autoReply")]))
        return fieldRefusal(
            QStringLiteral("autoReply"), QStringLiteral("An automatic reply needs \"enabled\" and a \"body\"."));
    const qsizetype index = accountIndex(*context.user, id);
    if (index < 0)
        return failure(404, QStringLiteral("no such account"));
    QJsonArray all = accounts(*context.user);
    QJsonObject account = all.at(index).toObject();
    merge(account, call.json.toObject(), { QLatin1StringView("id"), QLatin1StringView("password") });
    // Needed after the merge because the patch may bring imap or smtp settings with passwords
    // inside them.
    dropPasswords(account);
    account.insert(QStringLiteral("updated"), nowText());
    all.replace(index, account);
    context.user->user.insert(QStringLiteral("accounts"), all);
    meUpdated(context);
    return answer(account);
}

bool isAliasOf(const QJsonObject &account, const QString &mailboxId)
{
    return account.value(QLatin1String("type")).toString() == QLatin1String("alias")
        && account.value(QLatin1String("account")).toString() == mailboxId;
}

// An alias goes at once; a mail account and its aliases show as "deleting"
// until releaseDueAccountDeletions takes them.
Outcome deleteAccount(Context &context, const QString &id)
{
    const qsizetype index = accountIndex(*context.user, id);
    if (index < 0)
        return failure(404, QStringLiteral("no such account"));
    QJsonArray all = accounts(*context.user);
    if (all.at(index).toObject().value(QLatin1String("type")).toString() == QLatin1String("alias")) {
        all.removeAt(index);
    } else {
        // Marks the mailbox and each alias that points to it, and leaves other accounts as they
        // are. They all stay in the array, so the client can still show them.
        for (qsizetype i = 0; i < all.size(); ++i) {
            QJsonObject account = all.at(i).toObject();
            if (i != index && !isAliasOf(account, id))
                continue;
            account.insert(QStringLiteral("status"), QStringLiteral("deleting"));
            account.insert(QStringLiteral("updated"), nowText());
            all.replace(i, account);
        }
        // try_emplace keeps an earlier time, so repeating the request does not prolong the wait:
        // after requests at 0 s and 3 s the account is still due at 5 s. Only the mailbox's id is
        // held; its aliases are found again at release.
        context.user->accountDeletions.try_emplace(id, context.state.now());
    }
    context.user->user.insert(QStringLiteral("accounts"), all);
    meUpdated(context);
    return answer(QJsonObject());
}

Outcome accountToken(Context &context, const QString &id)
{
    if (accountIndex(*context.user, id) < 0)
        return failure(404, QStringLiteral("no such account"));
    const QString token = LocalServiceState::newToken();
    // The map is shared by the whole service and leads from token to account id, so a request that
    // carries just the token can be traced to its account. Each call adds a new token and leaves
    // earlier ones in place.
    context.state.providerTokens[token] = id;
    return answer(QJsonObject { { QStringLiteral("token"), token }, { QStringLiteral("ttl"), 3600 } });
}

// Adds the image in the request's body when imageId is null, and otherwise removes the image with
// that id. Either way the array is changed in a copy, which has to be written back through images,
// account and accounts.
Outcome changeSignatureImages(Context &context, const Call &call, const QString &accountId, const QString *imageId)
{
    const qsizetype index = accountIndex(*context.user, accountId);
    if (index < 0)
        return failure(404, QStringLiteral("no such account"));
    QJsonArray all = accounts(*context.user);
    QJsonObject account = all.at(index).toObject();
    QJsonArray images = account.value(QLatin1String("signatureImages")).toArray();
    if (imageId) {
        const auto before = images.size();
        // Runs backwards so that removing an entry does not shift those still to be looked at. It
        // does not stop at the first match, so images sharing the id go together.
        for (qsizetype i = images.size() - 1; i >= 0; --i) {
            if (images.at(i).toObject().value(QLatin1String("id")).toString() == *imageId)
                images.removeAt(i);
        }
        // An unchanged size means nothing matched, and the request ends before anything is stored
        // or announced.
        if (images.size() == before)
            return failure(404, QStringLiteral("no such signature image"));
    } else {
        if (!call.json.isObject() || !call.json.toObject().value(QLatin1String("id")).isString())
            return failure(400, QStringLiteral("a signature image needs an \"id\""));
        images.append(call.json);
    }
    account.insert(QStringLiteral("signatureImages"), images);
    all.replace(index, account);
    context.user->user.insert(QStringLiteral("accounts"), all);
    meUpdated(context);
    return answer(QJsonObject());
}

Outcome signatureImageFile(Context &context, const QString &accountId, const QString &imageId)
{
    const qsizetype index = accountIndex(*context.user, accountId);
    if (index < 0)
        return failure(404, QStringLiteral("no such account"));
    for (const QJsonValue &image :
        accounts(*context.user).at(index).toObject().value(QLatin1String("signatureImages")).toArray()) {
        if (image.toObject().value(QLatin1String("id")).toString() != imageId)
            continue;
        // The image's "cloudFile" is the key of an earlier upload, which holds the bytes. If that
        // upload is not there, the answer is the same 404 as for an unknown image.
        const auto file = context.state.uploads.find(image.toObject().value(QLatin1String("cloudFile")).toString());
        if (file == context.state.uploads.end())
            break;
        return { 200, {}, file->second, "application/octet-stream" };
    }
    return failure(404, QStringLiteral("no such signature image"));
}

} // namespace

// Finishes what deleteAccount began. No timer is involved: an account goes at the first call made
// once its wait is over, and with nothing due the user is neither changed nor announced.
void releaseDueAccountDeletions(Context &context)
{
    std::map<QString, QDateTime> &held = context.user->accountDeletions;
    if (held.empty())
        return;
    const QDateTime now = context.state.now();
    QStringList due;
    for (auto it = held.begin(); it != held.end();) {
        // secsTo counts whole seconds, so after 4.9 s it gives 4 and the account stays, and from
        // 5.0 s on it goes. erase returns the next entry, which keeps the loop valid.
        if (it->second.secsTo(now) >= deletionSeconds) {
            due.append(it->first);
            it = held.erase(it);
        } else {
            ++it;
        }
    }
    if (due.isEmpty())
        return;
    QJsonArray kept;
    for (const QJsonValue &value : accounts(*context.user)) {
        const QJsonObject account = value.toObject();
        // Aliases are matched now and not when the deletion was asked for, so one added to the
        // mailbox during the wait goes with it.
        const bool goes = due.contains(account.value(QLatin1String("id")).toString())
            || std::any_of(due.begin(), due.end(), [&](const QString &id) { return isAliasOf(account, id); });
        if (!goes)
            kept.append(account);
    }
    context.user->user.insert(QStringLiteral("accounts"), kept);
    meUpdated(context);
}

// Each ":" in a path stands for one segment, handed to the handler in order: for a signature image
// p[0] is the account's id and p[1] the image's. The handlers capture nothing and work only on the
// context and call they are given.
void registerAccountRoutes(RouteTable &table)
{
    using P = const QStringList &;
    // Mail accounts and their tokens.
    table.add("POST", "v1/me/accounts", [](Context &c, const Call &call, P) { return createAccount(c, call); });
    table.add(
        "PATCH", "v1/me/accounts/:", [](Context &c, const Call &call, P p) { return patchAccount(c, call, p[0]); });
    table.add("DELETE", "v1/me/accounts/:", [](Context &c, const Call &, P p) { return deleteAccount(c, p[0]); });
    table.add("POST", "v1/me/accounts/:/token", [](Context &c, const Call &, P p) { return accountToken(c, p[0]); });
    table.add("POST", "v1/me/accounts/:/reauthorize", [](Context &c, const Call &call, P p) {
        const qsizetype index = accountIndex(*c.user, p[0]);
        if (index < 0)
            return failure(404, QStringLiteral("no such account"));
        // A Microsoft mailbox signs in again on the service's sign-in page.
        if (accounts(*c.user).at(index).toObject().value(QLatin1String("type")).toString() == u"microsoft")
            return answer(QJsonObject { { QStringLiteral("url"), microsoftSignInUrl(call) } });
        // Other account types have no page to visit, so they get an empty object without a "url".
        return answer(QJsonObject());
    });
    // The label id is a fixed text, the same for each account; only the account's existence is
    // checked.
    table.add("POST", "v1/me/accounts/:/readLaterGoogle", [](Context &c, const Call &, P p) {
        if (accountIndex(*c.user, p[0]) < 0)
            return failure(404, QStringLiteral("no such account"));
        return answer(QJsonObject { { QStringLiteral("labelId"), QStringLiteral("Label_readLater") } });
    });
    table.add("POST", "v2/me/accounts/:/signatureImages",
        [](Context &c, const Call &call, P p) { return changeSignatureImages(c, call, p[0], nullptr); });
    table.add("DELETE", "v2/me/accounts/:/signatureImages/:", [](Context &c, const Call &call, P p) {
        return changeSignatureImages(c, call, p[0], &p[1]);
    });
    table.add("GET", "v2/me/accounts/:/signatureImages/:/cloudFile",
        [](Context &c, const Call &, P p) { return signatureImageFile(c, p[0], p[1]); });
}

} // namespace orvanta::localservice::routes
