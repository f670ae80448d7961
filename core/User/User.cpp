/*
 * Keeps the signed-in person's record: personal texts, mailboxes, aliases, lists, devices and
 * preferences, read from the service's JSON and written back to it. The fields sit together in
 * m_fields; accessors get or set one at a time, while work that needs several to agree takes them
 * in one read or snapshot. Constructors use unlocked(), as nobody else can hold the object yet.
 * Other methods search the accounts, settle the default sender and build message predicates, the
 * last of these for the session's current user.
 */
#include "User/User.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/Session.h"
#include "Configuration/CoreManager.h"
#include "SupportingFiles/JsonValues.h"
#include "User/Account.h"
#include "User/Device.h"
#include "User/List.h"
#include "User/Preferences.h"
#include "User/Team.h"

#include <QJsonArray>
#include <QMetaType>
#include <QSettings>
#include <QVariant>

namespace orvanta {

// The JSON keys of a user: "id" (always written), "firstName", "lastName",
// "organization", "position", "password", "email", "phone" and "photoUrl"
// (strings, written when set), "updated" (read only), "accounts" (mailboxes
// then aliases, full form, written when there are mailboxes), "socialMedia"
// and "lists" (written when not empty), "preferences" (written when set) and
// "devices" (always written).

namespace {

// The stored default account's id in the user defaults; defaultFromAccount() hands it to the
// preferences and then removes it.
const QString defaultAccountIdKey = QStringLiteral("defaultAccountId");

Predicate accountIdPredicate(const QString &id)
{
    // The id goes in as an argument for the placeholder and is not pasted into the format text.
    return Predicate::format(QStringLiteral("accountId == %@"), { id });
}

} // namespace

User::User()
{
    // A user starts with the current time as its update date; the JSON constructor keeps it when
    // "updated" is missing or no date.
    m_fields.unlocked().updatedDate = TimeSource::instance().currentDateTime();
}

User::User(const QString &firstName, const QString &lastName, const QString &email)
    : User()
{
    Fields &f = m_fields.unlocked();
    f.firstName = firstName;
    f.lastName = lastName;
    f.email = email;
}

// Two strings are email and password, while three are first name, last name and email. All are
// plain QStrings, so the compiler will not notice a swapped order.
User::User(const QString &email, const QString &password)
    : User()
{
    Fields &f = m_fields.unlocked();
    f.email = email;
    f.password = password;
}

User::User(const QJsonObject &json)
    : User()
{
    Fields &f = m_fields.unlocked();
    f.id = jsonString(json, u"id").value_or(f.id);
    f.firstName = jsonString(json, u"firstName");
    f.lastName = jsonString(json, u"lastName");
    f.organization = jsonString(json, u"organization");
    f.position = jsonString(json, u"position");
    f.password = jsonString(json, u"password");
    f.email = jsonString(json, u"email");
    f.phone = jsonString(json, u"phone");
    f.updatedDate = jsonDate(json, u"updated").value_or(f.updatedDate);
    // An empty URL counts as no photo, so json() later writes no "photoUrl". The other texts keep
    // an empty string as a value.
    if (const std::optional<QString> url = jsonString(json, u"photoUrl"); url && !url->isEmpty())
        f.photoUrl = url;
    if (const std::optional<QList<QJsonObject>> accounts = jsonObjectArray(json, u"accounts")) {
        for (const QJsonObject &object : *accounts) {
            // The type alone decides the list: an alias goes to aliases, every other type to the
            // mailboxes. json() writes both lists into one array, and this line sorts them apart
            // again.
            auto account = std::make_shared<Account>(object);
            (account->type() == AccountType::alias ? f.aliases : f.accounts).append(account);
        }
    }
    if (const std::optional<QList<QJsonObject>> profiles = jsonObjectArray(json, u"socialMedia")) {
        for (const QJsonObject &object : *profiles)
            f.socialMedia.append(SocialMedia(object));
    }
    if (const std::optional<QList<QJsonObject>> lists = jsonObjectArray(json, u"lists")) {
        for (const QJsonObject &object : *lists)
            f.lists.append(std::make_shared<List>(object));
    }
    if (const std::optional<QJsonObject> preferences = jsonObject(json, u"preferences")) {
        f.preferences = std::make_shared<Preferences>(*preferences);
        // The record looked its default account up on whoever was signed in
        // before; this user's own accounts decide.
        if (const std::optional<QString> id = jsonString(*preferences, u"defaultAccount")) {
            std::shared_ptr<Account> found;
            // Mailboxes are searched before aliases and the first match wins. This must come after
            // the accounts are read, as it needs both lists filled.
            for (const std::shared_ptr<Account> &account : f.accounts + f.aliases) {
                if (account->id() == *id) {
                    found = account;
                    break;
                }
            }
            // With no match, the record keeps whatever default its own constructor gave it.
            if (found)
                f.preferences->update([&found](Preferences::Settings &settings) { settings.defaultAccount = found; });
        }
    }
    if (const std::optional<QList<QJsonObject>> devices = jsonObjectArray(json, u"devices")) {
        for (const QJsonObject &object : *devices)
            f.devices.append(std::make_shared<Device>(object));
    }
}

QString User::id() const
{
    return m_fields.get(&Fields::id);
}

void User::setId(const QString &id)
{
    m_fields.set(&Fields::id, id);
}

std::optional<QString> User::firstName() const
{
    return m_fields.get(&Fields::firstName);
}

void User::setFirstName(const std::optional<QString> &name)
{
    m_fields.set(&Fields::firstName, name);
}

std::optional<QString> User::lastName() const
{
    return m_fields.get(&Fields::lastName);
}

void User::setLastName(const std::optional<QString> &name)
{
    m_fields.set(&Fields::lastName, name);
}

std::optional<QString> User::organization() const
{
    return m_fields.get(&Fields::organization);
}

void User::setOrganization(const std::optional<QString> &organization)
{
    m_fields.set(&Fields::organization, organization);
}

std::optional<QString> User::position() const
{
    return m_fields.get(&Fields::position);
}

void User::setPosition(const std::optional<QString> &position)
{
    m_fields.set(&Fields::position, position);
}

std::optional<QString> User::email() const
{
    return m_fields.get(&Fields::email);
}

void User::setEmail(const std::optional<QString> &email)
{
    m_fields.set(&Fields::email, email);
}

std::optional<QString> User::password() const
{
    return m_fields.get(&Fields::password);
}

void User::setPassword(const std::optional<QString> &password)
{
    m_fields.set(&Fields::password, password);
}

std::optional<QString> User::phone() const
{
    return m_fields.get(&Fields::phone);
}

void User::setPhone(const std::optional<QString> &phone)
{
    m_fields.set(&Fields::phone, phone);
}

std::optional<QString> User::photoUrl() const
{
    return m_fields.get(&Fields::photoUrl);
}

void User::setPhotoUrl(const std::optional<QString> &url)
{
    m_fields.set(&Fields::photoUrl, url);
}

QList<SocialMedia> User::socialMedia() const
{
    return m_fields.get(&Fields::socialMedia);
}

void User::setSocialMedia(const QList<SocialMedia> &profiles)
{
    m_fields.set(&Fields::socialMedia, profiles);
}

// Hands out the shared object, not a copy: a change made through the pointer is seen by everyone
// who holds it.
std::shared_ptr<Preferences> User::preferences() const
{
    return m_fields.get(&Fields::preferences);
}

void User::setPreferences(std::shared_ptr<Preferences> preferences)
{
    m_fields.set(&Fields::preferences, preferences);
}

QList<std::shared_ptr<List>> User::lists() const
{
    return m_fields.get(&Fields::lists);
}

void User::setLists(const QList<std::shared_ptr<List>> &lists)
{
    m_fields.set(&Fields::lists, lists);
}

// The list is a copy but its accounts are shared. Adding to the returned list leaves this user as
// it was; changing an account in it does not.
QList<std::shared_ptr<Account>> User::accounts() const
{
    return m_fields.get(&Fields::accounts);
}

// Replaces the mailboxes only. Aliases are a separate list, set by setAliases(), and the types of
// the given accounts are not checked.
void User::setAccounts(const QList<std::shared_ptr<Account>> &accounts)
{
    m_fields.set(&Fields::accounts, accounts);
}

QList<std::shared_ptr<Account>> User::aliases() const
{
    return m_fields.get(&Fields::aliases);
}

void User::setAliases(const QList<std::shared_ptr<Account>> &aliases)
{
    m_fields.set(&Fields::aliases, aliases);
}

QDateTime User::updatedDate() const
{
    return m_fields.get(&Fields::updatedDate);
}

void User::setUpdatedDate(const QDateTime &date)
{
    m_fields.set(&Fields::updatedDate, date);
}

QList<std::shared_ptr<Device>> User::devices() const
{
    return m_fields.get(&Fields::devices);
}

void User::setDevices(const QList<std::shared_ptr<Device>> &devices)
{
    m_fields.set(&Fields::devices, devices);
}

QList<std::shared_ptr<Account>> User::allAccounts() const
{
    // Both lists are joined inside one read, so they belong to the same moment. Calling accounts()
    // and then aliases() could mix two states. Mailboxes come first, an order that accountForId()
    // relies on for its first match.
    return m_fields.read([](const Fields &f) { return f.accounts + f.aliases; });
}

// True once every mailbox has finished its initial sync. Aliases are not asked, and a user without
// mailboxes counts as synced.
bool User::isSynced() const
{
    for (const std::shared_ptr<Account> &account : accounts()) {
        if (!account->initialSynced())
            return false;
    }
    return true;
}

// Finds the sender in three steps: the default account of the shared preferences, then the id
// stored in the user defaults, then the first mailbox. Null only when all three give nothing.
// Although const, the call can change settings, since a stored id that matches is moved to the
// preferences.
std::shared_ptr<Account> User::defaultFromAccount() const
{
    if (std::shared_ptr<Account> preferred = Preferences::sharedPreferences()->settings().defaultAccount)
        return preferred;
    const QList<std::shared_ptr<Account>> mailboxes = accounts();
    const std::unique_ptr<QSettings> defaults = CoreManager::sharedConfiguration()->userDefaults();
    const QVariant stored = defaults->value(defaultAccountIdKey);
    // A missing key gives an invalid variant, which fails this test and leads on to the first
    // mailbox.
    if (stored.typeId() == QMetaType::QString) {
        const QString id = stored.toString();
        for (const std::shared_ptr<Account> &account : mailboxes) {
            if (account->id() == id) {
                // The preferences take the id before the stored key goes, so the choice is never
                // absent from both. If the id is "m2" and the mailboxes are "m1" and "m2", "m2" is
                // returned and the key removed; if no mailbox has the id, the key stays and "m1"
                // is returned.
                Preferences::setDefaultAccount(id);
                defaults->remove(defaultAccountIdKey);
                return account;
            }
        }
    }
    return mailboxes.isEmpty() ? nullptr : mailboxes.first();
}

// Picks the user's record of this computer by device id. Null when the user has no devices or none
// of them carries this computer's id.
std::shared_ptr<Device> User::currentDevice() const
{
    const QList<std::shared_ptr<Device>> all = devices();
    if (all.isEmpty())
        return nullptr;
    const QString thisComputer = Device::currentDevice()->deviceId;
    for (const std::shared_ptr<Device> &device : all) {
        if (device->deviceId == thisComputer)
            return device;
    }
    return nullptr;
}

// The team of the first mailbox that has one, in list order; aliases are not asked.
std::optional<QString> User::team() const
{
    for (const std::shared_ptr<Account> &account : accounts()) {
        if (std::optional<QString> team = account->team())
            return team;
    }
    return std::nullopt;
}

bool User::isAdmin(const Team &team) const
{
    return team.admins.contains(id());
}

// Looks through mailboxes and then aliases, and gives null for an unknown id, so callers must test
// the result.
std::shared_ptr<Account> User::accountForId(const QString &id) const
{
    for (const std::shared_ptr<Account> &account : allAccounts()) {
        if (account->id() == id)
            return account;
    }
    return nullptr;
}

// Matches the messages of an account together with its relatives. For mailbox "m" with aliases "a"
// and "b" it gives m or a or b; for alias "a" it gives a or m, without its sibling "b". With
// nobody signed in, or an id the user does not have, only the given id is matched.
Predicate User::relatedAccountsPredicate(const QString &accountId)
{
    std::vector<Predicate> predicates { accountIdPredicate(accountId) };
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (const std::shared_ptr<Account> account = user ? user->accountForId(accountId) : nullptr) {
        // An account that names a mailbox here is an alias, so the mailbox is added; otherwise it
        // is a mailbox, and the aliases pointing to it are collected.
        if (const std::optional<QString> mailbox = account->aliasAccountId()) {
            predicates.push_back(accountIdPredicate(*mailbox));
        } else {
            const QString id = account->id();
            for (const std::shared_ptr<Account> &alias : user->aliases()) {
                // An alias that names no mailbox compares unequal to any id and is passed over.
                if (alias->aliasAccountId() == id)
                    predicates.push_back(accountIdPredicate(alias->id()));
            }
        }
    }
    return Predicate::orPredicate(predicates);
}

// Matches messages of the signed-in user's mailboxes whose status is ok. None when nobody is
// signed in or there are no mailboxes. With mailboxes "m1" (ok) and "m2" (another status), only
// "m1" is matched.
std::optional<Predicate> User::validAccountsPredicate()
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (!user)
        return std::nullopt;
    const QList<std::shared_ptr<Account>> accounts = user->accounts();
    if (accounts.isEmpty())
        return std::nullopt;
    std::vector<Predicate> predicates;
    for (const std::shared_ptr<Account> &account : accounts) {
        // The type is tested although aliases have their own list, because setAccounts() accepts
        // whatever accounts it is given.
        if (account->status() == AccountStatus::ok && account->type() != AccountType::alias)
            predicates.push_back(accountIdPredicate(account->id()));
    }
    return Predicate::orPredicate(predicates);
}

