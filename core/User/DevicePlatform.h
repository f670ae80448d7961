#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The platform families of the service's device records.
enum class DevicePlatform { OSX, iOS, Unknown };

// "osx", "ios" or "unknown".
QString rawValue(DevicePlatform platform);
// The case with exactly this raw value (case matters); none otherwise.
std::optional<DevicePlatform> devicePlatformFromRawValue(QStringView rawValue);

} // namespace orvanta
