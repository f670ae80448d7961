#include "Mail/Records/Message.h"

#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Records/Office365Email.h"
#include "Mail/Records/ThreadMessage.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/StringEncodingHelpers.h"

namespace orvanta {

namespace {

// The header text of an address record. One whose address does not read as
// an address is raw text as a whole, so that its name and address cannot
// make up another address between them.
QString recordText(const Office365Email &email)
{
    if (email.address.isEmpty() || receivedMailbox(receivedAddressText(email.address)))
        return email.addressText();
    return receivedNameText(email.name.isEmpty() ? email.address : email.name + QLatin1Char(' ') + email.address);
}

std::optional<QStringList> addressTexts(const QJsonObject &resource, QStringView key)
{
    const std::optional<QList<QJsonObject>> recipients = jsonObjectArray(resource, key);
    if (!recipients)
        return std::nullopt;
    QStringList texts;
    for (const QJsonObject &recipient : *recipients)
        texts.append(receivedAddressText(recordText(Office365Email(recipient))));
    return texts;
}

} // namespace

Message Message::fromOffice365Response(const QJsonObject &resource, const ThreadMessage &meta)
{
    Message message = fromSummary(meta);

    if (const std::optional<QString> subject = jsonString(resource, u"Subject"))
        message.subject = stripNewLineCharacters(*subject);
    if (const std::optional<QJsonObject> body = jsonObject(resource, u"Body")) {
        const std::optional<QString> type = jsonString(*body, u"ContentType");
        const std::optional<QString> content = jsonString(*body, u"Content");
        if (type && content) {
            // Text content is text: escaped, never read as markup.
            message.setBodyAndHistory(
                type->compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0 ? plainTextToHtml(*content) : *content,
                false);
        }
    }
    if (const std::optional<QString> preview = jsonString(resource, u"BodyPreview"))
        message.preview = stripNewLineCharacters(*preview);
    if (const std::optional<QJsonObject> from = jsonObject(resource, u"From"))
        message.from = recordText(Office365Email(*from));
    if (std::optional<QStringList> to = addressTexts(resource, u"ToRecipients"))
        message.to = *to;
    if (std::optional<QStringList> cc = addressTexts(resource, u"CcRecipients"))
        message.cc = *cc;
    if (std::optional<QStringList> bcc = addressTexts(resource, u"BccRecipients"))
        message.bcc = *bcc;
    if (const std::optional<QList<QJsonObject>> replyTo = jsonObjectArray(resource, u"ReplyTo");
        replyTo && !replyTo->isEmpty()) {
        const Office365Email first(replyTo->first());
        // A sender without an address takes the reply address.
        message.from.replace(QLatin1String("<>"), QLatin1Char('<') + first.address + QLatin1Char('>'));
        message.replyTo = receivedAddressText(recordText(first));
    }
    message.from = receivedAddressText(message.from);
    if (const std::optional<QString> internetId = jsonString(resource, u"InternetMessageId"))
        message.smtpId = internetId;
    if (const std::optional<QList<QJsonObject>> attachments = jsonObjectArray(resource, u"Attachments")) {
        message.attachments.clear();
        for (const QJsonObject &attachment : *attachments)
            message.attachments.append(
                std::make_shared<Attachment>(Attachment::fromOffice365Response(attachment, message)));
        // Written only once every file has its own name; a file there
        // already is the same attachment from an earlier read.
        message.keepShownContentIds();
        Attachment::nameFiles(message.attachments);
        for (qsizetype i = 0; i < attachments->size(); ++i) {
            const std::optional<QString> content = jsonString((*attachments)[i], u"ContentBytes");
            if (const std::optional<QByteArray> bytes = content ? convertBase64ToData(*content) : std::nullopt)
                writeOwnAttachmentFile(*bytes, message.attachments[i]->expectedFilePath());
        }
    }
    message.processBody();
    return message;
}

} // namespace orvanta
