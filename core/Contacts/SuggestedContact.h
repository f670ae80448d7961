#pragma once

#include <QString>

#include <optional>

namespace orvanta {

struct Contact;

// A light contact record offered as a suggestion (the recipient fields, the
// search drop-down, the contact suggestion list): enough to show a row and
// to pick the address.
struct SuggestedContact {
    SuggestedContact() = default;
    // The contact's names and address, "" for an absent name, and its stored
    // picture address as it is.
    explicit SuggestedContact(const Contact &contact);

    QString givenName;
    QString familyName;
    // Empty when the contact has no name: the row then shows the address.
    QString fullName;
    QString email;
    std::optional<QString> photoUrl;

    bool operator==(const SuggestedContact &) const = default;
};

} // namespace orvanta
