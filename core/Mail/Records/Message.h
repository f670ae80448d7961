#pragma once

#include "Base/Commits/Commit.h"
#include "Base/Store/ManagedObject.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/Query.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/BlockedPixel.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/HtmlSanitizer.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvanta {

class Account;
struct IMAPMessage;
struct Draft;
struct ThreadMessage;

// The full content of one e-mail of a thread as the client shows it. A plain
// value: a message is built on one queue and then only read; where views
// share one, the application wraps it in std::shared_ptr. Its attachments
// are shared records, so copies of a message share them.
//
// Stored as a row of the entity "Message", keyed by account and id. Content
// comes from the mailboxes, never from the service's JSON.
struct Message {
    // The provider's message id (that of the thread summary it completes),
    // or for a sent draft sentDraftMessageId() of the draft's id.
    QString id;
    // The mailbox's own id of the thread.
    std::optional<QString> threadApiId;
    // The Message-ID header.
    std::optional<QString> smtpId;
    QDateTime date;
    // A display name followed by the address in angle brackets, or a bare
    // address; likewise each recipient. Every constructor keeps them as
    // receivedAddressText does; one that names no address (a From that
    // cannot be read) is its raw text, isRawReceivedAddress.
    QString from;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    std::optional<QString> replyTo;
    QString subject = QStringLiteral("(No Subject)");
    QString threadId;
    // The message's own HTML, without the quoted earlier conversation.
    std::optional<QString> body;
    std::optional<QString> listId;
    // The quoted earlier conversation split off the body.
    std::optional<QString> history;
    // A short plain-text excerpt.
    std::optional<QString> preview;
    QString accountId;
    // Laid out by the reading pane; never stored.
    std::optional<double> bodyContentHeight;
    std::optional<double> fullContentHeight;
    std::optional<QString> unsubscribeUrl;
    QList<std::shared_ptr<Attachment>> attachments;
    // The user sent it.
    bool sent = false;
    // Not stored, and no constructor fills it.
    QString lastQuery;
    // Open and click tracking is on.
    bool isTracked = false;
    // Until when a just-sent message can still be recalled.
    std::optional<QDateTime> cancelBy;
    // From the thread's metadata; not stored.
    bool read = false;
    qint64 tracks = 0;
    // The tracking image taken out of the body.
    std::optional<BlockedPixel> blockedPixel;
    // From the thread's metadata; not stored.
    bool starred = false;

    // Every field at its default, the date now.
    Message();
    // The same whatever the object holds: the service never sends content.
    explicit Message(const QJsonObject &json);
    // A stored row; a missing or mistyped attribute keeps its default.
    explicit Message(const ManagedObject &object);
    // The message a sent draft becomes: sent and read, its id and smtpId
    // sentDraftMessageId() of the draft's id, the subject on one line, the
    // preview the first 100 visible characters of the body's text. May give
    // the draft its default account (Draft::account()). Defined with the
    // draft record, which sits above the messages.
    explicit Message(Draft &draft);

    static QString entityName() { return QStringLiteral("Message"); }
    // Account id and id.
    Query singleQuery() const;
    // Inserts a row filled from every stored field, plus "toString" and
    // "ccString" (the recipients joined by ","), which are never read back.
    ManagedObject &managedObject(ManagedObjectContext &context) const;

    // Offline thread commits change threads, never a stored message: the
    // message comes back unchanged.
    Message patch(const Message &message, const Commit &commit) const;

    // Quoting, in the markup mail programs use for quoted mail: the dates in
    // the user's locale and time zone ("EEE, MMM dd, y" as a template, the
    // short time). Every text taken from the message's headers is escaped;
    // body and history go in as the HTML they are.
    //
    // The quoted message under a reply: attribution line, then body and
    // history in a blockquote.
    QString gmailQuoteForReply() const;
    // The forwarded-message block: From, Date, Subject and the first
    // recipient (none of it when there is no recipient), then body and
    // history.
    QString gmailQuoteForForward() const;
    // The header block of the message in a printed thread: subject, From,
    // Date, the first recipient. Its last div is left open for the body the
    // printing code appends. Empty when there is no recipient.
    QString formatMessageInfo() const;

