#include "Drafts/Draft.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/Session.h"
#include "Base/Store/EntityRegistry.h"
#include "Mail/Records/MailDomain.h"
#include "Mail/Records/Message.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "SupportingFiles/StringHelpers.h"
#include "SupportingFiles/WireDates.h"
#include "User/Account.h"
#include "User/User.h"

#include <QChar>
#include <QJsonValue>

#include <algorithm>

namespace orvanta {

namespace {

constexpr qsizetype previewLength = 100;

// The status and need of resolution are indexed for the draft counts and
// the worker that takes the drafts awaiting resolution.
const EntityRegistration draftEntity(EntityDescription(QStringLiteral("Draft"),
    {
        { QStringLiteral("id"), AttributeType::String },
        { QStringLiteral("threadId"), AttributeType::String },
        { QStringLiteral("accountId"), AttributeType::String },
        { QStringLiteral("status"), AttributeType::String },
        { QStringLiteral("waiting"), AttributeType::Transformable },
        { QStringLiteral("needsResolve"), AttributeType::Boolean },
        { QStringLiteral("createdDate"), AttributeType::Date },
        { QStringLiteral("updatedDate"), AttributeType::Date },
        { QStringLiteral("scheduled"), AttributeType::Date },
    },
    {
        { { QStringLiteral("id") } },
        { { QStringLiteral("status") } },
        { { QStringLiteral("needsResolve") } },
    }));

std::optional<QDateTime> jsonDate(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    return value.isString() ? dateFromISO8601String(value.toString()) : std::nullopt;
}

// Tabs and Unicode's space separators, the no-break space among them.
bool isLeadingBlank(char32_t codePoint)
{
    return codePoint == U'\t' || QChar::category(codePoint) == QChar::Separator_Space;
}

QString previewOf(const QString &html)
{
    const QString text = stripNewLineCharacters(stringByDecodingHTMLEntities(stripHTML(html)));
    // Cut first, then trim: a preview may be shorter than the limit.
    return trimLeft(leftGraphemes(text, previewLength), isLeadingBlank);
}

} // namespace

Draft::Draft()
    : createdDate(TimeSource::instance().currentDateTime())
    , updatedDate(createdDate)
{
    if (const std::shared_ptr<User> user = Session::instance().currentUser()) {
        const QList<std::shared_ptr<Account>> accounts = user->accounts();
        if (!accounts.isEmpty() && accounts.first())
            from = accounts.first()->email();
    }
}

Draft::Draft(const QJsonObject &json)
    : Draft()
{
    if (const QJsonValue value = json.value(QStringLiteral("id")); value.isString())
        id = value.toString();
    if (const QJsonValue value = json.value(QStringLiteral("threadV2")); value.isString())
        threadId = value.toString();
    if (const QJsonValue value = json.value(QStringLiteral("account")); value.isString()) {
        accountId = value.toString();
        if (const std::shared_ptr<Account> resolved = account())
            from = resolved->email();
    }
    if (const QJsonValue value = json.value(QStringLiteral("status")); value.isString())
        status = draftStatusFromRawValue(value.toString()).value_or(status);
    if (const QJsonValue value = json.value(QStringLiteral("waiting")); value.isObject())
        waiting = ThreadWaiting(value.toObject());
    if (const std::optional<QDateTime> date = jsonDate(json, QStringLiteral("created")))
        createdDate = *date;
    if (const std::optional<QDateTime> date = jsonDate(json, QStringLiteral("updated")))
        updatedDate = *date;
    scheduledDate = jsonDate(json, QStringLiteral("scheduled"));
}

Draft::Draft(const ManagedObject &object)
    : Draft()
{
    id = object.string(u"id").value_or(QString());
    threadId = object.string(u"threadId");
    accountId = object.string(u"accountId");
    if (const std::optional<QString> text = object.string(u"status"))
        status = draftStatusFromRawValue(*text).value_or(status);
    const QJsonValue storedWaiting = QJsonValue::fromVariant(object.value(u"waiting"));
    if (storedWaiting.isObject())
        waiting = ThreadWaiting(storedWaiting.toObject());
    needsResolve = object.value(u"needsResolve").toBool();
    createdDate = object.date(u"createdDate").value_or(createdDate);
    updatedDate = object.date(u"updatedDate").value_or(updatedDate);
    scheduledDate = object.date(u"scheduled");
}

QJsonObject Draft::json() const
{
    QJsonObject json { { QStringLiteral("id"), id }, { QStringLiteral("status"), rawValue(status) },
        { QStringLiteral("waiting"), waiting ? QJsonValue(waiting->json()) : QJsonValue(QJsonValue::Null) } };
    if (threadId)
        json.insert(QStringLiteral("threadV2"), *threadId);
    if (accountId)
        json.insert(QStringLiteral("account"), *accountId);
    return json;
}

Query Draft::singleQuery() const
{
    return Query { .entity = entityName(), .parameters = QueryParameters { { QStringLiteral("id"), id } } };
}

ManagedObject &Draft::managedObject(ManagedObjectContext &context) const
{
    ManagedObject &object = context.insertNewObject(entityName());
    object.setValue(u"id", id);
    object.setValue(u"threadId", threadId ? QVariant(*threadId) : QVariant());
    object.setValue(u"accountId", accountId ? QVariant(*accountId) : QVariant());
    object.setValue(u"status", rawValue(status));
    object.setValue(u"waiting", waiting ? QVariant(waiting->json()) : QVariant());
    object.setValue(u"needsResolve", needsResolve);
    object.setValue(u"createdDate", createdDate);
    object.setValue(u"updatedDate", updatedDate);
    object.setValue(u"scheduled", scheduledDate ? QVariant(*scheduledDate) : QVariant());
    return object;
}

std::shared_ptr<Account> Draft::account()
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (!user)
        return nullptr;
    if (accountId) {
        if (std::shared_ptr<Account> account = user->accountForId(*accountId))
            return account;
    }
    std::shared_ptr<Account> fallback = user->defaultFromAccount();
    if (fallback)
        accountId = fallback->id();
    return fallback;
}

