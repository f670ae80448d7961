/*
 * Converts message templates between three forms (the service's JSON, the local store's managed
 * object and the value in memory) and keeps the HTML of their bodies in shape. The constructors
 * start from one default state and then overwrite what their source supplies, so a missing value
 * keeps its default. Service and store use different keys for the same field, such as "user" and
 * "userId", so each reader has to match its own writer. The two update methods work on a document
 * the caller parsed from the body, and write it back only after a change that counts.
 */
#include "Templates/MessageTemplate.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Store/EntityRegistry.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/Regex.h"

#include <QJsonArray>
#include <QVariantList>

namespace orvanta {

namespace {

// These names have to match the keys used by managedObject() and by the constructor that takes a
// ManagedObject. The type and createdDate are not among them, so a template read back has the
// default type and a fresh createdDate.
const EntityRegistration messageTemplateEntity(EntityDescription(QStringLiteral("MessageTemplate"),
    {
        { QStringLiteral("isNew"), AttributeType::Boolean },
        { QStringLiteral("id"), AttributeType::String },
        { QStringLiteral("name"), AttributeType::String },
        { QStringLiteral("keyword"), AttributeType::String },
        { QStringLiteral("subject"), AttributeType::String },
        { QStringLiteral("body"), AttributeType::String },
        { QStringLiteral("updatedDate"), AttributeType::Date },
        { QStringLiteral("userId"), AttributeType::String },
        { QStringLiteral("teamId"), AttributeType::String },
        { QStringLiteral("attachments"), AttributeType::Transformable },
    },
    { { { QStringLiteral("id") } }, { { QStringLiteral("teamId") } } }));

// replaceWithPlaceholders() spells out the same class, style and click handler in its own literal,
// so a change here has to be made there too.
const QString placeholderClass = QStringLiteral("data-ov-var");
const QString placeholderStyle = QStringLiteral("background-color: #FECD50;");
const QString placeholderClick = QStringLiteral("selectOvVar(this);");

// The body's content after a change; the body stays as it was without one.
void takeBody(QString &body, const HtmlDocument &document)
{
    const HtmlNode element = document.body();
    if (!element.isNull())
        body = element.innerHtml();
}

} // namespace

// Members are initialised in the order of their declaration, and updatedDate is declared before
// createdDate. The copy therefore reads a finished value, and both dates are exactly equal instead
// of two readings of the clock.
MessageTemplate::MessageTemplate()
    : updatedDate(TimeSource::instance().currentDateTime())
    , createdDate(updatedDate)
{
}

MessageTemplate::MessageTemplate(
    QString name, QString keyword, QString body, std::optional<QString> subject, std::optional<QString> teamId)
    : MessageTemplate()
{
    // The parameters hide the members of the same name, hence "this->". The id stays empty, which
    // MessageTemplateStore::save() takes as the sign of a newly created template.
    this->name = std::move(name);
    this->keyword = std::move(keyword);
    this->body = std::move(body);
    this->subject = std::move(subject);
    this->teamId = std::move(teamId);
}

MessageTemplate::MessageTemplate(const QJsonObject &json)
    : MessageTemplate()
{
    id = jsonString(json, u"id").value_or(QString());
    name = jsonString(json, u"name").value_or(QString());
    keyword = jsonString(json, u"keyword").value_or(QString());
    subject = jsonString(json, u"subject").value_or(QString());
    body = jsonString(json, u"body").value_or(QString());
    // The fallback is the time the delegated constructor has already set, so an unreadable date
    // leaves updatedDate equal to createdDate.
    updatedDate = jsonDate(json, u"updated").value_or(updatedDate);
    userId = jsonString(json, u"user");
    teamId = jsonString(json, u"team");
    if (const std::optional<QList<QJsonObject>> objects = jsonObjectArray(json, u"attachments")) {
        for (const QJsonObject &object : *objects) {
            Attachment attachment(object);
            // The id has to be read before this loop, otherwise the attachments would be tied to
            // an empty template id.
            attachment.template_ = id;
            attachments.append(std::move(attachment));
        }
    }
}

MessageTemplate::MessageTemplate(const ManagedObject &object)
    : MessageTemplate()
{
    id = object.string(u"id").value_or(QString());
    name = object.string(u"name").value_or(QString());
    keyword = object.string(u"keyword").value_or(QString());
    // Unlike the service's form, an absent subject stays absent here and does not become an empty
    // one.
    subject = object.string(u"subject");
    body = object.string(u"body").value_or(QString());
    // Both the stored type and the validity are checked, so a damaged value leaves the current
    // time in place instead of an invalid date.
    if (const QVariant value = object.value(u"updatedDate");
        value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid())
        updatedDate = value.toDateTime().toUTC();
    userId = object.string(u"userId");
    teamId = object.string(u"teamId");
    if (const QVariant value = object.value(u"attachments"); value.typeId() == QMetaType::QVariantList) {
        // Only an array of dictionaries counts; anything else leaves none.
        QList<Attachment> read;
        for (const QVariant &element : value.toList()) {
            const std::optional<QJsonObject> json = ManagedObject::dictionaryOf(element);
            // Leaving the constructor here discards the elements read so far, because they are
            // still in the local list. Attachments have to remain the last field read: anything
            // placed after this block would be skipped as well.
            if (!json)
                return;
            read.append(Attachment(*json));
        }
        attachments = std::move(read);
    }
}

QJsonObject MessageTemplate::json() const
{
    QJsonObject json { { QStringLiteral("name"), name }, { QStringLiteral("body"), body },
        { QStringLiteral("type"), rawValue(type) } };
    if (!id.isEmpty())
        json.insert(QStringLiteral("id"), id);
    // Presence decides, not content: a template the service sent without a subject holds an empty
    // one, and so goes back with "subject" as an empty string.
    if (subject)
        json.insert(QStringLiteral("subject"), *subject);
    if (userId)
        json.insert(QStringLiteral("user"), *userId);
    if (teamId)
        json.insert(QStringLiteral("team"), *teamId);
    if (!attachments.isEmpty()) {
        QJsonArray array;
        for (const Attachment &attachment : attachments)
            array.append(attachment.json());
        json.insert(QStringLiteral("attachments"), array);
    }
    return json;
}

Query MessageTemplate::singleQuery() const
{
    return Query { .entity = entityName(), .parameters = QueryParameters { { QStringLiteral("id"), id } } };
}

ManagedObject &MessageTemplate::managedObject(ManagedObjectContext &context) const
{
    ManagedObject &object = context.insertNewObject(entityName());
    object.setValue(u"isNew", isNew);
    object.setValue(u"id", id);
    object.setValue(u"name", name);
    object.setValue(u"keyword", keyword);
    object.setValue(u"subject", subject);
    object.setValue(u"body", body);
    object.setValue(u"updatedDate", updatedDate);
    object.setValue(u"userId", userId);
    object.setValue(u"teamId", teamId);
    QVariantList stored;
    stored.reserve(attachments.size());
    // Attachments are stored in their JSON form as variant maps; the constructor that takes a
    // ManagedObject turns each map back into JSON, so both sides have to change together.
    for (const Attachment &attachment : attachments)
        stored.append(attachment.json().toVariantMap());
    object.setValue(u"attachments", stored);
    return object;
}

QString MessageTemplate::replaceWithPlaceholders(const QString &text)
{
    // "{{first_name}}" matches, while "{{first name}}" does not because of the blank. The pattern
    // is static, so it is built once, on the first call.
    static const Regex pattern(QStringLiteral("\\{\\{([\\w_]+)\\}\\}"));
    const QList<MatchResult> matches = pattern.allMatches(text);
    QString result = text;
    for (const MatchResult &match : matches) {
        const QString span = QStringLiteral("<span class = \"data-ov-var\" contenteditable=\"false\" "
                                            "style=\"background-color: #FECD50;\" onclick='selectOvVar(this);'>")
            + match.captures().value(0) + QStringLiteral("</span>");
        // Matches come from the untouched text while the changes go into the copy, so inserted
        // spans are never searched for new matches. The replacement covers all occurrences of the
        // matched text at once: with "{{name}}" standing twice, the first round converts both.
        result.replace(match.matchedString(), span);
    }
    return result;
}

QString MessageTemplate::placeholderJs()
{
    // The function name has to agree with the onclick text of the placeholders. Removing the class
    // also means that updateTemplatePlaceholders() no longer selects the element, so a clicked
    // placeholder does not get its style and handler back.
    return QStringLiteral(R"js(function selectOvVar(el) {
    el.removeAttribute("style");
    el.removeAttribute("class");
    el.removeAttribute("onclick");
    if (document.selection) {
        var textRange = document.body.createTextRange();
        textRange.moveToElementText(el);
        textRange.select();
    } else if (window.getSelection) {
        var range = document.createRange();
        range.selectNode(el);
        window.getSelection().addRange(range);
    }
}
)js");
}

