/*
 * Turns a mail attachment into JSON and back, and compares two of them. Reading starts from a
 * default attachment and overwrites what the JSON supplies; writing uses the same keys, so a new
 * field needs a line in both. Some keys differ from their fields, such as "length" for fileSize.
 * Optional fields stay unset when their key gives no value, and are then left out on writing.
 */
#include "Mail/Attachment.h"

#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/WireDates.h"

namespace orvanta {

namespace {

// An unset value leaves its key out instead of writing null; a set but empty string is still
// written.
void insertIfSet(QJsonObject &json, const QString &key, const std::optional<QString> &value)
{
    if (value)
        json.insert(key, *value);
}

} // namespace

// The clock is read once, so both dates start equal. This relies on createdDate being declared
// before updatedDate in the class, since members initialize in declaration order.
Attachment::Attachment()
    : createdDate(TimeSource::instance().currentDateTime())
    , updatedDate(createdDate)
{
}

Attachment::Attachment(const QJsonObject &json)
    : Attachment()
{
    id = jsonString(json, u"id").value_or(id);
    name = jsonString(json, u"filename").value_or(name);
    fileType = jsonString(json, u"type").value_or(fileType);
    fileSize = jsonInteger(json, u"length").value_or(fileSize);
    cloudFile = jsonString(json, u"cloudFile").value_or(cloudFile);
    inline_ = jsonBool(json, u"inline").value_or(inline_);
    cloud = jsonBool(json, u"cloud").value_or(cloud);
    cloudUrl = jsonString(json, u"cloudUrl").value_or(cloudUrl);
    // Each date falls back on its own: with "created" given and "updated" missing, updatedDate
    // stays the time of construction, not the created date.
    createdDate = jsonDate(json, u"created").value_or(createdDate);
    updatedDate = jsonDate(json, u"updated").value_or(updatedDate);
    contentId = jsonString(json, u"contentId");
    messageId = jsonString(json, u"messageId");
    threadId = jsonString(json, u"threadId");
    draftId = jsonString(json, u"draftId");
    accountId = jsonString(json, u"accountId");
    folder = jsonString(json, u"folder");
    uid = jsonInteger(json, u"uid");
    encoding = jsonString(json, u"encoding");
    template_ = jsonString(json, u"template");
}

QJsonObject Attachment::json() const
{
    QJsonObject json {
        { QStringLiteral("id"), id },
        { QStringLiteral("filename"), name },
        { QStringLiteral("type"), fileType },
        { QStringLiteral("length"), fileSize },
        { QStringLiteral("cloudFile"), cloudFile },
        { QStringLiteral("inline"), inline_ },
        { QStringLiteral("cloud"), cloud },
        { QStringLiteral("cloudUrl"), cloudUrl },
        { QStringLiteral("created"), toISO8601String(createdDate) },
        { QStringLiteral("updated"), toISO8601String(updatedDate) },
    };
    insertIfSet(json, QStringLiteral("contentId"), contentId);
    insertIfSet(json, QStringLiteral("messageId"), messageId);
    insertIfSet(json, QStringLiteral("threadId"), threadId);
    insertIfSet(json, QStringLiteral("draftId"), draftId);
    insertIfSet(json, QStringLiteral("accountId"), accountId);
    insertIfSet(json, QStringLiteral("folder"), folder);
    if (uid)
        json.insert(QStringLiteral("uid"), *uid);
    insertIfSet(json, QStringLiteral("encoding"), encoding);
    insertIfSet(json, QStringLiteral("template"), template_);
    return json;
}

bool Attachment::operator==(const Attachment &other) const
{
    // Dates compare as their written text, so a difference that text doesn't show is ignored.
    // Fields not listed here don't count either: two attachments differing only in uid or
    // contentId are equal.
    return id == other.id && toISO8601String(createdDate) == toISO8601String(other.createdDate)
        && toISO8601String(updatedDate) == toISO8601String(other.updatedDate) && name == other.name
        && fileSize == other.fileSize && fileType == other.fileType && cloudFile == other.cloudFile
        && messageId == other.messageId && threadId == other.threadId && accountId == other.accountId;
}

} // namespace orvanta