    // A Gmail message resource completed by the service's summary of the same
    // message: identity, date and flags from the summary, headers, body and
    // attachments from the resource, then processBody(). A From header that
    // is exactly the address of one of the user's aliases of the message's
    // account moves the message to that alias; every To, Cc and Bcc header
    // counts, in the order given. Never fails: what is missing
    // or of another kind keeps the summary's value or the default.
    static Message fromGmailResponse(const QJsonObject &resource, const ThreadMessage &meta);
    // An Outlook message resource completed by the service's summary, the
    // same way: the subject and preview on one line, address records as
    // header texts kept as receivedAddressText keeps them (a sender without
    // address takes the Reply-To address; a record whose address does not
    // read as one is raw text), text content shown as text, attachments with the bytes they carry.
    static Message fromOffice365Response(const QJsonObject &resource, const ThreadMessage &meta);
    // A message the application fetched over IMAP and rendered, completed by
    // the service's summary: identity, date, flags and tracking from the
    // summary (its reply-to when the message has none), addresses, subject,
    // Message-ID, preview and body from the message, then processBody().
    // Attachments with a file name, a description or a content id are kept
    // (see processBody() for the content id), each located by
    // folder and uid; the message itself keeps neither, nor a threadApiId.
    static Message fromIMAPMessage(
        const IMAPMessage &imapMessage, const ThreadMessage &meta, const QString &folder, qint64 uid);
    // What every provider constructor starts from: the summary's identity,
    // date, addresses, preview and flags.
    static Message fromSummary(const ThreadMessage &meta);

    // Body processing, for the provider constructors. Received mail is
    // hostile: what they hand to processBody() reaches the reading pane, and
    // through quoting and templates the composer.
    //
    // The marker that wraps quoted earlier conversation and at which a body
    // is cut into body and history.
    static QString historyMarker() { return QStringLiteral("<div class=\"gmail_extra\">"); }
    // Where an attached message (its header block and body) or a report's
    // text begins in a rendered body, as the IMAP kit renders it and the
    // Gmail walk writes it. What holds one is never split into history.
    static QString attachedMarker() { return QStringLiteral("<div class=\"imapkit-attached\">"); }
    // Sets body (appended to it when mixed) from the text up to the first
    // marker, and history from the marker on, after wrapping a reply line
    // ("On ... wrote:") and, unless the subject starts with "Fwd:" or "FW:",
    // a forwarded header ("From: ... Subject:") in the marker. A text holding
    // an attached message (attachedMarker()) is all body. An absent text
    // changes nothing.
    void setBodyAndHistory(const std::optional<QString> &text, bool mixed);
    // Walks the parts of a Gmail payload: HTML parts, and plain-text ones as
    // escaped HTML unless an alternative holds another version, become body
    // text; parts with an attachment id become attachments. An attached
    // message not marked as an attachment is shown in the body, nested at
    // most eight deep: its header block and its own text, unsplit, in an
    // attachedMarker() block; its files join this message's.
    void setBodyAndAttachments(const QList<QJsonObject> &parts, bool mixed, bool alternative, int depth = 0);
    // A part the body does not show is a file: an attachment whose content
    // id no "cid:" address of the body or the history names loses it (a
    // nameless one is named by it). For
    // the provider constructors, before Attachment::nameFiles().
    void keepShownContentIds();
    // The chain over body once set: unsubscribe link, sanitize(), tracking
    // pixels, reconstructBody(); history filtered by HtmlSanitizer too. A
    // body the parser cannot take whole (nesting too deep, more than 16 MB)
    // is shown as its text instead.
    void processBody();
    // Sets unsubscribeUrl from the first link that mentions unsubscribing (or
    // the last that mentions preferences, "turn off"...), http, https and
    // mailto addresses only.
    void extractUnsubscribeLinks(const HtmlDocument &document);
    // Removes active and embedded content and the service's own tracking
    // images of a sent message, makes nothing editable, then HtmlSanitizer
    // with CSS images of the message's own parts alone (HtmlSanitizer::
    // isOwnPart). processBody applies it to the history as well.
    void sanitize(HtmlDocument &document, HtmlSanitizer::Options options = {});
    // With the user's preference on, removes one-pixel and hidden images (and
    // the CSS images of one-pixel and hidden elements) and keeps the last
    // one's address in blockedPixel. processBody applies it to the history too.
    void blockTrackingPixels(HtmlDocument &document);
    // Writes body as a whole document with the fixed head of the reading pane.
    void reconstructBody(HtmlDocument &document);

    // The signed-in user's account or alias of accountId; null when nobody is
    // signed in or none matches.
    std::shared_ptr<Account> account() const;
};

} // namespace orvanta
