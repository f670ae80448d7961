/*
 * Moves a draft between the service's JSON, its row in the local store and the Message made when
 * it is sent, and derives list text and flags from its body and account. Both reading constructors
 * start from the default one, so most missing fields keep a default, and both end with
 * splitBodyAndHistory, because the outgoing JSON and the stored row carry body and history joined.
 * The account is looked up through the signed-in user at every call. account(), the non-const
 * json() and the Message constructor may write the fallback account's id into the draft;
 * sendingAccount() and the const json() leave it as it is.
 */
#include "Drafts/Draft.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/Session.h"
#include "Base/Store/AttributeCodec.h"
#include "Base/Store/EntityRegistry.h"
#include "Mail/Records/MailDomain.h"
#include "Mail/Records/Message.h"
#include "SupportingFiles/CalendarDates.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/StringHelpers.h"
#include "SupportingFiles/WireDates.h"
#include "User/Account.h"
#include "User/Preferences.h"
#include "User/User.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QChar>
#include <QJsonArray>
#include <QJsonValue>
#include <QSettings>

namespace orvanta {

namespace {

// The draft reads the session's user in many places; one way in.
std::shared_ptr<User> signedInUser()
{
    return Session::instance().currentUser();
}

// The status and need of resolution are indexed for the draft counts and
// the worker that takes the drafts awaiting resolution. Columns added later
// come last: the store's migration only adds.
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
        { QStringLiteral("from"), AttributeType::String },
        { QStringLiteral("to"), AttributeType::Transformable },
        { QStringLiteral("cc"), AttributeType::Transformable },
        { QStringLiteral("bcc"), AttributeType::Transformable },
        { QStringLiteral("subject"), AttributeType::String },
        { QStringLiteral("body"), AttributeType::String },
        { QStringLiteral("smtpId"), AttributeType::String },
        { QStringLiteral("history"), AttributeType::String },
        { QStringLiteral("attachments"), AttributeType::Transformable },
        { QStringLiteral("track"), AttributeType::Boolean },
        { QStringLiteral("error"), AttributeType::String },
        { QStringLiteral("threadApiId"), AttributeType::String },
        { QStringLiteral("messageId"), AttributeType::String },
        { QStringLiteral("isNew"), AttributeType::Boolean },
        { QStringLiteral("resolveDate"), AttributeType::Date },
        { QStringLiteral("calendarInvite"), AttributeType::Transformable },
        { QStringLiteral("template"), AttributeType::String },
    },
    {
        { { QStringLiteral("id") } },
        { { QStringLiteral("status") } },
        { { QStringLiteral("needsResolve") } },
    }));

// An empty list is stored as an empty array, not as a missing value, so readStrings gives back an
// empty list instead of nullopt and the reading constructor does not fall back to its default.
QVariant storedStrings(const QStringList &list)
{
    QCborArray array;
    for (const QString &text : list)
        array.append(text);
    return AttributeCodec::cbor(QCborValue(std::move(array)));
}

// The counterpart of readObject: the JSON object becomes a CBOR map, the one shape readObject
// accepts.
QVariant storedObject(const QJsonObject &json)
{
    return AttributeCodec::cbor(QCborValue(QCborMap::fromJsonObject(json)));
}

// A stored list of strings; absent as a whole when any element is not one.
std::optional<QStringList> readStrings(const ManagedObject &object, QAnyStringView key)
{
    const QCborValue value = object.cborValue(key);
    if (!value.isArray())
        return std::nullopt;
    const QCborArray array = value.toArray();
    QStringList list;
    list.reserve(array.size());
    for (const QCborValue &element : array) {
        if (!element.isString())
            return std::nullopt;
        list << element.toString();
    }
    return list;
}

// Anything but a map, a missing value included, reads as nullopt, so the caller leaves its
// optional member unset.
std::optional<QJsonObject> readObject(const ManagedObject &object, QAnyStringView key)
{
    const QCborValue value = object.cborValue(key);
    if (!value.isMap())
        return std::nullopt;
    return value.toMap().toJsonObject();
}

