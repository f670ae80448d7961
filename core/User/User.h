#pragma once

#include "Base/Store/Predicate.h"
#include "SupportingFiles/Guarded.h"
#include "User/SocialMedia.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class Account;
class Device;
class List;
class Preferences;
struct Team;

// The person signed in to the service: profile, settings, mail lists, the
// connected mailboxes with their aliases kept apart, and the registration
// records of the user's devices. Shared by reference (std::shared_ptr); every
// member may be used from any thread.
//
// Its JSON may carry the service password and the IMAP passwords of the
// accounts: it goes to the service or the keychain only, never to the local
// store or a log; its debug output leaves secrets out.
class User {
public:
    // The fewest characters a new service password may have.
    static constexpr int minPasswordLength = 7;

    User(const QString &firstName, const QString &lastName, const QString &email);
    User(const QString &email, const QString &password);
    // From the service's JSON (or the local copy); never fails. A key counts
    // only with its kind; anything else keeps the initial value.
    explicit User(const QJsonObject &json);
    User(const User &) = delete;
    User &operator=(const User &) = delete;

    QString id() const;
    void setId(const QString &id);
    std::optional<QString> firstName() const;
    void setFirstName(const std::optional<QString> &name);
    std::optional<QString> lastName() const;
    void setLastName(const std::optional<QString> &name);
    std::optional<QString> organization() const;
    void setOrganization(const std::optional<QString> &organization);
    std::optional<QString> position() const;
    void setPosition(const std::optional<QString> &position);
    std::optional<QString> email() const;
    void setEmail(const std::optional<QString> &email);
    // The service password, set only to sign up or change it.
    std::optional<QString> password() const;
    void setPassword(const std::optional<QString> &password);
    std::optional<QString> phone() const;
    void setPhone(const std::optional<QString> &phone);
    std::optional<QString> photoUrl() const;
    void setPhotoUrl(const std::optional<QString> &url);
    QList<SocialMedia> socialMedia() const;
    void setSocialMedia(const QList<SocialMedia> &profiles);
    std::shared_ptr<Preferences> preferences() const;
    void setPreferences(std::shared_ptr<Preferences> preferences);
    QList<std::shared_ptr<List>> lists() const;
    void setLists(const QList<std::shared_ptr<List>> &lists);
    // The mailboxes: every account that is not an alias.
    QList<std::shared_ptr<Account>> accounts() const;
    void setAccounts(const QList<std::shared_ptr<Account>> &accounts);
    // The alias accounts.
    QList<std::shared_ptr<Account>> aliases() const;
    void setAliases(const QList<std::shared_ptr<Account>> &aliases);
    QDateTime updatedDate() const;
    void setUpdatedDate(const QDateTime &date);
    QList<std::shared_ptr<Device>> devices() const;
    void setDevices(const QList<std::shared_ptr<Device>> &devices);

    // accounts() followed by aliases().
    QList<std::shared_ptr<Account>> allAccounts() const;
    // Whether every mailbox has had its first mail synchronisation (aliases
    // aside); true with no mailboxes.
    bool isSynced() const;
    // The account new messages are sent from unless the user picks another:
    // the preference, else the one the application's user defaults name under
    // "defaultAccountId" (which then becomes the preference, and the user
    // default is removed), else the first mailbox.
    std::shared_ptr<Account> defaultFromAccount() const;
    // This computer's record among the user's devices.
    std::shared_ptr<Device> currentDevice() const;
    // The team of the first mailbox that has one.
    std::optional<QString> team() const;

    bool isAdmin(const Team &team) const;
    // The first of allAccounts() with exactly this id.
    std::shared_ptr<Account> accountForId(const QString &id) const;

    // Stored records of the account and of the addresses tied to it: its
    // aliases for a mailbox, its mailbox for an alias (as far as the signed-in
    // user knows them).
    static Predicate relatedAccountsPredicate(const QString &accountId);
    // Stored records of the signed-in user's working mailboxes; none while
    // nobody is signed in or the user has no mailboxes.
    static std::optional<Predicate> validAccountsPredicate();

    // The user as the service and the local copy take it; "updated" is not
    // written.
    QJsonObject json() const;

    // Same id, profile texts and password, the same accounts in the same
    // order, and the same lists; nothing else takes part.
    friend bool operator==(const User &a, const User &b);

private:
    // Every property at its initial value; updated now.
    User();

    struct Fields {
        QString id;
        std::optional<QString> firstName;
        std::optional<QString> lastName;
        std::optional<QString> organization;
        std::optional<QString> position;
        std::optional<QString> email;
        std::optional<QString> password;
        std::optional<QString> phone;
        std::optional<QString> photoUrl;
        QList<SocialMedia> socialMedia;
        std::shared_ptr<Preferences> preferences;
        QList<std::shared_ptr<List>> lists;
        QList<std::shared_ptr<Account>> accounts;
        QList<std::shared_ptr<Account>> aliases;
        QDateTime updatedDate;
        QList<std::shared_ptr<Device>> devices;
    };

    Guarded<Fields> m_fields;
};

// Id, e-mail and the number of accounts; never a password.
QDebug operator<<(QDebug debug, const User &user);

} // namespace orvanta
