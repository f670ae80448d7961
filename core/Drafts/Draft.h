#pragma once

#include "Base/Store/ManagedObject.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/Query.h"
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

// An e-mail being written. For now the fields a sent draft hands on to the
// message it becomes and those the thread store reads of a sent one; the
// compose view and the draft store fill in the rest.
struct Draft {
    QString id;
    DraftStatus status = DraftStatus::Draft;
    // The sending address shown in the composer.
    QString from;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QString subject;
    // The HTML the user writes, without the quoted history.
    QString body;
    std::optional<QString> threadId;
    // The quoted earlier conversation, kept apart from the body.
    std::optional<QString> history;
    std::optional<QString> accountId;
    QList<std::shared_ptr<Attachment>> attachments;
    // The sent message is to be tracked.
    bool track = true;
    // The thread's id in the mail provider's own interface.
    std::optional<QString> threadApiId;
    // Until when the service can still cancel the send.
    std::optional<QDateTime> cancelBy;
    // The follow-up reminder asked for the sent message.
    std::optional<ThreadWaiting> waiting;
    // Local changes the service has not confirmed yet.
    bool needsResolve = false;
    // When the draft was made (the drafts list's order) and last changed;
    // both the time of making for a new draft.
    QDateTime createdDate;
    QDateTime updatedDate;
    // When a scheduled draft is to be sent.
    std::optional<QDateTime> scheduledDate;

    // Empty, sent from the address of the signed-in user's first account
    // (empty with nobody signed in or no account).
    Draft();
    // The service's object: "id", "status" (a raw value; any other text keeps
    // the status), "threadV2", "account" (then the sending account is
    // resolved, which may put the default account's id in its place),
    // "waiting" (an object), and "created", "updated" and "scheduled" (ISO
    // 8601 dates), each only with its kind of value. Never fails.
    explicit Draft(const QJsonObject &json);
    // A stored row ("id", "threadId", "accountId", "status", "waiting",
    // "needsResolve", "createdDate", "updatedDate", "scheduled"); never fails,
    // and resolves no account.
    explicit Draft(const ManagedObject &object);
    // A new draft. recipients, when given, become the To list; without
    // fromAccount the user's default sending account sends it. A mail link
    // gives To from the addresses before its "?" and Cc, Bcc, subject and
    // body from its parameters, each percent-decoded (a piece that does not
    // decode is kept as written); its body is plain text and becomes HTML
    // that shows exactly that text.
    Draft(const MessageNewDraftOptions &options, const std::optional<QStringList> &recipients,
        const std::shared_ptr<Account> &fromAccount);

    // "id", "status", "waiting" (null when there is none), and "threadV2" and
    // "account" when present.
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
    // decoded, the sending account's signature text taken out (its last
    // occurrence), cut to the first 100 characters (never inside a surrogate
    // pair), then stripped of leading blanks and line breaks. Reads the
    // signed-in user; resolves no account.
    QString snippet() const;
    static constexpr qsizetype snippetLength = 100;
};

} // namespace orvanta
