#pragma once

#include "Mail/Attachment.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvanta {

class Account;

// An e-mail being written. For now the fields a sent draft hands on to the
// message it becomes; the compose view and the draft store fill in the rest.
struct Draft {
    QString id;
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
    // When the draft was made: the drafts list's order.
    QDateTime createdDate;

    // Empty, sent from the address of the signed-in user's first account
    // (empty with nobody signed in or no account).
    Draft();

    // The sending account: the signed-in user's account of accountId, else
    // the user's default sending account, whose id then becomes accountId.
    // Null with nobody signed in or no such account.
    std::shared_ptr<Account> account();
};

} // namespace orvanta
