#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

namespace orvanta {

// One card of an address book: the parts of its name and its addresses, in
// the card's order.
struct AddressBookPerson {
    QString givenName;
    QString familyName;
    QString middleName;
    QStringList emails;

    bool operator==(const AddressBookPerson &) const = default;
};

// Reads the people of a vCard file (versions 2.1, 3.0 and 4.0) as untrusted
// bytes: folded lines are unfolded, N gives family;given;middle (with "\;",
// "\," and "\n" unescaped), every EMAIL an address; 2.1's QUOTED-PRINTABLE
// values are decoded in their CHARSET (UTF-8 when unknown). Nothing but the
// text is read: no file a card names, no URL, no photo.
//
// Limits: a file over maxBytes fails; reading stops after maxCards cards
// (truncated set); a logical line over maxLineBytes is dropped, and a value
// that is no address (empty, blank inside, markup, over 320 characters) is
// left out. A file with no card at all fails.
class VCardReader {
public:
    static constexpr qsizetype maxBytes = 50LL * 1024 * 1024;
    static constexpr std::size_t maxCards = 100000;
    static constexpr qsizetype maxLineBytes = 64 * 1024;

    struct Result {
        std::vector<AddressBookPerson> people;
        // Why the file could not be read; the people are empty then.
        std::optional<QString> error;
        // Cards beyond maxCards were left out.
        bool truncated = false;
    };

    static Result read(const QByteArray &bytes);
};

} // namespace orvanta
