#pragma once

#include "Base/Network/AccountType.h"
#include "IMAP/IMAP.h"
#include "IMAP/MailProviderType.h"
#include "IMAP/SMTP.h"
#include "SupportingFiles/Guarded.h"
#include "User/AccountStatus.h"
#include "User/AutoReply.h"
#include "User/RenderType.h"
#include "User/SignatureImage.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvanta {

// One mailbox the user has connected to the service, or an alias: a further
// sending address of one of them. Shared by reference (std::shared_ptr)
// between the user record, the stores and the screens, so a change made
// through a setter is seen by every holder; every member may be used from
// any thread.
//
// It may carry passwords (imap, smtp, password) and a provider token: its
// JSON goes to the service or the keychain only, and its debug output leaves
// them out.
class Account {
public:
    // From the service's JSON; never fails. A key counts only with the kind
    // the service uses (see the table in Account.cpp); anything else leaves
    // the initial value. "smtp" and "password" are never read.
    explicit Account(const QJsonObject &json);
    // A new alias of aliasTo: type alias, the given address, aliasAccountId
    // aliasTo's id, the name (empty when none) and the signature.
    Account(const QString &email, const std::optional<QString> &name, const Account &aliasTo,
        const std::optional<QString> &signature);
    Account(const Account &) = delete;
    Account &operator=(const Account &) = delete;

    QString id() const;
    void setId(const QString &id);
    QString name() const;
    void setName(const QString &name);
    // The signature in the form the service keeps (pictures' "src" holding
    // their image ids).
    std::optional<QString> signature() const;
    void setSignature(const std::optional<QString> &signature);
    // The device form, pictures' "src" the paths of their files; setting it
    // keeps the service form. Text unreadable whole is kept, and read, as is.
    std::optional<QString> signatureHtml() const;
    void setSignatureHtml(const std::optional<QString> &html);
    std::optional<QDateTime> mailSynced() const;
    void setMailSynced(const std::optional<QDateTime> &date);
    QString email() const;
    void setEmail(const QString &email);
    QDateTime createdDate() const;
    void setCreatedDate(const QDateTime &date);
    QDateTime updatedDate() const;
    void setUpdatedDate(const QDateTime &date);
    std::optional<QDateTime> contactsSyncedDate() const;
    void setContactsSyncedDate(const std::optional<QDateTime> &date);
    // A provider access token; no JSON form carries it.
    std::optional<QString> token() const;
    void setToken(const std::optional<QString> &token);
    std::optional<QDateTime> tokenExpiryDate() const;
    void setTokenExpiryDate(const std::optional<QDateTime> &date);
    AccountType type() const;
    void setType(AccountType type);
    AccountStatus status() const;
    void setStatus(AccountStatus status);
    // For an alias, the id of the account it belongs to.
    std::optional<QString> aliasAccountId() const;
    void setAliasAccountId(const std::optional<QString> &id);
    std::optional<QString> description() const;
    void setDescription(const std::optional<QString> &description);
    std::optional<IMAP> imap() const;
    void setImap(const std::optional<IMAP> &imap);
    // Written to the service, never read back.
    std::optional<SMTP> smtp() const;
    void setSmtp(const std::optional<SMTP> &smtp);
    std::optional<QString> preset() const;
    void setPreset(const std::optional<QString> &preset);
    // Written to the service, never read back.
    std::optional<QString> password() const;
    void setPassword(const std::optional<QString> &password);
    std::optional<QString> photoUrl() const;
    void setPhotoUrl(const std::optional<QString> &url);
    // Copied (BCC) on every message sent from the account; none when off.
    std::optional<QString> autoBcc() const;
    void setAutoBcc(const std::optional<QString> &address);
    std::optional<QString> team() const;
    void setTeam(const std::optional<QString> &team);
    QList<SignatureImage> signatureImages() const;
    void setSignatureImages(const QList<SignatureImage> &images);
    std::optional<AutoReply> autoReply() const;
    void setAutoReply(const std::optional<AutoReply> &autoReply);

    // The bare addresses, lower-cased, of the signed-in user's aliases of
    // this account; empty while nobody is signed in.
    QStringList aliases() const;
    // This account's place among the signed-in user's mailboxes, "%08d"
    // ("00000000" when it is not among them or nobody is signed in).
    QString indexString() const;
    // Whether the service has finished the first synchronisation of its mail.
    bool initialSynced() const;

    // The stored signature for the draft draftId: the pictures' "src" in the
    // given form, every marked picture stamped with this account's id and the
    // draft id.
    std::optional<QString> signature(const QString &draftId, RenderType renderType = RenderType::api) const;

    // The provider kind; an alias has its mailbox's (looked up among the
    // signed-in user's accounts), unknown accounts none.
    std::optional<MailProviderType> mailProviderType() const;

    // The account as the service accepts it when one is created or changed.
    QJsonObject json() const;
    // json() with the fields the service maintains: the form the user record
    // writes.
    QJsonObject fullJson() const;

    // Same id, name, e-mail, and created, updated and contacts-synced dates
    // to the millisecond; nothing else takes part.
    friend bool operator==(const Account &a, const Account &b);

private:
    // Every property at its initial value; created and updated now.
    Account();

    struct Fields {
        QString id;
        QString name;
        std::optional<QString> signature;
        std::optional<QDateTime> mailSynced;
        QString email;
        QDateTime createdDate;
        QDateTime updatedDate;
        std::optional<QDateTime> contactsSyncedDate;
        std::optional<QString> token;
        std::optional<QDateTime> tokenExpiryDate;
        AccountType type = AccountType::google;
        AccountStatus status = AccountStatus::ok;
        std::optional<QString> aliasAccountId;
        std::optional<QString> description;
        std::optional<IMAP> imap;
        std::optional<SMTP> smtp;
        std::optional<QString> preset;
        std::optional<QString> password;
        std::optional<QString> photoUrl;
        std::optional<QString> autoBcc;
        std::optional<QString> team;
        QList<SignatureImage> signatureImages;
        std::optional<AutoReply> autoReply;
    };
    std::optional<QString> renderedSignature(RenderType renderType) const;

    Guarded<Fields> m_fields;
};

// Id, type, address and status; never a password or token.
QDebug operator<<(QDebug debug, const Account &account);

} // namespace orvanta
