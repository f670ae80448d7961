#pragma once

#include "Base/Commits/CommitStatus.h"
#include "Base/Network/AccountType.h"
#include "Base/Store/ManagedObject.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/Query.h"
#include "Mail/Records/Attachment.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvanta {

struct Draft;

// One open piece of work of the attachment queue, kept in the entity
// "AttachmentCommit" so that it outlives the process:
//   a file the user attached to a draft (Draft, local URL) or a template
//   (plain), whose bytes the queue is handed with it;
//   an attachment of another message carried into a forward (messageId and
//   attachmentId set), fetched through the provider of accountType;
//   a template's attachment copied into a draft (template set, the id the
//   attachment's).
// The queue moves status: Ready, Processing, then Complete or Error.
struct AttachmentCommit {
    QString id; // 24 lower-case hexadecimal digits, or a template attachment's id
    QString draftId;
    // The file the user attached; in memory only.
    QString localUrl;
    QDateTime createdDate;
    std::optional<QString> accountId;
    std::optional<QString> messageId;
    std::optional<QString> attachmentId;
    AccountType accountType = AccountType::google;
    CommitStatus status = CommitStatus::Ready;
    // An inline image of the body.
    bool inline_ = false;
    std::optional<QString> template_;
    QString filename;

    // A fresh id, created now, Ready.
    AttachmentCommit();
    // A file of the user's for the draft: its id, and its sending account and
    // that account's type (unknown when it has none).
    AttachmentCommit(Draft draft, const QString &localUrl);
    // A copy of an attachment into the draft. One of a template keeps its id,
    // template and inline flag; one of a message its message id. The account
    // is taken only when it is one of the signed-in user's (else none, google).
    AttachmentCommit(const Attachment &attachment, const QString &draftId);
    // A stored row; what is missing or of another kind keeps the default, an
    // unknown status text gives Ready, an unknown account type google.
    explicit AttachmentCommit(const ManagedObject &object);

    static QString entityName() { return QStringLiteral("AttachmentCommit"); }
    // The stored row of the same id.
    Query singleQuery() const;
    ManagedObject &managedObject(ManagedObjectContext &context) const;

    // The attachment a template copy asks the service for: id, name, account,
    // draft, template and inline flag of the commit, dates now.
    Attachment templateAttachment() const;

    friend bool operator==(const AttachmentCommit &, const AttachmentCommit &) = default;
};

} // namespace orvanta
