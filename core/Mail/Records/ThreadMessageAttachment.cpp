/*
 * Converts one attachment entry of a message summary between its stored form and the full
 * Attachment record. An entry is built either from a JSON object or from an Attachment, and can be
 * turned back into either. The CBOR writer emits the same keys and values as the JSON method, so a
 * field added to one must be added to the other.
 */
#include "Mail/Records/ThreadMessageAttachment.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Store/CborWriter.h"
#include "Mail/Records/Attachment.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/WireDates.h"

namespace orvanta {

// A value that cannot be read becomes an empty string or 0, while contentId stays absent. Without
// a readable "updated" the date is the time of reading, so two reads of the same object can
// differ.
ThreadMessageAttachment::ThreadMessageAttachment(const QJsonObject &json)
    : id(jsonString(json, u"id").value_or(QString()))
    , filename(jsonString(json, u"filename").value_or(QString()))
    , mime(jsonString(json, u"mime").value_or(QString()))
    , length(jsonInteger(json, u"length").value_or(0))
    , encoding(jsonString(json, u"encoding").value_or(QString()))
    , contentId(jsonString(json, u"contentId"))
    , updatedDate(jsonDate(json, u"updated").value_or(TimeSource::instance().currentDateTime()))
{
}

ThreadMessageAttachment::ThreadMessageAttachment(const Attachment &attachment)
    : id(attachment.id)
    , filename(attachment.name)
    , mime(attachment.fileType)
    , length(attachment.fileSize)
    , encoding(attachment.encoding.value_or(QString()))
    , contentId(attachment.contentId)
    , updatedDate(attachment.updatedDate)
{
}

// The entry holds no thread, message or account id, so the caller supplies them. Fields not
// assigned here keep what Attachment takes from an empty object.
std::shared_ptr<Attachment> ThreadMessageAttachment::attachment(
    const QString &threadId, const QString &messageId, const QString &accountId) const
{
    auto attachment = std::make_shared<Attachment>(QJsonObject());
    attachment->id = id;
    attachment->threadId = threadId;
    attachment->messageId = messageId;
    attachment->accountId = accountId;
    attachment->name = filename;
    attachment->fileType = mime;
    attachment->fileSize = length;
    attachment->contentId = contentId;
    attachment->updatedDate = updatedDate;
    return attachment;
}

QJsonObject ThreadMessageAttachment::json() const
{
    QJsonObject json {
        { QStringLiteral("id"), id },
        { QStringLiteral("filename"), filename },
        { QStringLiteral("mime"), mime },
        { QStringLiteral("length"), length },
        { QStringLiteral("encoding"), encoding },
        { QStringLiteral("updated"), toISO8601String(updatedDate) },
    };
    // Left out when absent, never written as null; a present but empty string is still written.
    if (contentId)
        json.insert(QStringLiteral("contentId"), *contentId);
    return json;
}

void ThreadMessageAttachment::writeCbor(CborWriter &writer) const
{
    using namespace Qt::Literals::StringLiterals;
    // The keys in the sorted order of a JSON object.
    writer.startMap(contentId ? 7 : 6);
    // "contentId" sorts before "encoding", so the optional pair comes first. It is the seventh
    // pair counted in startMap, and both tests must agree or the count would not match the pairs
    // written.
    if (contentId) {
        writer.append("contentId"_L1);
        writer.append(*contentId);
    }
    writer.append("encoding"_L1);
    writer.append(encoding);
    writer.append("filename"_L1);
    writer.append(filename);
    writer.append("id"_L1);
    writer.append(id);
    writer.append("length"_L1);
    writer.append(length);
    writer.append("mime"_L1);
    writer.append(mime);
    writer.append("updated"_L1);
    writer.append(toISO8601String(updatedDate));
    writer.endMap();
}

} // namespace orvanta