// Keeps absent apart from empty: nullopt passes through and the caller retains its default list,
// while an empty list replaces it. Shared by the JSON and the store constructors, which differ
// only in how they obtain the objects.
std::optional<QList<std::shared_ptr<Attachment>>> attachmentsFrom(const std::optional<QList<QJsonObject>> &objects)
{
    if (!objects)
        return std::nullopt;
    QList<std::shared_ptr<Attachment>> read;
    read.reserve(objects->size());
    for (const QJsonObject &object : *objects)
        read.append(std::make_shared<Attachment>(object));
    return read;
}

// All or nothing, as in readStrings: one element that is not a map makes the whole list absent, so
// a draft is never read with just part of its stored attachments.
std::optional<QList<QJsonObject>> storedAttachmentObjects(const ManagedObject &object)
{
    const QCborValue value = object.cborValue(u"attachments");
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
    for (const QCborValue &element : value.toArray()) {
        if (!element.isMap())
            return std::nullopt;
        objects.append(element.toMap().toJsonObject());
    }
    return objects;
}

// Tabs and Unicode's space separators, the no-break space among them, and
// line breaks.
bool isLeadingBlank(char32_t codePoint)
{
    // The control characters are named one by one because Unicode files them, 0x85 (next line)
    // included, under the control category and not under a separator one.
    return codePoint == U'\t' || codePoint == U'\n' || codePoint == U'\r' || codePoint == U'\v' || codePoint == U'\f'
        || codePoint == 0x85 || QChar::category(codePoint) == QChar::Separator_Space
        || QChar::category(codePoint) == QChar::Separator_Line
        || QChar::category(codePoint) == QChar::Separator_Paragraph;
}

// An index before the start or past the end is no blank, so callers may probe the neighbours of a
// match without checking bounds. One UTF-16 unit is enough: the blanks tested for all fit in one,
// and half of a surrogate pair is not among them.
bool isBlankAt(const QString &text, qsizetype index)
{
    return index >= 0 && index < text.size() && isLeadingBlank(text.at(index).unicode());
}

// Every copy of piece taken out of text, with the blank that set a copy apart
// from what comes before it where a blank or the end follows it, so that the
// words around a removed signature keep one blank between them and none trails.
void removeEveryCopy(QString &text, const QString &piece)
{
    // The piece must not be empty: an empty string is found at every position, nothing would be
    // removed and the loop would not end. snippet() checks for this before it calls.
    qsizetype at = text.indexOf(piece);
    while (at >= 0) {
        qsizetype from = at;
        const qsizetype to = at + piece.size();
        // With "Hi Ann Bob" and the piece "Ann", from is 3 and to is 6; blanks stand at 2 and 6,
        // so from drops to 2 and "Hi Bob" remains. In "Hi Ann, Bob" a comma follows, so the blank
        // before stays and only the three letters go. A copy at the very start leaves the blank
        // after it, which snippet() trims.
        if (isBlankAt(text, from - 1) && (to == text.size() || isBlankAt(text, to)))
            --from;
        text.remove(from, to - from);
        // The search resumes where the cut was made, since the text after it has moved up to that
        // index.
        at = text.indexOf(piece, from);
    }
}

// The preview of a sent message. Unlike snippet(), it does not take the account's signature out.
QString previewOf(const QString &html)
{
    // Tags are stripped before entities are decoded; the other way round, an escaped angle bracket
    // the user typed would become a real one and the text after it could be dropped as a tag.
    const QString text = stripNewLineCharacters(stringByDecodingHTMLEntities(stripHTML(html)));
    // Cut first, then trim: a preview may be shorter than the limit.
    return trimLeft(leftGraphemes(text, Draft::snippetLength), isLeadingBlank);
}

// The lookup of Draft::account() without its side effect, for const callers. An id the user has no
// account for is treated like a missing one and yields the default account; without a signed-in
// user the result is null.
std::shared_ptr<Account> resolvedAccount(const std::optional<QString> &accountId)
{
    const std::shared_ptr<User> user = signedInUser();
    if (!user)
        return nullptr;
    if (accountId) {
        if (std::shared_ptr<Account> account = user->accountForId(*accountId))
            return account;
    }
    return user->defaultFromAccount();
}

