#pragma once

#include <QString>
#include <QStringView>

namespace orvanta {

// The kind of service resource a commit changes. The raw value is the
// resource's collection in service paths ("v2/threads/<id>") and the key under
// which the commit queue finds the local store that applies such commits.
enum class ResourceType { Thread, Draft, Unknown };

// "threads", "drafts", "unknown".
QString rawValue(ResourceType type);
// The case of that raw value, exactly; Unknown for any other text.
ResourceType resourceTypeFromRawValue(QStringView rawValue);

} // namespace orvanta
