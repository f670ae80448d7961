#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The kinds of contact. The raw value is stored in the "type" attribute of the
// "Contact" entity and equals the case's name. It lives with the store because
// clearing deletes contacts by kind (CacheClearType::contacts).
enum class ContactType { team, personal, enriched, computed, generated };

QString rawValue(ContactType type);
// The kind with exactly this raw value (case matters); none otherwise.
std::optional<ContactType> contactTypeFromRawValue(QStringView rawValue);

} // namespace orvanta