// The one builder behind both json() overloads; they differ only in how the account is found, and
// it may be null.
QJsonObject draftJson(const Draft &draft, const std::shared_ptr<Account> &account)
{
    // An unset scheduled date or waiting is sent as an explicit null, whereas the optional ids
    // further down are left out altogether. Body and history go out as one text, with no key for
    // the history.
    QJsonObject json {
        { QStringLiteral("id"), draft.id }, { QStringLiteral("subject"), stripNewLineCharacters(draft.subject) },
        { QStringLiteral("status"), rawValue(draft.status) }, { QStringLiteral("track"), draft.track },
        { QStringLiteral("to"), QJsonArray::fromStringList(draft.to) },
        { QStringLiteral("cc"), QJsonArray::fromStringList(draft.cc) },
        { QStringLiteral("bcc"), QJsonArray::fromStringList(draft.bcc) },
        { QStringLiteral("body"), draft.body + draft.history.value_or(QString()) },
        { QStringLiteral("scheduled"),
            draft.scheduledDate ? QJsonValue(toISO8601String(*draft.scheduledDate)) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("waiting"), draft.waiting ? QJsonValue(draft.waiting->json()) : QJsonValue(QJsonValue::Null) }
    };
    // The sender is the account's address; draft.from is not consulted. With no account found, the
    // draft's own account id is still sent, but no "from".
    if (account) {
        json.insert(QStringLiteral("from"), account->email());
        json.insert(QStringLiteral("account"), account->id());
    } else if (draft.accountId) {
        json.insert(QStringLiteral("account"), *draft.accountId);
    }
    // The pairs hold pointers to the draft's optionals, so nothing is copied unless it is set. The
    // optionals must share one type for the list to compile.
    for (const auto &[key, value] : { std::pair { QStringLiteral("thread"), &draft.threadApiId },
             std::pair { QStringLiteral("threadV2"), &draft.threadId },
             std::pair { QStringLiteral("smtp"), &draft.smtpId },
             std::pair { QStringLiteral("message"), &draft.messageId },
             std::pair { QStringLiteral("template"), &draft.template_ } }) {
        if (*value)
            json.insert(key, **value);
    }
    // An empty list omits the key instead of sending an empty array. Null pointers in the list are
    // skipped.
    if (!draft.attachments.isEmpty()) {
        QJsonArray array;
        for (const std::shared_ptr<Attachment> &attachment : draft.attachments) {
            if (attachment)
                array.append(attachment->json());
        }
        json.insert(QStringLiteral("attachments"), array);
    }
    if (draft.calendarInvite)
        json.insert(QStringLiteral("calendarInvite"), draft.calendarInvite->json());
    const std::shared_ptr<User> user = signedInUser();
    const std::shared_ptr<Preferences> preferences = user ? user->preferences() : nullptr;
    // Comes from the user's current preferences, not from the draft, so the same draft can yield
    // another value later. It is false when nobody is signed in.
    json.insert(QStringLiteral("trackLinks"), preferences && preferences->settings().defaultLinkTracking);
    return json;
}

} // namespace

// One reading of the clock serves the three dates, so a new draft has them equal. Members are
// initialised in the order of their declaration, so resolveDate must stay declared ahead of the
// two that copy it. The sender starts as the user's first account, which need not be the default
// one.
Draft::Draft()
    : resolveDate(TimeSource::instance().currentDateTime())
    , createdDate(resolveDate)
    , updatedDate(resolveDate)
{
    if (const std::shared_ptr<User> user = signedInUser()) {
        const QList<std::shared_ptr<Account>> accounts = user->accounts();
        if (!accounts.isEmpty() && accounts.first())
            from = accounts.first()->email();
    }
}

