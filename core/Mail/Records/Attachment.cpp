/*
 * Builds attachment records from stored JSON, fresh uploads, Gmail parts, Outlook responses and
 * IMAP parts, writes them back as JSON, and works out where each one's file lies on disk. The
 * builders start from the default constructor, so whatever a source leaves out keeps an empty
 * text, a zero size or the current time. They leave file naming alone: nameFiles() needs the whole
 * list of one message, and must run before bytes are written, because expectedFilePath() prefers
 * the name it gives. saved() follows that same path, so writing and looking up agree as long as
 * the fields behind it stay unchanged.
 */
#include "Mail/Records/Attachment.h"

#include "Base/Dispatch/TimeSource.h"
#include "IMAP/IMAPAttachment.h"
#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Records/Message.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/SafeFileNames.h"
#include "SupportingFiles/WireDates.h"

#include <QFileInfo>
#include <QSet>

#include <array>
#include <utility>

namespace orvanta {

namespace {

// Leaves the key out when there is no value, so that reading the JSON back gives an unset optional
// again. A value that is set but empty is still written, as "", which keeps the two cases apart.
void insertIfSet(QJsonObject &json, const QString &key, const std::optional<QString> &value)
{
    if (value)
        json.insert(key, *value);
}

// Several spellings of one format each need their own entry, since the match is on the whole text.
// Entries must be lower case, because fileFormat() lowers the received type before comparing. The
// count is kept by hand: too low does not compile, too high leaves a last entry with no text and
// the first format, document.
constexpr std::array<std::pair<FileFormat, const char *>, 36> knownTypes { {
    { FileFormat::document, "application/msword" },
    { FileFormat::document, "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
    { FileFormat::document, "application/vnd.openxmlformats-officedocument.wordprocessingml.template" },
    { FileFormat::document, "application/vnd.ms-word.document.macroenabled.12" },
    { FileFormat::document, "application/vnd.ms-word.template.macroenabled.12" },
    { FileFormat::pdf, "application/pdf" },
    { FileFormat::excel, "application/excel" },
    { FileFormat::excel, "application/x-excel" },
    { FileFormat::excel, "application/vnd.ms-excel" },
    { FileFormat::excel, "application/msexcel" },
    { FileFormat::excel, "application/x-msexcel" },
    { FileFormat::excel, "application/x-ms-excel" },
    { FileFormat::excel, "application/x-dos_ms_excel" },
    { FileFormat::excel, "application/xls" },
    { FileFormat::excel, "application/x-xls" },
    { FileFormat::excel, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" },
    { FileFormat::powerPoint, "application/mspowerpoint" },
    { FileFormat::powerPoint, "application/powerpoint" },
    { FileFormat::powerPoint, "application/vnd.ms-powerpoint" },
    { FileFormat::powerPoint, "application/x-mspowerpoint" },
    { FileFormat::illustrator, "application/postscript" },
    { FileFormat::photoshop, "image/photoshop" },
    { FileFormat::photoshop, "image/x-photoshop" },
    { FileFormat::photoshop, "image/psd" },
    { FileFormat::photoshop, "application/photoshop" },
    { FileFormat::photoshop, "application/psd" },
    { FileFormat::photoshop, "zz-application/zz-winassoc-psd" },
    { FileFormat::image, "application/png" },
    { FileFormat::image, "image/jpeg" },
    { FileFormat::image, "image/tiff" },
    { FileFormat::image, "image/gif" },
    { FileFormat::image, "image/png" },
    { FileFormat::zip, "application/x-compressed" },
    { FileFormat::zip, "application/x-zip-compressed" },
    { FileFormat::zip, "application/zip" },
    { FileFormat::zip, "multipart/x-zip" },
} };

// The safe file name by rule, without a local file name of its own.
QString fileNameByRule(const Attachment &attachment)
{
    // Later assignments win: the name, then the content id for an image, then the id for an inline
    // part. An image "a.png" with content id "logo@mail" is thus stored under the content id, but
    // under its id once inline_ is set, whatever its type.
    QString fileName = attachment.name;
    if (attachment.contentId && attachment.fileFormat() == FileFormat::image)
        fileName = *attachment.contentId;
    if (attachment.inline_)
        fileName = attachment.id;
    return safeFileName(fileName);
}

// A Content-Description as the name of a part that has none: one line, not
// past a file name's length; none when it holds nothing to show.
std::optional<QString> shownDescription(const QString &description)
{
    // simplified() turns line breaks and runs of blanks into single spaces, so a folded "Scan\r\n
    // page 2" becomes "Scan page 2". Cutting comes after that, so the 200 characters are not spent
    // on blanks.
    const QString line = description.simplified().left(200);
    return line.isEmpty() ? std::nullopt : std::optional<QString>(line);
}

} // namespace

FileFormat Attachment::fileFormat() const
{
    // The table is written in lower case.
    const QString type = fileType.toLower();
    for (const auto &[format, known] : knownTypes) {
        if (type == QLatin1String(known))
            return format;
    }
    // Reached only when no table entry matched. Audio is tested first, so a type containing both
    // words counts as audio; an empty type passes both tests and ends as unknown.
    if (fileType.contains(QLatin1String("audio")))
        return FileFormat::audio;
    if (fileType.contains(QLatin1String("video")))
        return FileFormat::video;
    return FileFormat::unknown;
}

// The path is worked out afresh on each call from the current fields. Without localFile, a change
// to the name, id, content id, type or inline_ points it at another file; with localFile the name
// is fixed, but setting messageId or draftId still changes the folder.
QString Attachment::expectedFilePath() const
{
    // This local variable hides the member of the same name, which holds the IMAP folder and plays
    // no part in the path. With neither message nor draft id the result is the messages folder
    // itself.
    const QString folder = attachmentsDirectory(messageId, draftId);
    // A stored name is made safe again: the record may come from outside.
    const QString fileName = localFile ? safeFileName(*localFile) : fileNameByRule(*this);
    // A safe name always joins; the fallback only keeps the path in the folder.
    return pathInside(folder, fileName).value_or(folder + QStringLiteral("attachment"));
}

bool Attachment::saved() const
{
    return ownAttachmentFileExists(expectedFilePath());
}

// Works in two passes. For "report.pdf", "report.pdf" and "report (1).pdf", the first pass gives
// the first and third their own names and sets the second aside; the second pass finds "report
// (1).pdf" taken and settles on "report (2).pdf".
void Attachment::nameFiles(const QList<std::shared_ptr<Attachment>> &attachments)
{
    QSet<QString> taken;
    // Plain pointers are enough here, as the caller's list keeps the records alive during the
    // call.
    QList<Attachment *> numbered;
    for (const std::shared_ptr<Attachment> &attachment : attachments) {
        if (!attachment)
            continue;
        // Any earlier localFile is ignored, which is what makes a repeated call give the same
        // names rather than number them further.
        const QString fileName = fileNameByRule(*attachment);
        if (taken.contains(fileName)) {
            numbered.append(attachment.get());
            continue;
        }
        taken.insert(fileName);
        attachment->localFile = fileName;
    }
    // Only once every plain name is taken, so that a part whose own name
    // reads "report (1).pdf" keeps it.
    for (Attachment *attachment : numbered) {
        const QString fileName = fileNameByRule(*attachment);
        for (int number = 1;; ++number) {
            // The numbered name is made safe before the lookup, so the text checked against taken
            // is exactly the text stored.
            const QString candidate = safeFileName(numberedFileName(fileName, number));
            if (!taken.contains(candidate)) {
                taken.insert(candidate);
                attachment->localFile = candidate;
                break;
            }
        }
    }
}

// The clock is read once and updatedDate copies the result, so a new record has two equal dates.
// This relies on createdDate being declared before updatedDate, since members are initialised in
// declaration order.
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
    // A record stored without dates takes the time of reading, so two readings of the same JSON
    // can differ under operator==.
    createdDate = jsonDate(json, u"created").value_or(createdDate);
    updatedDate = jsonDate(json, u"updated").value_or(updatedDate);
    // From here on the fields are optionals, so a missing key simply leaves them unset and needs
    // no fallback.
    contentId = jsonString(json, u"contentId");
    messageId = jsonString(json, u"messageId");
    threadId = jsonString(json, u"threadId");
    draftId = jsonString(json, u"draftId");
    accountId = jsonString(json, u"accountId");
    folder = jsonString(json, u"folder");
    uid = jsonInteger(json, u"uid");
    encoding = jsonString(json, u"encoding");
    template_ = jsonString(json, u"template");
    localFile = jsonString(json, u"localFile");
}

// Size and type are not known here: fileSize stays 0 and fileFormat() gives unknown until the
// caller fills in fileType.
Attachment Attachment::uploadedToDraft(
    const QString &name, const QString &cloudFile, bool cloud, const std::optional<QString> &draftId)
{
    Attachment attachment;
    attachment.name = name;
    attachment.cloudFile = cloudFile;
    attachment.cloud = cloud;
    attachment.draftId = draftId;
    return attachment;
}

// Passing no draft id keeps the record tied to the template alone; template_ has no influence on
// expectedFilePath().
Attachment Attachment::uploadedToTemplate(
    const QString &name, const QString &cloudFile, bool cloud, const QString &templateId)
{
    Attachment attachment = uploadedToDraft(name, cloudFile, cloud, std::nullopt);
    attachment.template_ = templateId;
    return attachment;
}

Attachment::Attachment(const QJsonObject &part, const Message &message)
    : Attachment()
{
    messageId = message.id;
    threadId = message.threadId;
    accountId = message.accountId;
    createdDate = message.date;
    updatedDate = message.date;
    // Held back until the file name has been read further down, because a description may only
    // stand in for a missing name.
    std::optional<QString> description;
    if (const std::optional<QList<QJsonObject>> headers = jsonObjectArray(part, u"headers")) {
        for (const QJsonObject &header : *headers) {
            const std::optional<QString> headerName = jsonString(header, u"name");
            const std::optional<QString> value = jsonString(header, u"value");
            if (value && (headerName == QLatin1String("Content-Id") || headerName == QLatin1String("Content-ID")))
                contentId = extractEmailString(*value, false);
            // With several such headers the last one counts, and a blank last one clears what an
            // earlier one gave.
            if (value && headerName
                && headerName->compare(QLatin1String("Content-Description"), Qt::CaseInsensitive) == 0)
                description = shownDescription(*value);
        }
    }
    if (const std::optional<QJsonObject> body = jsonObject(part, u"body")) {
        id = jsonString(*body, u"attachmentId").value_or(id);
        fileSize = jsonInteger(*body, u"size").value_or(fileSize);
    }
    fileType = jsonString(part, u"mimeType").value_or(fileType);
    name = jsonString(part, u"filename").value_or(name);
    // Each step tests the name again, so the first that fills it wins, and all must follow the
    // reading of type and file name. The types are compared by their beginning, so "text/calendar;
    // method=REQUEST" still yields "invite.ics".
    if (name.isEmpty() && description)
        name = *description;
    if (name.isEmpty() && fileType.startsWith(QLatin1String("text/calendar")))
        name = QStringLiteral("invite.ics");
    if (name.isEmpty() && fileType.startsWith(QLatin1String("message/rfc822")))
        name = QStringLiteral("message.eml");
}

Attachment Attachment::fromOffice365Response(const QJsonObject &response, const Message &message)
{
    Attachment attachment;
    attachment.messageId = message.id;
    attachment.threadId = message.threadId;
    attachment.accountId = message.accountId;
    attachment.createdDate = message.date;
    attachment.updatedDate = message.date;
    attachment.id = jsonString(response, u"Id").value_or(attachment.id);
    attachment.name = jsonString(response, u"Name").value_or(attachment.name);
    attachment.fileType = jsonString(response, u"ContentType").value_or(attachment.fileType);
    attachment.fileSize = jsonInteger(response, u"Size").value_or(attachment.fileSize);
    if (const std::optional<QString> contentId = jsonString(response, u"ContentId")) {
        attachment.contentId = contentId;
    } else if (jsonBool(response, u"IsInline") == true) {
        // For "my.logo.png" the pieces are "my", "logo" and "png"; dropping the last and joining
        // the rest gives "mylogo". split() returns at least one piece even for an empty name, so
        // removeLast() has something to remove.
        QStringList pieces = attachment.name.split(QLatin1Char('.'));
        pieces.removeLast();
        attachment.contentId = pieces.join(QString());
    }
    return attachment;
}

// The message's date is not copied, unlike in the Gmail and Outlook builders, so both dates stay
// at the time of the call.
Attachment Attachment::fromIMAPAttachment(
    const IMAPAttachment &imap, const Message &message, const std::optional<QString> &folder, std::optional<qint64> uid)
{
    Attachment attachment;
    attachment.id = imap.uniqueId;
    attachment.messageId = message.id;
    attachment.threadId = message.threadId;
    attachment.accountId = message.accountId;
    attachment.folder = folder;
    attachment.uid = uid;
    attachment.encoding = imap.encoding;
    attachment.fileSize = imap.size;
    attachment.fileType = imap.mimeType.value_or(attachment.fileType);
    if (imap.contentId)
        attachment.contentId = imap.contentId;
    attachment.name = imap.filename.value_or(attachment.name);
    if (attachment.name.isEmpty() && imap.description)
        attachment.name = shownDescription(*imap.description).value_or(QString());
    // Must come after the size announced by the part, as the count of the bytes actually carried
    // replaces it.
    if (imap.data)
        attachment.fileSize = imap.data->size();
    return attachment;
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
    // Written by hand because insertIfSet() takes only texts, while the UID has to stay a number
    // for jsonInteger() to read it back.
    if (uid)
        json.insert(QStringLiteral("uid"), *uid);
    insertIfSet(json, QStringLiteral("encoding"), encoding);
    insertIfSet(json, QStringLiteral("template"), template_);
    insertIfSet(json, QStringLiteral("localFile"), localFile);
    return json;
}

bool Attachment::operator==(const Attachment &other) const
{
    // Dates are compared as the text json() writes, so the same moment held in two time zones
    // counts as equal. A change to localFile, the draft or the inline flag goes unnoticed by this
    // comparison, so it cannot tell whether a record needs storing again.
    return id == other.id && toISO8601String(createdDate) == toISO8601String(other.createdDate)
        && toISO8601String(updatedDate) == toISO8601String(other.updatedDate) && name == other.name
        && fileSize == other.fileSize && fileType == other.fileType && cloudFile == other.cloudFile
        && messageId == other.messageId && threadId == other.threadId && accountId == other.accountId;
}

} // namespace orvanta
