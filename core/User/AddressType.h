#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The kind of a person's address: of a postal address of a contact, and of an
// e-mail address.
enum class AddressType { Personal, Home, Work, Other };

// "personal", "home", "work", "other".
QString rawValue(AddressType type);
// The kind with exactly this raw value (case matters); none otherwise.
std::optional<AddressType> addressTypeFromRawValue(QStringView rawValue);

} // namespace orvanta