Draft::Draft(const QJsonObject &json)
    : Draft()
{
    id = jsonString(json, u"id").value_or(id);
    if (const std::optional<QString> text = jsonString(json, u"smtp"))
        smtpId = text;
    // The service sends no resolve date, so its update time stands for both; without it both keep
    // the time of construction.
    if (const std::optional<QDateTime> date = jsonDate(json, u"updated")) {
        updatedDate = *date;
        resolveDate = *date;
    }
    createdDate = jsonDate(json, u"created").value_or(createdDate);
    from = jsonString(json, u"from").value_or(from);
    to = jsonStringArray(json, u"to").value_or(to);
    cc = jsonStringArray(json, u"cc").value_or(cc);
    bcc = jsonStringArray(json, u"bcc").value_or(bcc);
    if (const std::optional<QString> text = jsonString(json, u"thread"))
        threadApiId = text;
    if (const std::optional<QString> text = jsonString(json, u"threadV2"))
        threadId = text;
    body = jsonString(json, u"body").value_or(body);
    subject = jsonString(json, u"subject").value_or(subject);
    if (std::optional<QList<std::shared_ptr<Attachment>>> read = attachmentsFrom(jsonObjectArray(json, u"attachments")))
        attachments = std::move(*read);
    // Must follow the reading of "from", since the account's address overrides it. If the user has
    // no account of this id, account() replaces accountId with the default account's id, and the
    // sender becomes that account's address.
    if (const std::optional<QString> text = jsonString(json, u"account")) {
        accountId = text;
        if (const std::shared_ptr<Account> resolved = account())
            from = resolved->email();
    }
    // A status this build does not know keeps the default instead of failing the whole draft.
    if (const std::optional<QString> text = jsonString(json, u"status"))
        status = draftStatusFromRawValue(*text).value_or(status);
    // Assigned without a fallback: a missing or null date means the draft is not scheduled.
    scheduledDate = jsonDate(json, u"scheduled");
    track = jsonBool(json, u"track").value_or(track);
    if (const std::optional<QString> text = jsonString(json, u"error"))
        error = text;
    cancelBy = jsonDate(json, u"cancelBy");
    if (const std::optional<QString> text = jsonString(json, u"message"))
        messageId = text;
    if (const std::optional<QJsonObject> object = jsonObject(json, u"waiting"))
        waiting = ThreadWaiting(*object);
    if (const std::optional<QJsonObject> object = jsonObject(json, u"calendarInvite"))
        calendarInvite = DraftCalendarInvite(*object);
    if (const std::optional<QString> text = jsonString(json, u"template"))
        template_ = text;
    isNew = false;
    // Has to come after the body is read. The history has no key in the JSON, so it can only come
    // out of the body.
    splitBodyAndHistory();
}

Draft::Draft(const ManagedObject &object)
    : Draft()
{
    id = object.string(u"id").value_or(id);
    // Assigned directly, unlike id and from: a column without a value clears whatever the default
    // constructor had set. The other optional fields below are read the same way.
    smtpId = object.string(u"smtpId");
    from = object.string(u"from").value_or(from);
    to = readStrings(object, u"to").value_or(to);
    cc = readStrings(object, u"cc").value_or(cc);
    bcc = readStrings(object, u"bcc").value_or(bcc);
    subject = object.string(u"subject").value_or(subject);
    history = object.string(u"history");
    if (std::optional<QList<std::shared_ptr<Attachment>>> read = attachmentsFrom(storedAttachmentObjects(object)))
        attachments = std::move(*read);
    threadId = object.string(u"threadId");
    messageId = object.string(u"messageId");
    threadApiId = object.string(u"threadApiId");
    body = object.string(u"body").value_or(body);
    accountId = object.string(u"accountId");
    updatedDate = object.date(u"updatedDate").value_or(updatedDate);
    createdDate = object.date(u"createdDate").value_or(createdDate);
    scheduledDate = object.date(u"scheduled");
    if (const std::optional<QString> text = object.string(u"status"))
        status = draftStatusFromRawValue(*text).value_or(status);
    track = object.boolean(u"track").value_or(track);
    error = object.string(u"error");
    isNew = object.boolean(u"isNew").value_or(isNew);
    needsResolve = object.boolean(u"needsResolve").value_or(needsResolve);
    // Rows without a resolve date take updatedDate, so that line must run first.
    resolveDate = object.date(u"resolveDate").value_or(updatedDate);
    if (const std::optional<QJsonObject> stored = readObject(object, u"waiting")) {
        waiting = ThreadWaiting(*stored);
        // A relative follow-up counts from every load.
        if (waiting->whenRelative != 0) {
            // If no date can be worked out, the stored one stands.
            if (const std::optional<QDateTime> when = dateForRelativeFollowUp(waiting->whenRelative))
                waiting->when = *when;
        }
    }
    if (const std::optional<QJsonObject> stored = readObject(object, u"calendarInvite"))
        calendarInvite = DraftCalendarInvite(*stored);
    template_ = object.string(u"template");
    // The stored body already contains the history. Left unsplit, the next managedObject() would
    // append the history to it a second time.
    splitBodyAndHistory();
}

