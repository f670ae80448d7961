#pragma once

#include "Base/Store/ContactType.h"
#include "Base/Store/ManagedObject.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/Query.h"
#include "Contacts/Address.h"
#include "Contacts/ContactPatchLevel.h"
#include "User/SocialMedia.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace orvanta {

// One record of a person in the contacts book. An address may have one
// stored record of each kind; the stored record is selected by e-mail and
// kind together (singleQuery).
struct Contact {
    ContactType type = ContactType::generated;
    ContactPatchLevel patchLevel;
    // The service's id; for a contact made on this device, idHash().
    QString id;
    std::optional<QString> team;
    bool isNew = false;
    QString givenName;
    std::optional<QString> familyName;
    std::optional<QString> fullName;
    std::optional<QString> nickname;
    std::optional<QString> bio;
    std::optional<QString> organization;
    std::optional<QString> organizationTitle;
    QString email;
    QStringList phoneNumbers;
    std::optional<QDateTime> birthdate;
    QList<Address> addresses;
    std::optional<QString> photoUrl;
    QList<SocialMedia> socialMedia;
    QDateTime createdDate;
    QDateTime updatedDate;
    std::optional<QDateTime> populatedDate;
    std::optional<QString> firstMet; // free text, not a date
    std::optional<QString> note;
    std::optional<QString> websiteUrl;
    std::optional<QString> location;
    bool sent = false;
    std::optional<QDateTime> lastSent;
    // Ids of the groups the contact belongs to.
    QStringList groups;

    // A generated contact of the current time, with no address.
    Contact();
    // The service's contact: each key only when it holds a value of its
    // kind, an array only when every element does (else the field keeps its
    // default); blank names are ignored, others kept untrimmed, and names
    // and address are cleaned as received text (receivedNameText,
    // receivedAddressText). Without a
    // non-empty "photoUrl" the picture is avatarUrl(). The kind and level
    // never come from the service. Never fails.
    explicit Contact(const QJsonObject &json);
    // A generated contact from an address text ("Given Family <a@b>",
    // "\"Family, Given\" <a@b>", a bare address): the name split into given
    // and family name, the address lower-cased, id idHash(); the text is
    // first cleaned as received address text (receivedAddressText).
    static Contact withEmail(const QString &text);
    // A generated contact from the fields of an address-book card: the full
    // name built from given, middle and family name when they give one, the
    // address as given, id idHash(); names and address cleaned as received
    // text.
    static Contact fromAddressBook(const std::optional<QString> &familyName, const std::optional<QString> &givenName,
        const std::optional<QString> &middleName, const std::optional<QString> &fullName, const QString &email,
        const std::optional<QString> &photoUrl = std::nullopt);
    // A stored row; a value missing or of another kind leaves the default.
    explicit Contact(const ManagedObject &object);

    // The body of create and update requests: "id", "givenName", "email",
    // and "familyName", "fullName", "team" when present.
    QJsonObject json() const;

    // The id the service gives this address's contact of one kind: the hash
    // of the owner (the current team for team, the signed-in user for
    // personal; for any other kind, or when that owner is missing, the
    // contact's own team, else the signed-in user), then the hash of the
    // address, then "T" or "U" for the owner's kind; each hash 16 hex digits
    // of FNV-1a. Empty when there is no owner at all.
    QString idHash(std::optional<ContactType> type) const;

    // The eight avatar colours, six lower-case hex digits each.
    static const std::array<QString, 8> &colors();
    // The colour of the address: its FNV-1a hash read as a signed integer,
    // modulo 8, without sign.
    QString color() const;
    // photoUrl when present; otherwise the service's initials picture of the
    // name (given and family initial, or the upper-cased first character of
    // the full name or address) in color(), on the production service base.
    QString avatarUrl() const;
    // The list key of the name order: the full name (else the address)
    // followed by the address; the address alone for an empty name.
    QString sortName() const;
    // "Name <address>", the name quoted when it holds a character that would
    // split or end a recipient; the address alone without a name.
    QString formatRecipient() const;

    static QString entityName() { return QStringLiteral("Contact"); }
    Query singleQuery() const;
    ManagedObject &managedObject(ManagedObjectContext &context) const;

    // Names, texts, addresses, social profiles, dates to the millisecond,
    // address, phone numbers, picture, first met, web site and team; the
    // kind, level, isNew, location, sent, lastSent and groups take no part.
    bool operator==(const Contact &other) const;
};

} // namespace orvanta
