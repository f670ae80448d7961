#pragma once

#include "User/AddressType.h"

#include <QString>

namespace orvanta {

// An e-mail address with its kind. Two are equal when both the address (as
// written: case counts) and the kind are.
struct Email {
    QString address;
    AddressType type = AddressType::Personal;

    friend bool operator==(const Email &, const Email &) = default;
};

} // namespace orvanta