QJsonObject User::json() const
{
    // Everything below is written from one copy of the fields, so a setter called meanwhile cannot
    // mix old and new values. The copy holds pointers, so accounts, lists, devices and preferences
    // are still the shared objects.
    const Fields f = m_fields.snapshot();
    QJsonArray devices;
    for (const std::shared_ptr<Device> &device : f.devices)
        devices.append(device->json());
    QJsonObject result { { QStringLiteral("id"), f.id }, { QStringLiteral("devices"), devices } };
    // Only an absent value is left out; a text that is present but empty is written as "".
    const auto insertText = [&result](const char16_t *key, const std::optional<QString> &value) {
        if (value)
            result.insert(QString::fromUtf16(key), *value);
    };
    insertText(u"firstName", f.firstName);
    insertText(u"lastName", f.lastName);
    insertText(u"organization", f.organization);
    insertText(u"position", f.position);
    insertText(u"email", f.email);
    insertText(u"phone", f.phone);
    insertText(u"password", f.password);
    insertText(u"photoUrl", f.photoUrl);
    // Only mailboxes open this block: with two mailboxes and one alias the array has three
    // entries, the alias last.
    if (!f.accounts.isEmpty()) {
        QJsonArray accounts;
        for (const std::shared_ptr<Account> &account : f.accounts + f.aliases)
            accounts.append(account->fullJson());
        result.insert(QStringLiteral("accounts"), accounts);
    }
    if (!f.lists.isEmpty()) {
        QJsonArray lists;
        for (const std::shared_ptr<List> &list : f.lists)
            lists.append(list->json());
        result.insert(QStringLiteral("lists"), lists);
    }
    if (!f.socialMedia.isEmpty()) {
        QJsonArray profiles;
        for (const SocialMedia &profile : f.socialMedia)
            profiles.append(profile.json());
        result.insert(QStringLiteral("socialMedia"), profiles);
    }
    if (f.preferences)
        result.insert(QStringLiteral("preferences"), f.preferences->json());
    return result;
}

