#pragma once

#include "Base/Store/ManagedObject.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/Query.h"
#include "Drafts/DraftCalendarInvite.h"
#include "Drafts/DraftStatus.h"
#include "Drafts/MessageNewDraftOptions.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/ThreadWaiting.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvanta {

class Account;
class HtmlDocument;
struct Message;

// An e-mail being written: read from the service's "drafts" resource and the
// local store and written back to both, edited by the compose view through a
// shared instance (std::shared_ptr<Draft>), copied freely otherwise.
//
// The quoted history of a reply is kept apart from body: both outside forms
// carry body followed by history, and both readers split them again at the
// first "<div class=\"gmail_extra\">" of a draft that has a thread id.
//
// Service form ("drafts"): "id", "subject" (line breaks and tabs written as
// blanks), "status", "track", "to", "cc", "bcc", "body", "scheduled" and
// "waiting" (null when absent), "trackLinks" (the signed-in user's link
// tracking preference) always; "from" and "account" of the resolved sending
// account; "thread", "threadV2", "smtp", "message", "calendarInvite",
// "template" and "attachments" when present. Read only: "updated" (also the
// resolve date), "created", "error", "cancelBy". Reading takes a key only
// with its kind of value (a list only when every element is of its kind, a
// date only when it parses) and keeps the default otherwise; it never fails.
//
// Stored form (entity "Draft"): the fields under their own names ("scheduled"
// for scheduledDate) but cancelBy, which is never stored. A relative
// follow-up is anchored afresh at every load.
struct Draft {
    // Made on this device and not yet known to the service.
    bool isNew = false;
    QString id;
    // The sending address shown in the composer.
    QString from;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QString subject;
    // The HTML the user writes, without the quoted history.
    QString body;
    DraftStatus status = DraftStatus::Draft;
    // The SMTP id of the message answered.
    std::optional<QString> smtpId;
    // The thread the draft answers in ("threadV2").
    std::optional<QString> threadId;
    // The service id of the message answered ("message").
    std::optional<QString> messageId;
    // The quoted earlier conversation, kept apart from the body.
    std::optional<QString> history;
    std::optional<QString> accountId;
    QList<std::shared_ptr<Attachment>> attachments;
    // The sent message is to be tracked.
    bool track = true;
    // The last error the service reported for the draft.
    std::optional<QString> error;
    // The thread's id in the mail provider's own interface ("thread").
    std::optional<QString> threadApiId;
    // The follow-up reminder asked for the sent message.
    std::optional<ThreadWaiting> waiting;
    std::optional<DraftCalendarInvite> calendarInvite;
    // The message template inserted into the draft.
    std::optional<QString> template_;
    // Local changes the service has not confirmed yet; resolveDate orders
    // the drafts awaiting it, earliest first.
    bool needsResolve = false;
    QDateTime resolveDate;
    // When the draft was made and last changed; all three dates the time of
    // making for a new draft.
    QDateTime createdDate;
    QDateTime updatedDate;
    // When a scheduled draft is to be sent.
    std::optional<QDateTime> scheduledDate;
    // Until when the service can still cancel the send; read from the
    // service, handed to the sent message, never written or stored.
    std::optional<QDateTime> cancelBy;

    // Empty, sent from the address of the signed-in user's first account
    // (empty with nobody signed in or no account).
    Draft();
    // The service's object (see above). Never fails.
    explicit Draft(const QJsonObject &json);
    // A stored row; never fails, and resolves no account.
    explicit Draft(const ManagedObject &object);
    // A new draft of the kind options names, not yet saved: a new object id,
    // isNew, the user's tracking and follow-up defaults, the default body in
    // the user's compose font, then by kind:
    // - newThread and mailTo: sent from fromAccount, else the user's default
    //   sending account; To from recipients (mailTo: from the link, whose
    //   parameters give Cc, Bcc, subject and a plain-text body, each
    //   percent-decoded, a piece that does not decode kept as written).
    // - reply: from the message's account; to its sender, to its To list when
    //   the user sent it, or to recipients and its reply-to. replyAll adds the
    //   other recipients but the user's own addresses. Of the message's
    //   sender, reply-to and recipients, only those that name an address
    //   (receivedMailbox) are answered. Both keep the subject
    //   and the thread, quote the message in history and move to the user's
    //   alias the message was sent to (checkForAlias).
    // - forward: "Fwd: " and the subject, the message quoted in the body, from
    //   the alias it was addressed to, To from recipients.
    // Every kind but forward then gets the sending account's signature and
    // automatic Bcc; a forward gets both before its quote. A reply or forward
    // without a signed-in user who has the message's account becomes a new
    // message (and is logged). Every kind but mailTo records "Draft Created".
    Draft(const MessageNewDraftOptions &options, const std::optional<QStringList> &recipients,
        const std::shared_ptr<Account> &fromAccount);

