/*
 * Checks how a device id is derived from machine id files, which folders and fixed answers a
 * configuration gives, and what its usage events leave in the crash reporter. The device id cases
 * pass lists of temporary files to the static deviceId(), while the others build a real
 * configuration and compare it with process-wide state: the standard cache location, QSettings and
 * the shared CrashReporter.
 */
#include "shell/CrashReporter.h"
#include "shell/OSXCoreConfiguration.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace orvanta::test {
namespace {

// Both ids are 32 lower-case hex digits and differ from each other, so a result shows which file
// it came from.
const QByteArray machineId = "4c2b8a0e9d1f47a6b3e5c7d9f0a1b2c3";
const QByteArray dbusId = "0123456789abcdef0123456789abcdef";

class DeviceIdTest : public ::testing::Test {
protected:
    // Writes a file into the temporary folder and returns its path. The QFile closes as it goes
    // out of scope, so the content is on disk before the caller reads it.
    QString file(const QString &name, const QByteArray &content)
    {
        const QString path = folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }
    // A path that no case creates, standing for a candidate file that cannot be opened.
    QString missing() const { return folder.filePath(QStringLiteral("absent")); }

    QTemporaryDir folder;
};

TEST_F(DeviceIdTest, DerivedFromTheFirstReadableMachineIdAndNeverTheIdItself)
{
    const QString etc = file(QStringLiteral("machine-id"), machineId + '\n');
    const QString dbus = file(QStringLiteral("dbus-id"), dbusId + '\n');
    const QString garbage = file(QStringLiteral("garbage"), "not a machine id at all\n");
    // One digit short of a full id: 31 hex digits and a newline.
    const QString shortId = file(QStringLiteral("short"), machineId.left(31) + '\n');
    const QString empty = file(QStringLiteral("empty"), "");

    // The expected ids come from deviceId() itself, so the table below checks which file was
    // chosen; the form of the ids is checked after it.
    const QString fromMachine = OSXCoreConfiguration::deviceId({ etc, dbus });
    const QString fromDbus = OSXCoreConfiguration::deviceId({ missing(), dbus });
    struct Case {
        const char *name;
        QStringList files;
        QString expected;
    };
    // An unusable file is passed over for the next in the list, and a list without a usable one
    // gives an empty id.
    const Case cases[] = {
        { "machine id", { etc, dbus }, fromMachine },
        { "D-Bus id only", { missing(), dbus }, fromDbus },
        { "garbage, then the D-Bus id", { garbage, dbus }, fromDbus },
        { "garbage only", { garbage }, QString() },
        { "31 digits", { shortId }, QString() },
        { "empty file", { empty }, QString() },
        { "none", { missing(), missing() }, QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OSXCoreConfiguration::deviceId(c.files), c.expected);
    }
    // 32 lower-case hex digits, unlike either id, stable across reads.
    for (const QString &id : { fromMachine, fromDbus }) {
        EXPECT_EQ(id.size(), 32);
        EXPECT_EQ(id, id.toLower());
        // fromHex() skips characters that are not hex digits, so the round trip gives the same
        // text only if each one is: a "g" would be lost and the result come back shorter.
        EXPECT_EQ(QByteArray::fromHex(id.toLatin1()).toHex(), id.toLatin1());
        EXPECT_NE(id.toLatin1(), machineId);
        EXPECT_NE(id.toLatin1(), dbusId);
    }
    EXPECT_NE(fromMachine, fromDbus);
    // The same id without the second file shows that later files add nothing once one has been
    // accepted.
    EXPECT_EQ(OSXCoreConfiguration::deviceId({ etc }), fromMachine);
    // Upper-case digits name the same machine.
    EXPECT_EQ(OSXCoreConfiguration::deviceId({ file(QStringLiteral("upper"), machineId.toUpper()) }), fromMachine);
}

TEST(CoreConfiguration, FoldersAndFixedAnswers)
{
    const OSXCoreConfiguration configuration;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    EXPECT_EQ(configuration.messagesDirectory(), cache + "/Orvanta/Resources/Messages/");
    EXPECT_EQ(configuration.signaturesDirectory(), cache + "/Orvanta/Resources/Signatures/");
    EXPECT_TRUE(configuration.downloadsDirectory().endsWith('/'));
    EXPECT_FALSE(QDir(configuration.messagesDirectory()).exists()); // builds paths only
    EXPECT_FALSE(configuration.isSandbox());
    EXPECT_EQ(configuration.deviceType(), DeviceType::Desktop);
    // Compared with the static function rather than a fixed text, so the case holds whatever ids
    // the host has.
    EXPECT_EQ(configuration.deviceId(), OSXCoreConfiguration::deviceId(OSXCoreConfiguration::machineIdFiles()));
    // Written through the configuration and read through a separate QSettings: objects for the
    // same organization and application see each other's changes at once within a process.
    configuration.userDefaults()->setValue("probe", 1);
    EXPECT_EQ(QSettings("Orvanta", "Orvanta").value("probe").toInt(), 1);
}

TEST(CoreConfiguration, UsageEventsReachTheReporterWithAttributesOnlyWhenGiven)
{
    OSXCoreConfiguration configuration;
    configuration.trackSignUp(false, std::nullopt);
    configuration.trackSignUp(false, QStringLiteral("Email taken <secret-free>"));
    configuration.trackLogin(true);
    configuration.trackInvite();
    configuration.track(AnalyticsEvent::OpenedApp, std::nullopt);
    configuration.track(AnalyticsEvent::OpenedApp, QVariantMap { { "source", "dock" } });
    // The whole list is compared, so an extra call or a changed order fails too. Attributes show
    // up by key only: the error text given above appears as {error}.
    EXPECT_EQ(CrashReporter::sharedInstance().calls(),
        (QStringList { "record signUp false", "record signUp false {error}", "record login true", "record invite",
            "record Opened App", "record Opened App {source}" }));
}

} // namespace
} // namespace orvanta::test
