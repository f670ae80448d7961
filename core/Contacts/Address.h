#pragma once

#include "User/AddressType.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// One postal address of a contact. Every field is optional; an address is
// only ever read from a JSON object.
struct Address {
    // Each text key when it holds a string; "type" when it is one of the
    // kinds' raw values exactly. Never fails.
    explicit Address(const QJsonObject &json);

    std::optional<AddressType> type;
    std::optional<QString> lineOne;
    std::optional<QString> lineTwo;
    std::optional<QString> city;
    std::optional<QString> state;
    std::optional<QString> zip;
    std::optional<QString> country;

    // One key per present field; never a null.
    QJsonObject json() const;

    // The six text fields; the kind takes no part.
    bool operator==(const Address &other) const;
};

} // namespace orvanta
