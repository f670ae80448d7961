#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

struct IMAPAttachment;
struct Message;

// The kind of a file, from its MIME type alone.
enum class FileFormat { document, powerPoint, excel, pdf, image, audio, video, photoshop, illustrator, zip, unknown };

// A file of a message, a draft or a message template, whatever its source
// (the service, Gmail, Outlook, IMAP). Messages and drafts share these records
// by reference (std::shared_ptr<Attachment>), and every field may change after
// construction, so holders see one another's changes.
//
// It lives with the messages rather than the drafts because its file is kept
// with its message's (AttachmentFiles.h), and the drafts sit above the
// messages.
struct Attachment {
    // The id at its source: the service's, Gmail's or Outlook's attachment
    // id, the IMAP part's unique id, or the commit's id.
    QString id;
    QDateTime createdDate;
    QDateTime updatedDate;
    // The file name, shown and used for the local file.
    QString name;
    // The MIME type as received, letter case kept.
    QString fileType;
    qint64 fileSize = 0;
    // The service's identifier of the uploaded file.
    QString cloudFile;
    QString cloudUrl;
    // Without angle brackets: how an inline part is named in the HTML body.
    std::optional<QString> contentId;
    std::optional<QString> messageId;
    std::optional<QString> threadId;
    std::optional<QString> draftId;
    std::optional<QString> accountId;
    // The message template the file belongs to.
    std::optional<QString> template_;
    // The IMAP folder and UID of the message.
    std::optional<QString> folder;
    std::optional<qint64> uid;
    // The IMAP transfer encoding of the part.
    std::optional<QString> encoding;
    // The name of its file inside the folder of its message (else its
    // draft), given once when its message is read (nameFiles()) so that no
    // two files of one message share one. A record kept from before has none
    // and finds its file by the name rule of expectedFilePath().
    std::optional<QString> localFile;
    // Shown inside the body rather than as a file.
    bool inline_ = false;
    bool cloud = false;

    // Empty texts, no optionals, both dates the current time.
    Attachment();

    // The kind by the MIME type: the known types compared without regard to
    // case; otherwise a type containing "audio" or "video" (case kept);
    // otherwise unknown. Parameters after the type match nothing.
    FileFormat fileFormat() const;

    // Where the file's bytes are kept: the attachments folder of the message
    // (else the draft), then localFile when there is one, else the file name
    // by rule: the id for an inline file, else the content id for an image
    // that has one, else the name; made safe the way writeAttachmentFile()
    // makes it, so the file is found where it was written. Needs the core
    // configured.
    QString expectedFilePath() const;
    // A file is at expectedFilePath(), reached without a symbolic link (one in
    // the way is logged and counts as no file).
    bool saved() const;

    // Gives each attachment of one message its localFile. The first to take
    // a name by rule keeps it (where a record kept from before looks for its
    // file); each after it gets that name numbered ("report (1).pdf") past
    // every name the others take. The same attachments in the same order get
    // the same names again, so a message read again finds its files.
    static void nameFiles(const QList<std::shared_ptr<Attachment>> &attachments);

    // The service's form (see json()). Never fails: a missing key or a value
    // of another kind keeps the default; "created" and "updated" are read
    // with or without milliseconds, with "Z" or an offset.
    explicit Attachment(const QJsonObject &json);

    // The record of a file just uploaded to a draft (or a template): the
    // name, the service's file and the cloud flag, no id, both dates now.
    static Attachment uploadedToDraft(
        const QString &name, const QString &cloudFile, bool cloud, const std::optional<QString> &draftId);
    static Attachment uploadedToTemplate(
        const QString &name, const QString &cloudFile, bool cloud, const QString &templateId);

    // One part of a Gmail message payload: the id and size from its "body",
    // type and file name, the content id from a "Content-Id"/"Content-ID"
    // header (angle brackets taken off); message, thread, account and both
    // dates from the message. An unnamed part takes its Content-Description
    // (on one line) as its name, else an unnamed calendar part is
    // "invite.ics", an unnamed attached message "message.eml".
    Attachment(const QJsonObject &part, const Message &message);

    // One attachment of an Outlook message: "Id", "Name", "ContentType",
    // "Size" and "ContentId" (for an inline one without, the name without its
    // dots and extension); message, thread, account and dates from the
    // message. Bytes carried in "ContentBytes" are left to the message,
    // which writes them once its files are named.
    static Attachment fromOffice365Response(const QJsonObject &response, const Message &message);

    // One attachment of a message fetched over IMAP, located by the folder
    // and UID of its message: the unique id, the size, the encoding, and the
    // type, content id and name when given (else its description, on one
    // line); message, thread and account from
    // the message, both dates now. Bytes it carries set the size; the
    // message writes them once its files are named.
    static Attachment fromIMAPAttachment(const IMAPAttachment &attachment, const Message &message,
        const std::optional<QString> &folder = std::nullopt, std::optional<qint64> uid = std::nullopt);

    // "id", "filename", "type", "length", "cloudFile", "inline", "cloud",
    // "cloudUrl", "created" and "updated" always (dates in UTC with
    // milliseconds); "contentId", "messageId", "threadId", "draftId",
    // "accountId", "folder", "uid", "encoding", "template" and "localFile"
    // only when set.
    QJsonObject json() const;

    // The same file: id, both dates to the millisecond, name, size, type,
    // cloud file, message, thread and account agree. The content id, draft,
    // template, IMAP place, encoding, local file name and the two flags take
    // no part.
    bool operator==(const Attachment &other) const;
};

} // namespace orvanta
