#pragma once

#include "Configuration/DevicePlatform.h"
#include "Configuration/DeviceType.h"
#include "User/MailNotifications.h"
#include "User/TrackingNotifications.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

// The service's record of one device on which the user runs a client: its
// kind, push token and notification settings. The user record holds the
// user's devices; currentDevice() is this computer's.
class Device {
public:
    // The notification settings of a device.
    struct Notifications {
        Notifications() = default;
        // Each field from its key when of the right kind (and, for the
        // choices, a raw value); the initial value otherwise.
        explicit Notifications(const QJsonObject &json);

        bool enabled = true;
        MailNotifications mail = MailNotifications::New;
        TrackingNotifications tracking = TrackingNotifications::First;
        bool sandbox = false;
        qint64 badge = 0;

        // "enabled", "mail", "tracking", and "sandbox" as the core
        // configuration's flag (not this record's); never "badge".
        QJsonObject json() const;
    };

    // The record of this computer, built on first use from the core
    // configuration's device type and identifier and kept (the same object)
    // for the life of the process. The core must be configured first.
    static std::shared_ptr<Device> currentDevice();

    // From the service's JSON; never fails. "id", "deviceId" and
    // "deviceToken" when strings, "created" and "updated" when ISO 8601
    // dates, "platform" and "type" when raw values, "notifications" when an
    // object. The platform is not derived from the type here.
    explicit Device(const QJsonObject &json);

    int version = deviceRecordVersion;
    QString id; // the service's id; empty until registered
    QDateTime createdDate;
    QDateTime updatedDate;
    DevicePlatform platform = DevicePlatform::Unknown;
    DeviceType type = DeviceType::Unknown;
    QString deviceId; // the application's identifier of the machine
    std::optional<QString> deviceToken; // the push token
    Notifications notifications;
    QString os; // the operating system of this process
    std::optional<QString> buildVersion; // the application's version, when it has one

    // The body with which the device is registered or updated: always "id",
    // "created", "updated", "platform", "type", "deviceId", "notifications",
    // "version", "lastSeen" (now), "os" and "deviceToken" (null without a
    // token); "build" when there is a build version.
    QJsonObject json() const;

private:
    Device();
    Device(DeviceType type, QString deviceId);
};

} // namespace orvanta