void MessageTemplate::updateTemplatePlaceholders(HtmlDocument &document, bool useJavascript)
{
    bool changed = false;
    for (HtmlNode placeholder : document.select(QLatin1Char('.') + placeholderClass)) {
        if (placeholder.attribute(QStringLiteral("contenteditable")) != QLatin1String("false")) {
            placeholder.setAttribute(QStringLiteral("contenteditable"), QStringLiteral("false"));
            changed = true;
        }
        if (!placeholder.hasAttribute(QStringLiteral("style"))) {
            placeholder.setAttribute(QStringLiteral("style"), placeholderStyle);
            changed = true;
        }
        if (useJavascript) {
            if (!placeholder.hasAttribute(QStringLiteral("onclick"))) {
                placeholder.setAttribute(QStringLiteral("onclick"), placeholderClick);
                changed = true;
            }
        } else {
            // Not counted as a change, but carried along by one. If two placeholders have handlers
            // and one of them lacks its style, the body is rewritten and both handlers are gone;
            // if both are otherwise complete, the body keeps its text, handlers included.
            placeholder.removeAttribute(QStringLiteral("onclick"));
        }
    }
    if (changed)
        takeBody(body, document);
}

void MessageTemplate::updateTemplateAttachments(HtmlDocument &document)
{
    bool changed = false;
    for (HtmlNode element : document.select(QStringLiteral("[data-ov-attachment-id]"))) {
        const QString attachmentId = element.attribute(QStringLiteral("data-ov-attachment-id"));
        const auto found = std::find_if(attachments.cbegin(), attachments.cend(),
            [&](const Attachment &attachment) { return attachment.id == attachmentId; });
        // An element naming an attachment this template does not have keeps its address.
        if (found == attachments.cend())
            continue;
        // Only an address attribute the element already has is rewritten, so an image keeps using
        // "src" and a link "href". Comparing first avoids rewriting the body when the addresses
        // are already right.
        for (const QString &address : { QStringLiteral("src"), QStringLiteral("href") }) {
            if (element.hasAttribute(address) && element.attribute(address) != found->cloudUrl) {
                element.setAttribute(address, found->cloudUrl);
                changed = true;
            }
        }
    }
    if (changed)
        takeBody(body, document);
}

} // namespace orvanta