// Finds the account first, through account(), so that a fallback's id is in the draft before the
// JSON is built.
QJsonObject Draft::json()
{
    const std::shared_ptr<Account> resolved = account();
    return draftJson(*this, resolved);
}

QJsonObject Draft::json() const
{
    return draftJson(*this, resolvedAccount(accountId));
}

Query Draft::singleQuery() const
{
    return Query { .entity = entityName(), .parameters = QueryParameters { { QStringLiteral("id"), id } } };
}

// Writes the columns that the store constructor reads; a new field needs its entry in the entity
// description, here and there. cancelBy has no column, so it does not survive storing.
ManagedObject &Draft::managedObject(ManagedObjectContext &context) const
{
    ManagedObject &object = context.insertNewObject(entityName());
    object.setValue(u"id", id);
    object.setValue(u"from", from);
    object.setValue(u"to", storedStrings(to));
    object.setValue(u"cc", storedStrings(cc));
    object.setValue(u"bcc", storedStrings(bcc));
    object.setValue(u"subject", stripNewLineCharacters(subject));
    // Joined as in the JSON, while the history is also kept in its own column below; the store
    // constructor reads both and then splits the body.
    object.setValue(u"body", body + history.value_or(QString()));
    object.setValue(u"smtpId", smtpId);
    object.setValue(u"history", history);
    object.setValue(u"threadId", threadId);
    object.setValue(u"accountId", accountId);
    QCborArray stored;
    for (const std::shared_ptr<Attachment> &attachment : attachments) {
        if (attachment)
            stored.append(QCborMap::fromJsonObject(attachment->json()));
    }
    object.setValue(u"attachments", AttributeCodec::cbor(QCborValue(std::move(stored))));
    object.setValue(u"updatedDate", updatedDate);
    object.setValue(u"createdDate", createdDate);
    object.setValue(u"status", rawValue(status));
    object.setValue(u"scheduled", scheduledDate);
    object.setValue(u"track", track);
    object.setValue(u"error", error);
    object.setValue(u"threadApiId", threadApiId);
    object.setValue(u"messageId", messageId);
    object.setValue(u"isNew", isNew);
    object.setValue(u"needsResolve", needsResolve);
    object.setValue(u"resolveDate", resolveDate);
    // An empty QVariant clears the column, which reads back as no waiting at all.
    object.setValue(u"waiting", waiting ? storedObject(waiting->json()) : QVariant());
    object.setValue(u"calendarInvite", calendarInvite ? storedObject(calendarInvite->json()) : QVariant());
    object.setValue(u"template", template_);
    return object;
}

