// Start-up: the configuration handed over once, and the generation of the
// local store kept in the user defaults.
#include "Configuration/CoreManager.h"
#include "SupportingFiles/AnalyticsEvent.h"
#include "User/Device.h"

#include "support/TestCoreConfiguration.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QSettings>

using namespace orvanta;
using namespace orvanta::test;

namespace {

QVariant storedGeneration()
{
    return QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).value(QStringLiteral("buildVersion"));
}

} // namespace

TEST(CoreManager, ASecondConfigurationReplacesTheFirstAndFindsTheGenerationCurrent)
{
    auto first = TestCoreConfiguration::configure();
    EXPECT_EQ(storedGeneration().toInt(), 63);

    auto second = std::make_shared<TestCoreConfiguration>(DeviceType::Tablet, QStringLiteral("device-2"));
    CoreManager::configure(second);

    EXPECT_EQ(CoreManager::sharedConfiguration(), second);
    EXPECT_EQ(CoreManager::sharedConfiguration()->deviceId(), "device-2");
    EXPECT_EQ(first->syncCalls(), std::vector<bool> { false });
    EXPECT_TRUE(second->syncCalls().empty());
}

TEST(CoreManagerDeathTest, ReadingTheConfigurationBeforeConfigureStopsWithAClearMessage)
{
    EXPECT_EXIT(CoreManager::sharedConfiguration(), ::testing::ExitedWithCode(1),
        "used before it was configured: the application must call CoreManager::configure\\(\\) at launch");
}

// The device record follows the configured device type; the platform comes
// from the type. Each type in a process of its own, since the record is
// built once per process.
class CurrentDevice : public ::testing::TestWithParam<std::pair<DeviceType, DevicePlatform>> { };

TEST_P(CurrentDevice, IsBuiltOnceFromTheConfiguredType)
{
    const auto [type, platform] = GetParam();
    CoreManager::configure(std::make_shared<TestCoreConfiguration>(type, QStringLiteral("machine-7")));

    const std::shared_ptr<Device> device = Device::currentDevice();
    EXPECT_EQ(device->type, type);
    EXPECT_EQ(device->platform, platform);
    EXPECT_EQ(device->deviceId, "machine-7");
    EXPECT_EQ(device->version, 23);

    // Kept for the process, even when another configuration follows.
    CoreManager::configure(std::make_shared<TestCoreConfiguration>(DeviceType::Mobile, QStringLiteral("other")));
    EXPECT_EQ(Device::currentDevice(), device);
}

INSTANTIATE_TEST_SUITE_P(Types, CurrentDevice,
    ::testing::Values(std::pair { DeviceType::Desktop, DevicePlatform::OSX },
        std::pair { DeviceType::Mobile, DevicePlatform::iOS }, std::pair { DeviceType::Tablet, DevicePlatform::iOS },
        std::pair { DeviceType::Unknown, DevicePlatform::Unknown }),
    [](const auto &info) { return rawValue(info.param.first).toStdString(); });

TEST(RawValues, AreTheServiceNamesExactly)
{
    const std::pair<AnalyticsEvent, QString> events[] = {
        { AnalyticsEvent::CalendarInviteCreated, "Calendar Invite Created" },
        { AnalyticsEvent::ThreadRead, "Thread Read" },
        { AnalyticsEvent::SendAndArchivePreference, "Send and Archive Preference" },
        { AnalyticsEvent::LoggedOut, "User Logged Out" },
        { AnalyticsEvent::ContactSocial, "Contact Social Pressed" },
        { AnalyticsEvent::QuitApp, "App was quit" },
        { AnalyticsEvent::AutoBCC, "autoBcc" },
        { AnalyticsEvent::ActivityFeedViewed, "Activity Feed Viewed" },
    };
    for (const auto &[event, name] : events) {
        EXPECT_EQ(rawValue(event), name);
        EXPECT_EQ(analyticsEventFromRawValue(name), event);
    }
    // Every case has a name of its own that reads back as that case.
    QSet<QString> names;
    for (int i = 0; i < analyticsEventCount; ++i) {
        const QString name = rawValue(AnalyticsEvent(i));
        EXPECT_FALSE(name.isEmpty());
        names.insert(name);
        EXPECT_EQ(analyticsEventFromRawValue(name), AnalyticsEvent(i));
    }
    EXPECT_EQ(names.size(), analyticsEventCount);

    for (const QString &text : { QStringLiteral("thread read"), QStringLiteral("AutoBCC"), QStringLiteral(""),
             QStringLiteral("Thread Read ") })
        EXPECT_EQ(analyticsEventFromRawValue(text), std::nullopt) << text.toStdString();

    for (const auto &[type, name] : { std::pair { DeviceType::Mobile, "mobile" }, { DeviceType::Tablet, "tablet" },
             { DeviceType::Desktop, "desktop" }, { DeviceType::Unknown, "unknown" } }) {
        EXPECT_EQ(rawValue(type), name);
        EXPECT_EQ(deviceTypeFromRawValue(QString::fromLatin1(name)), type);
    }
    EXPECT_EQ(deviceTypeFromRawValue(u"Desktop"), std::nullopt);
    for (const auto &[platform, name] : { std::pair { DevicePlatform::OSX, "osx" }, { DevicePlatform::iOS, "ios" },
             { DevicePlatform::Unknown, "unknown" } }) {
        EXPECT_EQ(rawValue(platform), name);
        EXPECT_EQ(devicePlatformFromRawValue(QString::fromLatin1(name)), platform);
    }
    EXPECT_EQ(devicePlatformFromRawValue(u"OSX"), std::nullopt);
}
