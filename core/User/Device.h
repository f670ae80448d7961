#pragma once

#include "User/DevicePlatform.h"
#include "User/DeviceType.h"

#include <QString>

#include <memory>

namespace orvanta {

// The service's record of one device on which the user runs a client. What
// is here is what the log and telemetry records read of this computer's
// record; the rest of the record (its service id, push token, notification
// settings and JSON form) joins it with the devices of the user session.
class Device {
public:
    // The record of this computer, built on first use from the core
    // configuration's device type and identifier and kept (the same object)
    // for the life of the process. The core must be configured first.
    static std::shared_ptr<Device> currentDevice();

    int version = 23;
    DevicePlatform platform = DevicePlatform::Unknown;
    DeviceType type = DeviceType::Unknown;
    QString deviceId;

private:
    Device(DeviceType type, QString deviceId);
};

} // namespace orvanta