QString Draft::snippet() const
{
    QString text = plainText(body);
    std::shared_ptr<Account> sender;
    if (const std::shared_ptr<User> user = Session::instance().currentUser()) {
        sender = accountId ? user->accountForId(*accountId) : nullptr;
        if (!sender)
            sender = user->defaultFromAccount();
    }
    if (sender) {
        if (const std::optional<QString> signature = sender->signature()) {
            const QString signatureText = plainText(*signature);
            // A signature of blanks alone would cut blanks out of the text.
            if (!signatureText.trimmed().isEmpty()) {
                const qsizetype at = text.lastIndexOf(signatureText);
                if (at >= 0)
                    text.remove(at, signatureText.size());
            }
        }
    }
    qsizetype length = std::min(text.size(), snippetLength);
    if (length > 0 && length < text.size() && text.at(length - 1).isHighSurrogate())
        --length;
    text.truncate(length);
    qsizetype start = 0;
    while (start < text.size()
        && (text.at(start) == u' ' || text.at(start) == u'\t' || text.at(start) == u'\n' || text.at(start) == u'\r'
            || text.at(start) == QChar::Nbsp))
        ++start;
    return text.mid(start);
}

// A member of Message, defined here because the drafts sit above the messages.
Message::Message(Draft &draft)
    : Message()
{
    id = sentDraftMessageId(draft.id);
    from = draft.from;
    to = draft.to;
    cc = draft.cc;
    bcc = draft.bcc;
    subject = stripNewLineCharacters(draft.subject);
    body = draft.body;
    smtpId = id;
    threadId = draft.threadId.value_or(QString());
    history = draft.history;
    attachments = draft.attachments;
    isTracked = draft.track;
    threadApiId = draft.threadApiId;
    read = true;
    if (const std::shared_ptr<Account> account = draft.account())
        accountId = account->id();
    preview = previewOf(draft.body);
    sent = true;
    cancelBy = draft.cancelBy;
}

} // namespace orvanta
