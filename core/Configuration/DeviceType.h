#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The kinds of device a client runs on, as the service names them.
enum class DeviceType { Mobile, Tablet, Desktop, Unknown };

// "mobile", "tablet", "desktop" or "unknown".
QString rawValue(DeviceType type);
// The case with exactly this raw value (case matters); none otherwise.
std::optional<DeviceType> deviceTypeFromRawValue(QStringView rawValue);

} // namespace orvanta
