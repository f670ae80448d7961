#include "User/Account.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/Session.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/WireDates.h"
#include "User/SignatureRenderer.h"
#include "User/User.h"

#include <QJsonArray>
#include <QSet>

namespace orvanta {

// The JSON keys of an account:
//
//   key               kind            read  json()            fullJson() adds
//   "id"              string          yes   always
//   "name"            string          yes   always
//   "email"           string          yes   always
//   "type"            AccountType     yes   always
//   "signature"       string          yes   when set (the service form)
//   "account"         string          yes   when set (aliasAccountId)
//   "description"     string          yes   when set
//   "imap"            object          yes   when set
//   "smtp"            object          no    when set
//   "password"        string          no    when set
//   "photoUrl"        string          yes   when set
//   "preset"          string          yes   when set
//   "autoReply"       object          yes   when set
//   "autoBcc"         string          yes*  always ("" when none)
//   "created"         ISO 8601 date   yes   no                no
//   "updated"         ISO 8601 date   yes   no                no
//   "contactsSynced"  ISO 8601 date   yes                     when set
//   "mailSynced"      ISO 8601 date   yes                     when set
//   "status"          AccountStatus   yes                     always
//   "team"            string          yes                     when set
//   "signatureImages" array of objects yes                    always
//
// * the empty string counts as absent.

Account::Account()
{
    Fields &f = m_fields.unlocked();
    f.createdDate = TimeSource::instance().currentDateTime();
    f.updatedDate = f.createdDate;
}

Account::Account(const QJsonObject &json)
    : Account()
{
    Fields &f = m_fields.unlocked();
    f.id = jsonString(json, u"id").value_or(f.id);
    f.name = jsonString(json, u"name").value_or(f.name);
    f.createdDate = jsonDate(json, u"created").value_or(f.createdDate);
    f.updatedDate = jsonDate(json, u"updated").value_or(f.updatedDate);
    f.contactsSyncedDate = jsonDate(json, u"contactsSynced");
    f.signature = jsonString(json, u"signature");
    f.email = jsonString(json, u"email").value_or(f.email);
    if (const std::optional<QString> type = jsonString(json, u"type"))
        f.type = accountTypeFromRawValue(*type).value_or(f.type);
    f.aliasAccountId = jsonString(json, u"account");
    f.description = jsonString(json, u"description");
    if (const std::optional<QJsonObject> imap = jsonObject(json, u"imap"))
        f.imap.emplace(*imap);
    f.photoUrl = jsonString(json, u"photoUrl");
    if (const std::optional<QString> status = jsonString(json, u"status"))
        f.status = accountStatusFromRawValue(*status).value_or(f.status);
    f.mailSynced = jsonDate(json, u"mailSynced");
    f.preset = jsonString(json, u"preset");
    if (const std::optional<QString> autoBcc = jsonString(json, u"autoBcc"); autoBcc && !autoBcc->isEmpty())
        f.autoBcc = autoBcc;
    if (const std::optional<QList<QJsonObject>> images = jsonObjectArray(json, u"signatureImages")) {
        for (const QJsonObject &object : *images) {
            SignatureImage image(object);
            image.accountId = f.id;
            f.signatureImages.append(image);
        }
    }
    f.team = jsonString(json, u"team");
    if (const std::optional<QJsonObject> autoReply = jsonObject(json, u"autoReply"))
        f.autoReply.emplace(*autoReply);
}

Account::Account(const QString &email, const std::optional<QString> &name, const Account &aliasTo,
    const std::optional<QString> &signature)
    : Account()
{
    Fields &f = m_fields.unlocked();
    f.type = AccountType::alias;
    f.email = email;
    f.aliasAccountId = aliasTo.id();
    f.name = name.value_or(QString());
    f.signature = signature;
}

QString Account::id() const
{
    return m_fields.get(&Fields::id);
}

void Account::setId(const QString &id)
{
    m_fields.set(&Fields::id, id);
}

QString Account::name() const
{
    return m_fields.get(&Fields::name);
}

void Account::setName(const QString &name)
{
    m_fields.set(&Fields::name, name);
}

std::optional<QString> Account::signature() const
{
    return m_fields.get(&Fields::signature);
}

void Account::setSignature(const std::optional<QString> &signature)
{
    m_fields.set(&Fields::signature, signature);
}

std::optional<QString> Account::signatureHtml() const
{
    return renderedSignature(RenderType::client);
}

void Account::setSignatureHtml(const std::optional<QString> &html)
{
    // What the editor hands back names device paths; keep the service form.
    // A text the renderer cannot read whole is kept as given rather than lost.
    std::optional<QString> serviceForm;
    if (html)
        serviceForm = SignatureRenderer::render(*html, id(), RenderType::api).value_or(*html);
    m_fields.set(&Fields::signature, serviceForm);
}

std::optional<QString> Account::renderedSignature(RenderType renderType) const
{
    const Fields f = m_fields.snapshot();
    if (!f.signature)
        return std::nullopt;
    // Unreadable whole: the stored text as it is, which names no path.
    return SignatureRenderer::render(*f.signature, f.id, renderType).value_or(*f.signature);
}

std::optional<QString> Account::signature(const QString &draftId, RenderType renderType) const
{
    const Fields f = m_fields.snapshot();
    if (!f.signature)
        return std::nullopt;
    return SignatureRenderer::renderForDraft(*f.signature, f.id, draftId, renderType);
}

std::optional<QDateTime> Account::mailSynced() const
{
    return m_fields.get(&Fields::mailSynced);
}

void Account::setMailSynced(const std::optional<QDateTime> &date)
{
    m_fields.set(&Fields::mailSynced, date);
}

QString Account::email() const
{
    return m_fields.get(&Fields::email);
}

void Account::setEmail(const QString &email)
{
    m_fields.set(&Fields::email, email);
}

QDateTime Account::createdDate() const
{
    return m_fields.get(&Fields::createdDate);
}

void Account::setCreatedDate(const QDateTime &date)
{
    m_fields.set(&Fields::createdDate, date);
}

QDateTime Account::updatedDate() const
{
    return m_fields.get(&Fields::updatedDate);
}

void Account::setUpdatedDate(const QDateTime &date)
{
    m_fields.set(&Fields::updatedDate, date);
}

std::optional<QDateTime> Account::contactsSyncedDate() const
{
    return m_fields.get(&Fields::contactsSyncedDate);
}

void Account::setContactsSyncedDate(const std::optional<QDateTime> &date)
{
    m_fields.set(&Fields::contactsSyncedDate, date);
}

std::optional<QString> Account::token() const
{
    return m_fields.get(&Fields::token);
}

void Account::setToken(const std::optional<QString> &token)
{
    m_fields.set(&Fields::token, token);
}

std::optional<QDateTime> Account::tokenExpiryDate() const
{
    return m_fields.get(&Fields::tokenExpiryDate);
}

void Account::setTokenExpiryDate(const std::optional<QDateTime> &date)
{
    m_fields.set(&Fields::tokenExpiryDate, date);
}

AccountType Account::type() const
{
    return m_fields.get(&Fields::type);
}

void Account::setType(AccountType type)
{
    m_fields.set(&Fields::type, type);
}

AccountStatus Account::status() const
{
    return m_fields.get(&Fields::status);
}

void Account::setStatus(AccountStatus status)
{
    m_fields.set(&Fields::status, status);
}

std::optional<QString> Account::aliasAccountId() const
{
    return m_fields.get(&Fields::aliasAccountId);
}

void Account::setAliasAccountId(const std::optional<QString> &id)
{
    m_fields.set(&Fields::aliasAccountId, id);
}

std::optional<QString> Account::description() const
{
    return m_fields.get(&Fields::description);
}

void Account::setDescription(const std::optional<QString> &description)
{
    m_fields.set(&Fields::description, description);
}

std::optional<IMAP> Account::imap() const
{
    return m_fields.get(&Fields::imap);
}

void Account::setImap(const std::optional<IMAP> &imap)
{
    m_fields.set(&Fields::imap, imap);
}

std::optional<SMTP> Account::smtp() const
{
    return m_fields.get(&Fields::smtp);
}

void Account::setSmtp(const std::optional<SMTP> &smtp)
{
    m_fields.set(&Fields::smtp, smtp);
}

std::optional<QString> Account::preset() const
{
    return m_fields.get(&Fields::preset);
}

void Account::setPreset(const std::optional<QString> &preset)
{
    m_fields.set(&Fields::preset, preset);
}

std::optional<QString> Account::password() const
{
    return m_fields.get(&Fields::password);
}

void Account::setPassword(const std::optional<QString> &password)
{
    m_fields.set(&Fields::password, password);
}

std::optional<QString> Account::photoUrl() const
{
    return m_fields.get(&Fields::photoUrl);
}

void Account::setPhotoUrl(const std::optional<QString> &url)
{
    m_fields.set(&Fields::photoUrl, url);
}

std::optional<QString> Account::autoBcc() const
{
    return m_fields.get(&Fields::autoBcc);
}

void Account::setAutoBcc(const std::optional<QString> &address)
{
    m_fields.set(&Fields::autoBcc, address);
}

std::optional<QString> Account::team() const
{
    return m_fields.get(&Fields::team);
}

void Account::setTeam(const std::optional<QString> &team)
{
    m_fields.set(&Fields::team, team);
}

QList<SignatureImage> Account::signatureImages() const
{
    return m_fields.get(&Fields::signatureImages);
}

void Account::setSignatureImages(const QList<SignatureImage> &images)
{
    m_fields.set(&Fields::signatureImages, images);
}

std::optional<AutoReply> Account::autoReply() const
{
    return m_fields.get(&Fields::autoReply);
}

void Account::setAutoReply(const std::optional<AutoReply> &autoReply)
{
    m_fields.set(&Fields::autoReply, autoReply);
}

QStringList Account::aliases() const
{
    QStringList result;
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (!user)
        return result;
    const QString ownId = id();
    for (const std::shared_ptr<Account> &account : user->allAccounts()) {
        if (account->type() != AccountType::alias)
            continue;
        if (account->aliasAccountId() == ownId)
            result.append(extractEmailString(account->email(), true));
    }
    return result;
}

QString Account::indexString() const
{
    qsizetype position = 0;
    if (const std::shared_ptr<User> user = Session::instance().currentUser()) {
        const QString ownId = id();
        const QList<std::shared_ptr<Account>> accounts = user->accounts();
        for (qsizetype i = 0; i < accounts.size(); ++i) {
            if (accounts[i]->id() == ownId) {
                position = i;
                break;
            }
        }
    }
    return QStringLiteral("%1").arg(position, 8, 10, QLatin1Char('0'));
}

bool Account::initialSynced() const
{
    return m_fields.get(&Fields::mailSynced).has_value();
}

std::optional<MailProviderType> Account::mailProviderType() const
{
    Fields f = m_fields.snapshot();
    // An alias takes its mailbox's kind. Aliases that lead back to one
    // already seen (bad data) would never end: they give none.
    QSet<QString> seen;
    while (f.type == AccountType::alias) {
        if (!f.aliasAccountId || seen.contains(*f.aliasAccountId))
            return std::nullopt;
        seen.insert(*f.aliasAccountId);
        const std::shared_ptr<User> user = Session::instance().currentUser();
        if (!user)
            return std::nullopt;
        const std::shared_ptr<Account> target = user->accountForId(*f.aliasAccountId);
        if (!target)
            return std::nullopt;
        f = target->m_fields.snapshot();
    }
    switch (f.type) {
    case AccountType::google:
        return MailProviderType::gmail;
    case AccountType::icloud:
        return MailProviderType::icloud;
    case AccountType::office365:
        return MailProviderType::office365;
    case AccountType::imap:
        if (f.preset == QStringLiteral("fastmail"))
            return MailProviderType::fastMail;
        if (f.preset == QStringLiteral("yahoo"))
            return MailProviderType::yahoo;
        return MailProviderType::imap;
    case AccountType::alias:
    case AccountType::unknown:
        break;
    }
    return std::nullopt;
}

QJsonObject Account::json() const
{
    const Fields f = m_fields.snapshot();
    QJsonObject result {
        { QStringLiteral("id"), f.id },
        { QStringLiteral("name"), f.name },
        { QStringLiteral("email"), f.email },
        { QStringLiteral("type"), rawValue(f.type) },
    };
    if (f.signature)
        result.insert(QStringLiteral("signature"), *f.signature);
    if (f.aliasAccountId)
        result.insert(QStringLiteral("account"), *f.aliasAccountId);
    if (f.description)
        result.insert(QStringLiteral("description"), *f.description);
    if (f.imap)
        result.insert(QStringLiteral("imap"), f.imap->json());
    if (f.smtp)
        result.insert(QStringLiteral("smtp"), f.smtp->json());
    if (f.password)
        result.insert(QStringLiteral("password"), *f.password);
    if (f.photoUrl)
        result.insert(QStringLiteral("photoUrl"), *f.photoUrl);
    if (f.preset)
        result.insert(QStringLiteral("preset"), *f.preset);
    if (f.autoReply) {
        result.insert(QStringLiteral("autoReply"),
            QJsonObject {
                { QStringLiteral("enabled"), f.autoReply->enabled }, { QStringLiteral("body"), f.autoReply->body } });
    }
    result.insert(QStringLiteral("autoBcc"), f.autoBcc.value_or(QString()));
    return result;
}

QJsonObject Account::fullJson() const
{
    QJsonObject result = json();
    const Fields f = m_fields.snapshot();
    result.insert(QStringLiteral("status"), rawValue(f.status));
    if (f.contactsSyncedDate)
        result.insert(QStringLiteral("contactsSynced"), toISO8601String(*f.contactsSyncedDate));
    if (f.mailSynced)
        result.insert(QStringLiteral("mailSynced"), toISO8601String(*f.mailSynced));
    if (f.team)
        result.insert(QStringLiteral("team"), *f.team);
    QJsonArray images;
    for (const SignatureImage &image : f.signatureImages)
        images.append(image.json());
    result.insert(QStringLiteral("signatureImages"), images);
    return result;
}

bool operator==(const Account &a, const Account &b)
{
    if (&a == &b)
        return true;
    const Account::Fields x = a.m_fields.snapshot();
    const Account::Fields y = b.m_fields.snapshot();
    const auto sameDate = [](const std::optional<QDateTime> &p, const std::optional<QDateTime> &q) {
        if (!p || !q)
            return !p && !q;
        return toISO8601String(*p) == toISO8601String(*q);
    };
    return x.id == y.id && x.name == y.name && sameDate(x.createdDate, y.createdDate)
        && sameDate(x.updatedDate, y.updatedDate) && sameDate(x.contactsSyncedDate, y.contactsSyncedDate)
        && x.email == y.email;
}

QDebug operator<<(QDebug debug, const Account &account)
{
    const QDebugStateSaver saver(debug);
    debug.nospace() << "Account(" << account.id() << ", " << rawValue(account.type()) << ", " << account.email() << ", "
                    << rawValue(account.status()) << ')';
    return debug;
}

} // namespace orvanta