// Compares by value, from one snapshot of each user. The update date takes no part, so two users
// read from one JSON at different moments can be equal.
bool operator==(const User &a, const User &b)
{
    if (&a == &b)
        return true;
    const User::Fields x = a.m_fields.snapshot();
    const User::Fields y = b.m_fields.snapshot();
    if (x.id != y.id || x.firstName != y.firstName || x.lastName != y.lastName || x.organization != y.organization
        || x.position != y.position || x.email != y.email || x.password != y.password || x.phone != y.phone
        || x.photoUrl != y.photoUrl)
        return false;
    // Equal sizes are settled first, because the loops below use one index for both lists.
    if (x.accounts.size() != y.accounts.size() || x.lists.size() != y.lists.size())
        return false;
    for (qsizetype i = 0; i < x.accounts.size(); ++i) {
        // The accounts themselves are compared, not their pointers, and position counts: the same
        // two different accounts in reverse order make the users unequal. The lists must hold no
        // null pointers.
        if (!(*x.accounts[i] == *y.accounts[i]))
            return false;
    }
    for (qsizetype i = 0; i < x.lists.size(); ++i) {
        if (!(*x.lists[i] == *y.lists[i]))
            return false;
    }
    return true;
}

QDebug operator<<(QDebug debug, const User &user)
{
    // Restores the stream's own spacing on return, so nospace() does not reach what the caller
    // prints next.
    const QDebugStateSaver saver(debug);
    debug.nospace() << "User(" << user.id() << ", " << user.email().value_or(QString()) << ", "
                    << user.accounts().size() << " accounts, " << user.aliases().size() << " aliases)";
    return debug;
}

} // namespace orvanta