// Not a plain getter: when accountId is unset or unknown to the user, the default account's id is
// written into the draft. The from address is left alone, so a caller that wants it to match must
// set it, as the JSON constructor does.
std::shared_ptr<Account> Draft::account()
{
    const std::shared_ptr<User> user = signedInUser();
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

std::shared_ptr<Account> Draft::sendingAccount() const
{
    return resolvedAccount(accountId);
}

namespace {

// A signature of blanks alone counts as none, the same test snippet() makes on the signature's
// text.
bool signs(const std::shared_ptr<Account> &account)
{
    if (!account)
        return false;
    const std::optional<QString> signature = account->signature();
    return signature && !signature->trimmed().isEmpty();
}

// Whether any account a draft could be sent from has a signature. Finding the
// sending account reads the user defaults, and a list row asks for every draft.
bool anyAccountSigns()
{
    const std::shared_ptr<User> user = signedInUser();
    if (!user)
        return false;
    for (const std::shared_ptr<Account> &account : user->allAccounts()) {
        if (signs(account))
            return true;
    }
    // The default account from the preferences is asked separately, so its signature counts
    // whether or not allAccounts lists it.
    return signs(Preferences::sharedPreferences()->settings().defaultAccount);
}

} // namespace

QString Draft::snippet() const
{
    // Body and signature go through the same plainText conversion, so the signature can be found
    // in the body as text even though both may be HTML. The history is not part of the snippet.
    QString text = plainText(body);
    if (const std::shared_ptr<Account> sender = anyAccountSigns() ? sendingAccount() : nullptr) {
        if (const std::optional<QString> signature = sender->signature()) {
            const QString signatureText = plainText(*signature);
            // A signature of blanks alone would cut blanks out of the text.
            if (!signatureText.trimmed().isEmpty())
                removeEveryCopy(text, signatureText);
        }
    }
    // The signature is gone before the cut, so it does not use up any of the snippet's length.
    return trimLeft(leftGraphemes(text, snippetLength), isLeadingBlank);
}

// The environment variable wins over the setting, and the setting over the built-in name. An empty
// value counts as unset at each step, so the result is never empty.
QString Draft::webDomain()
{
    QString value = qEnvironmentVariable("ORVANTA_WEB_DOMAIN");
    if (value.isEmpty()) {
        const QSettings settings; // one per use: QSettings is not thread-safe
        value = settings.value(QStringLiteral("Network/webDomain")).toString();
    }
    if (value.isEmpty())
        value = QStringLiteral("orvanta.invalid");
    return value;
}

bool Draft::orvantaSignature() const
{
    const std::shared_ptr<Account> sender = sendingAccount();
    if (!sender)
        return false;
    const std::optional<QString> signature = sender->signature();
    // Relies on webDomain() never being empty, since every string contains the empty one. The
    // match is case-sensitive and runs over the raw signature, so a domain inside a link's markup
    // counts too.
    return signature && signature->contains(webDomain());
}

int Draft::linkPreviews() const
{
    // Counts the occurrences of the marker, not distinct ids: a body that carries the same id
    // twice gives 2.
    return int(body.count(QLatin1String("ov-lp-id-")));
}

bool Draft::availabilities() const
{
    return body.contains(QLatin1String("ov-calendar-availability"));
}

bool Draft::isTemplate() const
{
    // Judged by a marker in the body; the template_ id is not looked at, so the two can disagree.
    return body.contains(QLatin1String("ov-mt"));
}

bool Draft::hasAutoBcc() const
{
    const std::shared_ptr<Account> sender = sendingAccount();
    if (!sender)
        return false;
    const std::optional<QString> address = sender->autoBcc();
    // Compares whole entries exactly, so an address that differs only in letter case does not
    // count.
    return address && bcc.contains(*address, Qt::CaseSensitive);
}

// The interval is in seconds from now and only picks the day; the hour comes from the laterMorning
// preference, in seconds after midnight. On Monday at 15:00 an interval of 172800 lands on
// Wednesday 15:00, goes back to Wednesday 00:00, and a laterMorning of 28800 gives Wednesday
// 08:00.
std::optional<QDateTime> Draft::dateForRelativeFollowUp(qint64 interval)
{
    const std::shared_ptr<User> user = signedInUser();
    const std::shared_ptr<Preferences> preferences = user ? user->preferences() : nullptr;
    // Without a user or preferences, the value of a freshly made Settings applies.
    const double morning = preferences ? preferences->settings().laterMorning : Preferences::Settings().laterMorning;
    const QDateTime later = TimeSource::instance().currentDateTime().addSecs(interval);
    const std::optional<QDateTime> midnight = dateAtTime(later, 0, 0);
    if (!midnight)
        return std::nullopt;
    return midnight->addSecs(qint64(morning));
}

// A member of Message, defined here because the drafts sit above the messages.
Message::Message(Draft &draft)
    : Message()
{
    // The id is derived from the draft's id and serves as smtpId as well; the draft's own smtpId
    // is not carried over.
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
    // Copies the list of pointers, so message and draft share the same Attachment objects and a
    // change made through one is seen by the other.
    attachments = draft.attachments;
    isTracked = draft.track;
    threadApiId = draft.threadApiId;
    read = true;
    // This call is why the draft is taken by non-const reference: account() may store the
    // fallback's id in it. Without an account the message's accountId keeps its default.
    if (const std::shared_ptr<Account> account = draft.account())
        accountId = account->id();
    preview = previewOf(draft.body);
    sent = true;
    cancelBy = draft.cancelBy;
}

} // namespace orvanta
