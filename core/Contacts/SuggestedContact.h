#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// A light contact record offered as a suggestion (the search drop-down, the
// contact suggestion list): enough to show a row and to pick the address.
struct SuggestedContact {
    QString email;
    QString givenName;
    QString familyName;
    // Empty when the contact has no name: the row then shows the address.
    QString fullName;
    std::optional<QString> photoUrl;

    bool operator==(const SuggestedContact &) const = default;
};

} // namespace orvanta
