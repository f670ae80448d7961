/*
 * Builds a Message from a Gmail resource laid over the service's summary, so a value the resource
 * lacks stays as the summary gave it. Control runs one way: top-level fields, headers in the order
 * given, the payload's own body, its nested parts, and last the shared steps for content ids, file
 * names and HTML. Later stages read what earlier ones set, so the stages cannot be swapped freely.
 */
#include "Mail/Records/Message.h"

#include "Base/Network/Session.h"
#include "Mail/Records/GmailHeader.h"
#include "Mail/Records/ThreadMessage.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/HtmlSanitizer.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/StringEncodingHelpers.h"
#include "User/Account.h"
#include "User/User.h"

namespace orvanta {

namespace {

// The first piece of a List-Unsubscribe value that is a web link: pieces
// holding "@" (mailto: links) and links of other schemes count as none.
std::optional<QString> unsubscribeLink(const QString &value)
{
    // With a "mailto:" piece followed by an "https:" piece, the first is passed over for its "@"
    // and the second is returned. A web link that itself holds an "@" is passed over too.
    for (const QString &piece : value.split(QLatin1Char(','))) {
        if (piece.contains(QLatin1Char('@')))
            continue;
        const QString link = extractEmailString(piece, false);
        const QString scheme = HtmlSanitizer::schemeOf(link);
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            return link;
    }
    return std::nullopt;
}

// A message sent from one of the user's alias addresses belongs to that alias.
void applyAliasRule(Message &message)
{
    // Works on from and accountId as they stand at the call, so it has to run after From is
    // stored. The comparison is with the whole text: a sender kept as a name plus an address in
    // angle brackets matches no alias.
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (!user)
        return;
    for (const std::shared_ptr<Account> &alias : user->aliases()) {
        if (!alias || alias->email() != message.from)
            continue;
        // With no account of that id the message stays where it is.
        const std::shared_ptr<Account> account = user->accountForId(message.accountId);
        if (account && alias->aliasAccountId() == account->id())
            message.accountId = alias->id();
        // The first alias with this address decides. If it belongs to another account, the search
        // still ends here and the message keeps its account.
        return;
    }
}

} // namespace

Message Message::fromGmailResponse(const QJsonObject &resource, const ThreadMessage &meta)
{
    Message message = fromSummary(meta);

    message.id = jsonString(resource, u"id").value_or(message.id);
    if (const std::optional<QString> threadId = jsonString(resource, u"threadId"))
        message.threadApiId = threadId;
    // Gmail escapes the snippet as HTML while preview is plain text, so "&amp;" has to become "&"
    // here.
    if (const std::optional<QString> snippet = jsonString(resource, u"snippet"))
        message.preview = stringByDecodingHTMLEntities(*snippet);

    const std::optional<QJsonObject> payload = jsonObject(resource, u"payload");
    if (!payload) {
        message.processBody();
        return message;
    }
    if (const std::optional<QList<QJsonObject>> headers = jsonObjectArray(*payload, u"headers")) {
        // Every To, Cc and Bcc line counts; the first one replaces the
        // summary's list.
        bool toSeen = false, ccSeen = false, bccSeen = false;
        // One flag per list tells the first header from later ones. If the summary lists x and two
        // To headers hold "a, b" and "c", the result is a, b, c. Without the flag x would remain,
        // or c would replace a and b.
        const auto recipients = [](QStringList &list, bool &seen, const QString &value) {
            if (!seen)
                list.clear();
            seen = true;
            list += receivedAddressTexts(parseEmailTokens(value));
        };
        for (const QJsonObject &header : *headers) {
            const std::optional<QString> name = jsonString(header, u"name");
            const std::optional<QString> value = jsonString(header, u"value");
            if (!name || !value)
                continue;
            // Header names are case-insensitive, so "SUBJECT" and "Subject" must find the same
            // case.
            const std::optional<GmailHeader> kind = gmailHeaderFromLowercaseString(name->toLower());
            if (!kind)
                continue;
            switch (*kind) {
            case GmailHeader::Subject:
                message.subject = *value;
                break;
            case GmailHeader::From:
                message.from = receivedAddressText(formatEmail(*value));
                // Reached only through a From header: a sender known from the summary alone does
                // not move the message to an alias.
                applyAliasRule(message);
                break;
            case GmailHeader::ReplyTo:
                message.replyTo = receivedAddressText(formatEmail(*value));
                break;
            case GmailHeader::To:
                recipients(message.to, toSeen, *value);
                break;
            case GmailHeader::Cc:
                recipients(message.cc, ccSeen, *value);
                break;
            case GmailHeader::Bcc:
                recipients(message.bcc, bccSeen, *value);
                break;
            case GmailHeader::MessageID:
                message.smtpId = *value;
                break;
            case GmailHeader::ListUnsubscribe:
                // A value without a web link leaves a link found in an earlier header in place.
                if (const std::optional<QString> link = unsubscribeLink(*value))
                    message.unsubscribeUrl = link;
                break;
            case GmailHeader::Snippet:
                message.preview = stringByDecodingHTMLEntities(*value);
                break;
            // Recognised but not used: the date, for one, stays the summary's.
            case GmailHeader::DeliveredTo:
            case GmailHeader::Date:
            case GmailHeader::Sender:
            case GmailHeader::OrvantaId:
            case GmailHeader::TrackingId:
                break;
            }
        }
    }

    const std::optional<QString> mimeType = jsonString(*payload, u"mimeType");
    // The headers must be done by now: setBodyAndHistory() checks the subject for a forward
    // prefix, and attachments are built from the message with its final id and account. Without a
    // mimeType neither the body nor the parts are read.
    if (const std::optional<QJsonObject> body = jsonObject(*payload, u"body"); body && mimeType) {
        if (const std::optional<QString> data = jsonString(*body, u"data")) {
            const std::optional<QString> decoded = convertBase64ToString(*data);
            if (!decoded)
                message.setBodyAndHistory(std::nullopt, false);
            else if (*mimeType == QLatin1String("text/html"))
                message.setBodyAndHistory(decoded, false);
            else // anything else is text, shown as such
                message.setBodyAndHistory(plainTextToHtml(*decoded), false);
        } else if (body->contains(QLatin1String("attachmentId"))) {
            // The message is itself one file without nested parts around it, so the payload stands
            // in for the part.
            message.attachments.append(std::make_shared<Attachment>(*payload, message));
        }
    }
    if (const std::optional<QList<QJsonObject>> parts = jsonObjectArray(*payload, u"parts"); parts && mimeType) {
        message.setBodyAndAttachments(
            *parts, *mimeType == QLatin1String("multipart/mixed"), *mimeType == QLatin1String("multipart/alternative"));
    }
    message.keepShownContentIds();
    Attachment::nameFiles(message.attachments);
    message.processBody();
    return message;
}

} // namespace orvanta
