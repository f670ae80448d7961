#include "User/Device.h"

#include "Base/Dispatch/TimeSource.h"
#include "Configuration/CoreManager.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/WireDates.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <mutex>

namespace orvanta {

Device::Notifications::Notifications(const QJsonObject &json)
{
    enabled = jsonBool(json, u"enabled").value_or(enabled);
    if (const std::optional<QString> text = jsonString(json, u"mail"))
        mail = mailNotificationsFromRawValue(*text).value_or(mail);
    if (const std::optional<QString> text = jsonString(json, u"tracking"))
        tracking = trackingNotificationsFromRawValue(*text).value_or(tracking);
    sandbox = jsonBool(json, u"sandbox").value_or(sandbox);
    badge = jsonInteger(json, u"badge").value_or(badge);
}

QJsonObject Device::Notifications::json() const
{
    return QJsonObject {
        { QStringLiteral("enabled"), enabled },
        { QStringLiteral("mail"), rawValue(mail) },
        { QStringLiteral("tracking"), rawValue(tracking) },
        { QStringLiteral("sandbox"), CoreManager::sharedConfiguration()->isSandbox() },
    };
}

Device::Device()
    : createdDate(TimeSource::instance().currentDateTime())
    , updatedDate(createdDate)
    , os(QSysInfo::prettyProductName())
{
    const QString version = QCoreApplication::applicationVersion();
    if (!version.isEmpty())
        buildVersion = version;
}

Device::Device(DeviceType deviceType, QString identifier)
    : Device()
{
    type = deviceType;
    deviceId = std::move(identifier);
    platform = devicePlatform(type);
}

Device::Device(const QJsonObject &json)
    : Device()
{
    id = jsonString(json, u"id").value_or(id);
    createdDate = jsonDate(json, u"created").value_or(createdDate);
    updatedDate = jsonDate(json, u"updated").value_or(updatedDate);
    if (const std::optional<QString> text = jsonString(json, u"platform"))
        platform = devicePlatformFromRawValue(*text).value_or(platform);
    if (const std::optional<QString> text = jsonString(json, u"type"))
        type = deviceTypeFromRawValue(*text).value_or(type);
    deviceId = jsonString(json, u"deviceId").value_or(deviceId);
    if (const std::optional<QString> token = jsonString(json, u"deviceToken"))
        deviceToken = token;
    if (const std::optional<QJsonObject> object = jsonObject(json, u"notifications"))
        notifications = Notifications(*object);
}

std::shared_ptr<Device> Device::currentDevice()
{
    struct Cached {
        std::mutex mutex;
        std::shared_ptr<Device> device;
    };
    static auto *cached = new Cached; // lives as long as the process
    std::lock_guard lock(cached->mutex);
    if (!cached->device) {
        const std::shared_ptr<CoreConfiguration> configuration = CoreManager::sharedConfiguration();
        cached->device = std::shared_ptr<Device>(new Device(configuration->deviceType(), configuration->deviceId()));
    }
    return cached->device;
}

QJsonObject Device::json() const
{
    QJsonObject result {
        { QStringLiteral("id"), id },
        { QStringLiteral("created"), toISO8601String(createdDate) },
        { QStringLiteral("updated"), toISO8601String(updatedDate) },
        { QStringLiteral("platform"), rawValue(platform) },
        { QStringLiteral("type"), rawValue(type) },
        { QStringLiteral("deviceId"), deviceId },
        { QStringLiteral("notifications"), notifications.json() },
        { QStringLiteral("version"), version },
        { QStringLiteral("lastSeen"), toISO8601String(TimeSource::instance().currentDateTime()) },
        { QStringLiteral("os"), os },
        { QStringLiteral("deviceToken"), deviceToken ? QJsonValue(*deviceToken) : QJsonValue(QJsonValue::Null) },
    };
    if (buildVersion)
        result.insert(QStringLiteral("build"), *buildVersion);
    return result;
}

} // namespace orvanta
