/*
 * Builds contacts from service JSON, the address text of a message, address book fields or a
 * stored object, and writes them to the store and to a short JSON form. The constructors start
 * from the default one and replace what their source provides. The photo address and the id are
 * derived from names, email and team, so they are computed after those are set; the id also
 * depends on the signed-in user and the current team. Attribute names tie the registration,
 * managedObject() and the constructor from a stored object together, so a new stored field has to
 * be added to all three.
 */
#include "Contacts/Contact.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/API.h"
#include "Base/Network/ServiceBases.h"
#include "Base/Network/Session.h"
#include "Base/Store/AttributeCodec.h"
#include "Base/Store/EntityRegistry.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/StringEncodingHelpers.h"
#include "Team/TeamStore.h"
#include "User/User.h"

#include <QCborArray>
#include <QCborMap>
#include <QTextBoundaryFinder>

namespace orvanta {

namespace {

// The Transformable attributes hold CBOR arrays made by the helpers below. groupsAsString and
// sortName are derived at writing and not read back. The pair at the end, email and type, is the
// one singleQuery() looks up.
const EntityRegistration contactEntity(EntityDescription(QStringLiteral("Contact"),
    {
        { QStringLiteral("id"), AttributeType::String },
        { QStringLiteral("updatedDate"), AttributeType::Date },
        { QStringLiteral("email"), AttributeType::String },
        { QStringLiteral("team"), AttributeType::String },
        { QStringLiteral("type"), AttributeType::String },
        { QStringLiteral("patchLevel"), AttributeType::Integer64 },
        { QStringLiteral("familyName"), AttributeType::String },
        { QStringLiteral("firstMet"), AttributeType::String },
        { QStringLiteral("fullName"), AttributeType::String },
        { QStringLiteral("givenName"), AttributeType::String },
        { QStringLiteral("bio"), AttributeType::String },
        { QStringLiteral("nickname"), AttributeType::String },
        { QStringLiteral("note"), AttributeType::String },
        { QStringLiteral("createdDate"), AttributeType::Date },
        { QStringLiteral("populatedDate"), AttributeType::Date },
        { QStringLiteral("organization"), AttributeType::String },
        { QStringLiteral("organizationTitle"), AttributeType::String },
        { QStringLiteral("photoUrl"), AttributeType::String },
        { QStringLiteral("websiteUrl"), AttributeType::String },
        { QStringLiteral("location"), AttributeType::String },
        { QStringLiteral("birthdate"), AttributeType::Date },
        { QStringLiteral("phoneNumbers"), AttributeType::Transformable },
        { QStringLiteral("addresses"), AttributeType::Transformable },
        { QStringLiteral("socialMedia"), AttributeType::Transformable },
        { QStringLiteral("sent"), AttributeType::Boolean },
        { QStringLiteral("lastSent"), AttributeType::Date },
        { QStringLiteral("groups"), AttributeType::Transformable },
        { QStringLiteral("groupsAsString"), AttributeType::String },
        { QStringLiteral("sortName"), AttributeType::String },
    },
    { { { QStringLiteral("email"), QStringLiteral("type") } } }));

// A name counts when something is left after white space and line breaks.
std::optional<QString> nonBlank(const QJsonObject &json, QStringView key)
{
    // Trimming serves the test only: " Ann " comes back with its blanks, while "  " counts as
    // absent.
    std::optional<QString> text = jsonString(json, key);
    if (text && text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

// Trims blanks (space separators) and tabs; line breaks stay.
QString trimSpacesAndTabs(const QString &text)
{
    // The tab is tested by itself because Unicode classes it as a control character, not a space
    // separator. A no-break space is one and is trimmed.
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    // The bound end > start makes a text of blanks only end as an empty one. For "  Ann " start is
    // 2 and end 5, so three characters are kept.
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The first user-perceived character.
QString firstGrapheme(const QString &text)
{
    // Cutting by QChar could split a surrogate pair or part a letter from its combining accent. An
    // empty text has no next boundary (-1) and gives an empty result.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = graphemes.toNextBoundary();
    return end > 0 ? text.left(end) : text.left(1);
}

QVariant cborStrings(const QStringList &strings)
{
    QCborArray array;
    for (const QString &text : strings)
        array.append(text);
    return AttributeCodec::cbor(QCborValue(std::move(array)));
}

// Each value goes through its own json(), and storedObjects() reads it back through the type's
// JSON constructor, so the two must agree on their keys.
template<class T> QVariant cborObjects(const QList<T> &values)
{
    QCborArray array;
    for (const T &value : values)
        array.append(QCborMap::fromJsonObject(value.json()));
    return AttributeCodec::cbor(QCborValue(std::move(array)));
}

// A stored array of texts, taken whole or not at all.
std::optional<QStringList> storedStrings(const ManagedObject &object, QAnyStringView key)
{
    const QCborValue stored = object.cborValue(key);
    // A missing value and one of another type both end here, and the caller then keeps its default
    // list. A stored empty array is different: it gives an empty list.
    if (!stored.isArray())
        return std::nullopt;
    const QCborArray array = stored.toArray();
    QStringList strings;
    strings.reserve(array.size());
    for (const QCborValue &value : array) {
        if (!value.isString())
            return std::nullopt;
        strings.append(value.toString());
    }
    return strings;
}

// A stored array of dictionaries, each read by T(json), taken whole or not at all.
template<class T> std::optional<QList<T>> storedObjects(const ManagedObject &object, QAnyStringView key)
{
    const QCborValue stored = object.cborValue(key);
    if (!stored.isArray())
        return std::nullopt;
    const QCborArray array = stored.toArray();
    QList<T> values;
    values.reserve(array.size());
    for (const QCborValue &value : array) {
        if (!value.isMap())
            return std::nullopt;
        values.append(T(value.toMap().toJsonObject()));
    }
    return values;
}

template<class T> std::optional<QList<T>> jsonObjects(const QJsonObject &json, QStringView key)
{
    const std::optional<QList<QJsonObject>> objects = jsonObjectArray(json, key);
    if (!objects)
        return std::nullopt;
    QList<T> values;
    values.reserve(objects->size());
    for (const QJsonObject &object : *objects)
        values.append(T(object));
    return values;
}

bool sameInstant(const QDateTime &a, const QDateTime &b)
{
    // As their millisecond texts compare: two invalid dates print alike.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    // Instants are compared, not time zones: 12:00 UTC equals 13:00 at UTC+1.
    return a.toMSecsSinceEpoch() == b.toMSecsSinceEpoch();
}

// An absent date equals only another absent one; absent and present but invalid differ.
bool sameInstant(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return sameInstant(*a, *b);
}

} // namespace

// One clock reading serves both dates, so a new contact has them equal. Members are initialised in
// declaration order, so createdDate has to be declared before updatedDate.
Contact::Contact()
    : createdDate(TimeSource::instance().currentDateTime())
    , updatedDate(createdDate)
{
}

// The type and the patch level are not read from the JSON and keep their defaults.
Contact::Contact(const QJsonObject &json)
    : Contact()
{
    id = jsonString(json, u"id").value_or(QString());
    team = jsonString(json, u"team");
    // Names and addresses the service has from received mail.
    givenName = receivedNameText(nonBlank(json, u"givenName").value_or(QString()));
    familyName = receivedNameText(nonBlank(json, u"familyName"));
    // A name of blanks only becomes absent here, which lets color-independent fallbacks such as
    // sortName() and the initials use the email instead.
    fullName = receivedNameText(nonBlank(json, u"fullName"));
    // Not tested for blanks: unlike the names above, a blank nickname stays present.
    nickname = receivedNameText(jsonString(json, u"nickname"));
    bio = jsonString(json, u"bio");
    organization = jsonString(json, u"organization");
    organizationTitle = jsonString(json, u"organizationTitle");
    createdDate = jsonDate(json, u"created").value_or(createdDate);
    // The fallback is the clock reading of the default constructor, not the "created" value read
    // just before.
    updatedDate = jsonDate(json, u"updated").value_or(updatedDate);
    populatedDate = jsonDate(json, u"populated");
    birthdate = jsonDate(json, u"birthdate");
    firstMet = jsonString(json, u"firstMet");
    note = jsonString(json, u"note");
    if (std::optional<QList<SocialMedia>> profiles = jsonObjects<SocialMedia>(json, u"socialMedia"))
        socialMedia = std::move(*profiles);
    email = receivedAddressText(jsonString(json, u"email").value_or(QString()));
    if (std::optional<QStringList> numbers = jsonStringArray(json, u"phoneNumbers"))
        phoneNumbers = std::move(*numbers);
    // Built here, from this record's names and address.
    const std::optional<QString> photo = jsonString(json, u"photoUrl");
    // An empty photo address counts as none. avatarUrl() returns photoUrl when it is set, so it
    // must still be unset here, and the names and the email must already be in place.
    photoUrl = photo && !photo->isEmpty() ? *photo : avatarUrl();
    websiteUrl = jsonString(json, u"website");
    location = jsonString(json, u"location");
    if (std::optional<QList<Address>> postal = jsonObjects<Address>(json, u"addresses"))
        addresses = std::move(*postal);
    sent = jsonBool(json, u"sent").value_or(false);
    if (const std::optional<QDateTime> date = jsonDate(json, u"lastSent"))
        lastSent = *date;
    if (std::optional<QStringList> ids = jsonStringArray(json, u"groups"))
        groups = std::move(*ids);
}

Contact Contact::withEmail(const QString &received)
{
    // Read as a message keeps it: a text that is not one whole address is
    // all name, and so is its address.
    const QString text = receivedAddressText(received);
    // The email, the photo address and the id are filled in last, from what the name yields.
    Contact contact;
    // A text that starts with its bracketed address has no name.
    const QString name = text.startsWith(QLatin1Char('<')) ? QString() : extractNameFromEmailString(text);
    // Present even when empty. avatarUrl() then gives the form without initials, and sortName()
    // gives the email alone.
    contact.fullName = trimSpacesAndTabs(name);
    const QStringList pieces = contact.fullName->split(QLatin1Char(' '));
    // "Ada King Lovelace" gives Ada and Lovelace, and the middle word stays in the full name only.
    // A single word sets neither part. The ends are trimmed, so the first and last pieces are not
    // empty unless the whole name is.
    if (pieces.size() > 1) {
        contact.givenName = pieces.first();
        contact.familyName = pieces.last();
    }
    // Runs after the split at blanks and overwrites its result. For "Lovelace, Ada King" that
    // split gave "Lovelace," and "King"; now the given name is Ada, the family name Lovelace and
    // the full name "Ada King Lovelace". With two commas there are three parts and the first
    // result stands.
    const QStringList parts = contact.fullName->split(QLatin1Char(','));
    if (parts.size() == 2) {
        // "Family, Given" is turned around.
        const QString given = trimSpacesAndTabs(parts.at(1));
        contact.givenName = given.split(QLatin1Char(' ')).first();
        contact.familyName = parts.at(0);
        contact.fullName = given + QLatin1Char(' ') + parts.at(0);
    }
    contact.email = extractEmailString(text, true);
    // Needs the names and the email set above and photoUrl still unset; otherwise the address
    // would not be built from them.
    contact.photoUrl = contact.avatarUrl();
    contact.id = contact.idHash(std::nullopt);
    return contact;
}

Contact Contact::fromAddressBook(const std::optional<QString> &familyName, const std::optional<QString> &givenName,
    const std::optional<QString> &middleName, const std::optional<QString> &fullName, const QString &email,
    const std::optional<QString> &photoUrl)
{
    Contact contact;
    contact.givenName = receivedNameText(givenName.value_or(QString()));
    contact.familyName = receivedNameText(familyName);
    contact.fullName = receivedNameText(fullName);
    contact.email = receivedAddressText(email);
    // The full name is put together from the parts: Ada, King and Lovelace give "Ada King
    // Lovelace". The one passed in survives only when the parts leave nothing after trimming.
    QString built = contact.givenName;
    if (middleName && !middleName->isEmpty())
        built += QLatin1Char(' ') + receivedNameText(*middleName);
    if (contact.familyName && !contact.familyName->isEmpty())
        built += QLatin1Char(' ') + *contact.familyName;
    // Without a given name the text starts with the blank put before the next part.
    built = trimSpacesAndTabs(built);
    if (!built.isEmpty())
        contact.fullName = built;
    // A photo address passed in is kept even when empty, unlike in the JSON constructor.
    contact.photoUrl = photoUrl ? *photoUrl : contact.avatarUrl();
    contact.id = contact.idHash(std::nullopt);
    return contact;
}

// Texts are taken as stored, without the cleaning of received names, and an absent photo address
// stays absent instead of being built.
Contact::Contact(const ManagedObject &object)
    : Contact()
{
    id = object.string(u"id").value_or(QString());
    familyName = object.string(u"familyName");
    firstMet = object.string(u"firstMet");
    fullName = object.string(u"fullName");
    givenName = object.string(u"givenName").value_or(QString());
    bio = object.string(u"bio");
    nickname = object.string(u"nickname");
    note = object.string(u"note");
    createdDate = object.date(u"createdDate").value_or(createdDate);
    updatedDate = object.date(u"updatedDate").value_or(updatedDate);
    populatedDate = object.date(u"populatedDate");
    organization = object.string(u"organization");
    organizationTitle = object.string(u"organizationTitle");
    photoUrl = object.string(u"photoUrl");
    websiteUrl = object.string(u"websiteUrl");
    location = object.string(u"location");
    birthdate = object.date(u"birthdate");
    if (std::optional<QStringList> numbers = storedStrings(object, u"phoneNumbers"))
        phoneNumbers = std::move(*numbers);
    email = object.string(u"email").value_or(QString());
    if (std::optional<QList<Address>> postal = storedObjects<Address>(object, u"addresses"))
        addresses = std::move(*postal);
    if (std::optional<QList<SocialMedia>> profiles = storedObjects<SocialMedia>(object, u"socialMedia"))
        socialMedia = std::move(*profiles);
    team = object.string(u"team");
    // A kind this build does not know becomes generated, while a missing one leaves the default.
    if (const std::optional<QString> kind = object.string(u"type"))
        type = contactTypeFromRawValue(*kind).value_or(ContactType::generated);
    sent = object.boolean(u"sent").value_or(false);
    lastSent = object.date(u"lastSent");
    patchLevel.rawValue = object.integer(u"patchLevel").value_or(0);
    if (std::optional<QStringList> ids = storedStrings(object, u"groups"))
        groups = std::move(*ids);
}

QJsonObject Contact::json() const
{
    // A reduced form: dates, notes, phone numbers and postal addresses, among others, are left
    // out, so reading it back does not restore the contact. The id, given name and email are
    // written even when empty.
    QJsonObject json { { QStringLiteral("id"), id }, { QStringLiteral("givenName"), givenName },
        { QStringLiteral("email"), email } };
    if (familyName)
        json.insert(QStringLiteral("familyName"), *familyName);
    if (fullName)
        json.insert(QStringLiteral("fullName"), *fullName);
    if (team)
        json.insert(QStringLiteral("team"), *team);
    return json;
}

// The id joins the hash of an owner, the hash of the email and a marker, T for a team or U for a
// user. The same email thus gets different ids under different owners. Without a kind the
// contact's own team decides, then the signed-in user.
QString Contact::idHash(std::optional<ContactType> kind) const
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    QString owner;
    QLatin1Char marker('U');
    // An absent kind equals neither value, so it passes both branches and is settled by the
    // fallback below.
    if (kind == ContactType::team) {
        if (const std::optional<Team> current = TeamStore::sharedInstance().currentTeam()) {
            owner = fnv1aHex(current->id);
            marker = QLatin1Char('T');
        }
    } else if (kind == ContactType::personal && user) {
        owner = fnv1aHex(user->id());
    }
    // Still empty when no kind was given, or when the kind asked for a current team or a user that
    // is not there.
    if (owner.isEmpty()) {
        if (team) {
            owner = fnv1aHex(*team);
            marker = QLatin1Char('T');
        } else if (user) {
            owner = fnv1aHex(user->id());
        } else {
            // With neither a team nor a signed-in user there is no owner, and the contact gets an
            // empty id.
            return QString();
        }
    }
    return owner + fnv1aHex(email) + marker;
}

const std::array<QString, 8> &Contact::colors()
{
    // The order and number of entries decide which colour an email gets, and the colour is part of
    // the avatar addresses kept with contacts. Changing either gives new addresses that differ
    // from the stored ones.
    static const std::array<QString, 8> palette { QStringLiteral("a155a0"), QStringLiteral("009ad9"),
        QStringLiteral("fdaf16"), QStringLiteral("8dd8f8"), QStringLiteral("f05749"), QStringLiteral("63ada0"),
        QStringLiteral("f5864f"), QStringLiteral("b1d35e") };
    return palette;
}

QString Contact::color() const
{
    // Read as signed, so about half of the hashes are negative and the remainder takes their sign.
    // A hash of -13 gives -5, turned into index 5, "63ada0"; an unsigned remainder would pick
    // index 3. The sign is dropped after the division, when the value lies between -7 and 7 and
    // cannot overflow.
    const auto hash = qint64(fnv1a64(email.toUtf8()));
    qint64 index = hash % qint64(colors().size());
    if (index < 0)
        index = -index;
    return colors()[std::size_t(index)];
}

QString Contact::avatarUrl() const
{
    // A photo address already set wins, even an empty one, so code that wants a built address must
    // call this while photoUrl is absent.
    if (photoUrl)
        return *photoUrl;
    // The production service whatever staging says: the address is kept with
    // the contact.
    const QString prefix = serviceBaseUrl(ServiceBase::Service) + QStringLiteral("v1/avatars/initials/");
    QString initials;
    // Both names are needed for two initials, which keep their case: Ada and Lovelace give "AL",
    // ada and lovelace "al".
    if (!givenName.isEmpty() && familyName && !familyName->isEmpty()) {
        initials = firstGrapheme(givenName) + firstGrapheme(*familyName);
    } else {
        const QString &name = fullName ? *fullName : email;
        if (!name.isEmpty())
            initials = firstGrapheme(name).toUpper();
    }
    // Initials come from names of received mail: one path segment each, and
    // "." or "..", which an address resolves, give the form without initials.
    if (initials.isEmpty() || initials == QLatin1String(".") || initials == QLatin1String(".."))
        return prefix + color();
    return prefix + API::pathSegment(initials) + QLatin1Char('/') + color();
}

QString Contact::sortName() const
{
    // The email at the end gives contacts of the same name a fixed order. Without a full name the
    // email serves as the name too and appears twice; with an empty one it appears once.
    const QString &name = fullName ? *fullName : email;
    return name.isEmpty() ? email : name + email;
}

QString Contact::formatRecipient() const
{
    // A blank name would leave only blanks before the brackets, so the bare email is returned.
    if (!fullName || fullName->trimmed().isEmpty())
        return email;
    // A name with a separator or a bracket would split into another
    // recipient or end early: it goes as a quoted string.
    static const QString specials = QStringLiteral("()<>[]:;@\\,\"");
    // A full stop is not among the characters that need quotes: "J. Doe" stays as it is, while
    // "Doe, J." becomes "\"Doe, J.\"" without the backslashes shown here.
    const bool needsQuotes
        = std::any_of(fullName->begin(), fullName->end(), [](QChar c) { return specials.contains(c); });
    QString name = *fullName;
    if (needsQuotes) {
        // Backslashes are doubled before quotation marks are escaped; the other way round, the
        // backslashes added for the marks would be doubled as well and the marks would end the
        // string early.
        name.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        name.replace(QLatin1Char('"'), QLatin1String("\\\""));
        name = QLatin1Char('"') + name + QLatin1Char('"');
    }
    return name + QStringLiteral(" <") + email + QLatin1Char('>');
}

Query Contact::singleQuery() const
{
    // The id takes no part: a stored contact with the same email and type matches even under
    // another id.
    return Query { .entity = entityName(),
        .parameters
        = QueryParameters { { QStringLiteral("email"), email }, { QStringLiteral("type"), rawValue(type) } } };
}

ManagedObject &Contact::managedObject(ManagedObjectContext &context) const
{
    // Inserts a new object at every call and does not look for a stored one with the same email
    // and type.
    ManagedObject &object = context.insertNewObject(entityName());
    object.setValue(u"id", id);
    object.setValue(u"familyName", familyName);
    object.setValue(u"firstMet", firstMet);
    object.setValue(u"fullName", fullName);
    object.setValue(u"givenName", givenName);
    object.setValue(u"bio", bio);
    object.setValue(u"nickname", nickname);
    object.setValue(u"note", note);
    object.setValue(u"createdDate", createdDate);
    object.setValue(u"updatedDate", updatedDate);
    object.setValue(u"populatedDate", populatedDate);
    object.setValue(u"organization", organization);
    object.setValue(u"organizationTitle", organizationTitle);
    object.setValue(u"photoUrl", photoUrl);
    object.setValue(u"websiteUrl", websiteUrl);
    object.setValue(u"location", location);
    object.setValue(u"birthdate", birthdate);
    object.setValue(u"phoneNumbers", cborStrings(phoneNumbers));
    object.setValue(u"email", email);
    object.setValue(u"addresses", cborObjects(addresses));
    object.setValue(u"socialMedia", cborObjects(socialMedia));
    object.setValue(u"team", team);
    // Stored as text, which the constructor from a stored object turns back into a kind.
    object.setValue(u"type", rawValue(type));
    object.setValue(u"sent", sent);
    object.setValue(u"lastSent", lastSent);
    object.setValue(u"patchLevel", patchLevel.rawValue);
    object.setValue(u"groups", cborStrings(groups));
    // The group ids a second time as plain text: "g1" and "g2" become "g1,g2".
    object.setValue(u"groupsAsString", groups.join(QLatin1Char(',')));
    // Computed at writing, so a changed name or email reaches the stored sort name only with the
    // next write.
    object.setValue(u"sortName", sortName());
    return object;
}

bool Contact::operator==(const Contact &other) const
{
    // Location, type, sent state, last sent date, patch level and groups take no part: contacts
    // that differ only in these are equal, so a comparison does not show such a change. Dates are
    // compared as instants, whatever their time zones.
    return id == other.id && givenName == other.givenName && familyName == other.familyName
        && fullName == other.fullName && bio == other.bio && organization == other.organization
        && organizationTitle == other.organizationTitle && nickname == other.nickname && note == other.note
        && addresses == other.addresses && socialMedia == other.socialMedia
        && sameInstant(createdDate, other.createdDate) && sameInstant(updatedDate, other.updatedDate)
        && sameInstant(populatedDate, other.populatedDate) && sameInstant(birthdate, other.birthdate)
        && email == other.email && phoneNumbers == other.phoneNumbers && photoUrl == other.photoUrl
        && firstMet == other.firstMet && websiteUrl == other.websiteUrl && team == other.team;
}

} // namespace orvanta
