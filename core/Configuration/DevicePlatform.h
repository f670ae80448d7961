#pragma once

#include "Configuration/DeviceType.h"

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

// The family of a kind of device: desktops are OSX, phones and tablets iOS.
DevicePlatform devicePlatform(DeviceType type);

// The version of the device records this library writes, which the remote
// log and usage events report as well.
constexpr int deviceRecordVersion = 23;

} // namespace orvanta
