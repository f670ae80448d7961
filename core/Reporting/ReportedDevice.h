#pragma once

#include <QString>

namespace orvanta {

// This computer as the remote log and usage events describe it: "os", the
// platform family of the configured device type, "device", that type, and
// "version", that of the device records (the same values as
// Device::currentDevice()). Read from the configuration on first use and kept
// for the process; the core must be configured first.
struct ReportedDevice {
    QString os;
    QString device;
    int version = 0;

    static const ReportedDevice &current();
};

} // namespace orvanta