    // Moves a reply to the signed-in user's first alias whose address is the
    // message's sender or one of its To addresses (whole addresses, case and
    // display names aside), unless the draft is sent from it already: from,
    // accountId and the alias's own entries in To and Cc change. The alias,
    // or null when nothing changed.
    std::shared_ptr<Account> checkForAlias(const Message &message);

    // The service's object. The sending account is resolved for "from" and
    // "account"; on a draft that may change, that fills accountId as
    // account() does, while a const one (the sync engine's) stays as it is.
    QJsonObject json();
    QJsonObject json() const;

    static QString entityName() { return QStringLiteral("Draft"); }
    // The stored row: "id" equal to the draft's id.
    Query singleQuery() const;
    ManagedObject &managedObject(ManagedObjectContext &context) const;

    // The sending account: the signed-in user's account of accountId, else
    // the user's default sending account, whose id then becomes accountId.
    // Null with nobody signed in or no such account.
    std::shared_ptr<Account> account();

    // The body as plain text for a list row: markup stripped and entities
    // decoded, every copy of the sending account's signature text taken out,
    // cut to the first 100 user-perceived characters, then stripped of
    // leading blanks and line breaks. With nobody signed in, the body's text
    // alone. Reads the signed-in user; writes nothing.
    QString snippet() const;
    static constexpr qsizetype snippetLength = 100;
    // The sending account's signature mentions the product's web domain
    // (webDomain()); false without an account or signature.
    bool orvantaSignature() const;
    // Markers in body (never in history), wherever they stand: link preview
    // cards ("ov-lp-id-"), offered meeting times ("ov-calendar-availability"),
    // an inserted template ("ov-mt").
    int linkPreviews() const;
    bool availabilities() const;
    bool isTemplate() const;
    // The sending account's auto-Bcc address is, exactly, one of bcc.
    bool hasAutoBcc() const;

    // The signed-in user's morning time (default preferences with nobody
    // signed in) on the day interval seconds from now, local time: local
    // midnight plus that many seconds, so 09:00 on the wall after a night
    // that lost an hour. Absent when the day cannot be formed.
    static std::optional<QDateTime> dateForRelativeFollowUp(qint64 interval);

    // Puts account's signature, rendered for the editor, where the first
    // signature block (#osignature) stood, dropping every other; at the end
    // of a body without one. An account without signature changes nothing.
    void replaceSignature(const Account &account);
    // The clean-ups of a save and a send, on the parsed body (each sees what
    // the ones before changed): close bars of cards removed; the invitation
    // dropped when its card is gone; inline and this draft's signature
    // images given their saved sources ("cid:" + content id, the image id).
    // Each writes body back from the document only when it changed something.
    void removeLinkPreviewAccessory(HtmlDocument &document);
    void checkForCalendarInvite(HtmlDocument &document);
    void updateInlineImages(HtmlDocument &document);
    // Meeting blocks in the body, at most one of each and never both: the
    // invitation's card in "ov-calendar-invite" (which becomes calendarInvite)
    // or the offered times, given as markup, in "ov-calendar-availability"
    // (which clears calendarInvite when it removes a card). The earlier block
    // and the spacer lines ("ov-spacer") go; the new block stands just before
    // the signature, or ends the body, after one spacer line. A body that
    // does not parse whole keeps what it holds and gets the block at its end.
    void injectCalendarInvite(const DraftCalendarInvite &invite);
    void injectCalendarAvailabilities(const QString &html);
    // The three in order, when the body parses whole; a body that gives no
    // document or whose parse stopped early is left as it is (false).
    bool cleanUpBody();
    // The message that stands for the draft in its thread once sent: an alias
    // draft's belongs to the real account, a first message is its own thread,
    // this draft's signature images show the local files, and the body is
    // sanitised and rebuilt. Without an account signature images stay.
    Message toMessage();

    // The domain of the product's web pages: ORVANTA_WEB_DOMAIN, else the
    // setting "Network/webDomain", else "orvanta.invalid". Read at every call.
    static QString webDomain();

private:
    // The empty first paragraph of a new body, in the user's compose font.
    QString defaultBody() const;
    void startReply(const Message &message, const Account &answering);
    void startReplyAll(const Message &message, const Account &answering);
    void startForward(const Message &message, const Account &answering);
    // What replies of both kinds take of the message they answer.
    void answer(const Message &message, const Account &answering);
    void readMailLink(const QString &link);
    // The sending account's signature block, followed by after; nothing
    // without an account or signature.
    void addSignature(const QString &after);
    void addAutoBcc();
    void splitBodyAndHistory();
    void writeBodyBack(const HtmlDocument &document);
    std::shared_ptr<Account> sendingAccount() const;
};

} // namespace orvanta
