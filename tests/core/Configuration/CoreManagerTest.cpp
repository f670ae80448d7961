// Start-up: the configuration handed over once, and the reset of the local
// store when its schema generation changes.
#include "Configuration/CoreManager.h"
#include "Base/Commits/Commit.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/EntityRegistry.h"
#include "Configuration/DevicePlatform.h"
#include "SupportingFiles/AnalyticsEvent.h"
#include "SupportingFiles/TemporaryDirectory.h"
#include "User/Device.h"

#include "support/LogCapture.h"
#include "support/RemoteLogCapture.h"
#include "support/TestCoreConfiguration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

#include <sqlite3.h>

#include <cerrno>
#include <functional>
#include <optional>

using namespace orvanta;
using namespace orvanta::test;

namespace {

const QString removeFailed = QStringLiteral("Failed to remove Application Support Directory.");
const QString dataFolderFailed = QStringLiteral("Could not access the application data folder.");

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Orvanta";
}

QString storeFile(const QString &suffix = {})
{
    return dataFolder() + "/orvanta.sqlite" + suffix;
}

void writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

void setStoredGeneration(const QVariant &value)
{
    QSettings settings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta"));
    settings.setValue(QStringLiteral("buildVersion"), value);
}

QVariant storedGeneration()
{
    return QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).value(QStringLiteral("buildVersion"));
}

// A file of the application's own in its temporary folder, which a reset
// deletes with the folder.
QString temporaryFile()
{
    const QString path = temporaryDirectory() + "/draft-attachment.bin";
    writeFile(path);
    return path;
}

// The kept "errorCode" of each removal failure logged remotely.
std::vector<int> removalErrorCodes(const RemoteLogCapture &capture)
{
    std::vector<int> codes;
    for (const QJsonObject &record : capture.logsWithMessage(removeFailed)) {
        EXPECT_EQ(record.value("level").toString(), "error");
        codes.push_back(record.value("properties").toObject().value("errorCode").toInt());
    }
    return codes;
}

// A stored row of the test's own, to see a store's content go with its files.
struct Marker {
    QString id;
    Marker() = default;
    explicit Marker(QString value)
        : id(std::move(value))
    {
    }
    explicit Marker(const ManagedObject &object)
        : id(object.value("id").toString())
    {
    }
    static QString entityName() { return QStringLiteral("StartupMarker"); }
    Query singleQuery() const
    {
        return Query { .entity = entityName(), .parameters = QueryParameters { { "id", id } } };
    }
    ManagedObject &managedObject(ManagedObjectContext &context) const
    {
        ManagedObject &object = context.insertNewObject(entityName());
        object.setValue("id", id);
        return object;
    }
};

const EntityRegistration markerEntity(
    EntityDescription(Marker::entityName(), { { QStringLiteral("id"), AttributeType::String } }));

// The generation the store file records of itself; -1 when it cannot be read.
int fileGeneration()
{
    sqlite3 *db = nullptr;
    int generation = -1;
    if (sqlite3_open_v2(QFile::encodeName(storeFile()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            generation = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return generation;
}

// Writes the generation the store file records, beside any connection open.
void setFileGeneration(int generation)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(storeFile()).constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(generation);
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// A store file written by the library with changes made offline and not yet
// delivered, its connections closed as at a quit; then given the generation
// (none: the one the library gave it).
void writeStoreWithWaitingChanges(int count, std::optional<int> generation)
{
    ASSERT_TRUE(CoreDataStackManager::sharedManager().runWithStoreClosed([] {
        for (const char *suffix : { "", "-wal", "-shm" })
            QFile::remove(storeFile(suffix));
    }));
    std::vector<Commit> waiting;
    for (int i = 0; i < count; ++i) {
        Commit commit;
        commit.accountId = QStringLiteral("account-1");
        commit.method = HTTPMethod::put;
        commit.url = QStringLiteral("v2/threads/t%1").arg(i);
        commit.params = QJsonObject { { "box", "archive" } };
        commit.resourceType = ResourceType::Thread;
        commit.resourceId = QStringLiteral("t%1").arg(i);
        commit.identifier = QStringLiteral("move-inbox-to-archive");
        waiting.push_back(commit);
    }
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(waiting));
    ASSERT_TRUE(CoreDataStackManager::sharedManager().runWithStoreClosed([&] {
        if (generation)
            setFileGeneration(*generation);
    }));
}

qint64 waitingChanges()
{
    return Cache::sharedInstance().count(Query { .entity = Commit::entityName() });
}

} // namespace

TEST(CoreManager, FirstLaunchResetsAndAsksForOneSync)
{
    const QString temporary = temporaryFile();
    ASSERT_FALSE(QFileInfo::exists(dataFolder()));
    RemoteLogCapture capture;

    auto configuration = TestCoreConfiguration::configure();

    EXPECT_EQ(CoreManager::sharedConfiguration(), configuration);
    EXPECT_TRUE(capture.logs().empty()); // no store yet is nothing to delete
    EXPECT_FALSE(QFileInfo::exists(temporary));
    EXPECT_TRUE(QFileInfo(temporaryDirectoryPath()).isDir()); // emptied, kept
    EXPECT_TRUE(QFileInfo(dataFolder()).isDir()); // made on the way
    EXPECT_EQ(storedGeneration().toInt(), 63);
    EXPECT_EQ(configuration->syncCalls(), std::vector<bool> { false });
}

TEST(CoreManager, OnlyTheCurrentGenerationSkipsTheReset)
{
    const struct {
        QVariant stored;
        bool reset;
    } cases[] = {
        { 63, false },
        { QStringLiteral("63"), false }, // how an INI file keeps it
        { 64, true },
        { 62, true },
        { 0, true },
        { QStringLiteral("sixty-three"), true },
    };
    // Each case in a fresh state within this process: store files and a
    // temporary file in place, the generation as given.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        writeFile(storeFile());
        writeFile(storeFile("-shm"));
        writeFile(storeFile("-wal"));
        const QString temporary = temporaryFile();
        setStoredGeneration(c.stored);
        RemoteLogCapture capture;

        auto configuration = TestCoreConfiguration::configure();

        EXPECT_EQ(QFileInfo::exists(storeFile()), !c.reset);
        EXPECT_EQ(QFileInfo::exists(storeFile("-shm")), !c.reset);
        EXPECT_EQ(QFileInfo::exists(storeFile("-wal")), !c.reset);
        EXPECT_EQ(QFileInfo::exists(temporary), !c.reset);
        EXPECT_EQ(storedGeneration().toInt(), 63);
        EXPECT_EQ(configuration->syncCalls(), c.reset ? std::vector<bool> { false } : std::vector<bool> {});
        EXPECT_TRUE(capture.logs().empty()); // every deletion succeeded, or none was tried
    }
}

// The store file records its own generation: settings that lost theirs (a
// desktop tool, a reset by the user) cost no undelivered change, and a store
// of another generation still goes, saying what it drops. A store made before
// files recorded one goes by the settings.
TEST(CoreManager, TheStoreFilesOwnGenerationDecidesItsReset)
{
    const struct {
        const char *name;
        std::optional<int> fileGeneration; // none: as the library wrote it
        std::optional<QVariant> setting; // none: no key
        bool reset;
    } cases[] = {
        { "this build's store, no key in the settings", std::nullopt, std::nullopt, false },
        { "this build's store, key emptied", std::nullopt, QString(), false },
        { "this build's store, settings of an older build", std::nullopt, 62, false },
        { "older store", 62, 63, true },
        { "newer store", 64, 63, true },
        { "store without a generation, settings current", 0, 63, false },
        { "store without a generation, no key in the settings", 0, std::nullopt, true },
        { "store without a generation, settings of an older build", 0, 62, true },
    };
    TestCoreConfiguration::configure(); // the first launch's reset is done with
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeStoreWithWaitingChanges(300, c.fileGeneration);
        {
            QSettings settings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta"));
            if (c.setting)
                settings.setValue(QStringLiteral("buildVersion"), *c.setting);
            else
                settings.remove(QStringLiteral("buildVersion"));
        }
        LogCapture capture;
        std::optional<ExpectLog> dropped;
        if (c.reset)
            dropped.emplace("orvanta.system", "300 changes not yet delivered");

        auto configuration = TestCoreConfiguration::configure();

        EXPECT_EQ(waitingChanges(), c.reset ? 0 : 300);
        EXPECT_EQ(configuration->syncCalls(), c.reset ? std::vector<bool> { false } : std::vector<bool> {});
        EXPECT_EQ(capture.contains("not yet delivered"), c.reset);
        EXPECT_EQ(storedGeneration().toInt(), 63); // the key is still kept for those who read it
        EXPECT_EQ(fileGeneration(), 63); // kept stores adopt it; fresh ones are made with it
    }
}

TEST(CoreManager, ResetOfAnOpenStoreLeavesAnEmptyStoreThatStillWorks)
{
    auto configuration = TestCoreConfiguration::configure();
    ASSERT_EQ(configuration->syncCalls().size(), 1u);

    // A store in use: its files exist and this process holds connections.
    Cache &cache = Cache::sharedInstance();
    ASSERT_TRUE(cache.save(Marker("before")));
    ASSERT_TRUE(QFileInfo::exists(storeFile()));
    ASSERT_TRUE(QFileInfo::exists(storeFile("-wal")));
    ASSERT_TRUE(QFileInfo::exists(storeFile("-shm")));
    const quint64 generation = CoreDataStackManager::sharedManager().storeGeneration();

    setFileGeneration(64); // a store of another generation
    RemoteLogCapture capture;
    auto next = TestCoreConfiguration::configure();

    EXPECT_FALSE(QFileInfo::exists(storeFile()));
    EXPECT_FALSE(QFileInfo::exists(storeFile("-shm")));
    EXPECT_FALSE(QFileInfo::exists(storeFile("-wal")));
    EXPECT_GT(CoreDataStackManager::sharedManager().storeGeneration(), generation); // closed through the store
    // Closing the last connection may already have taken the companions away,
    // which is no failure.
    EXPECT_TRUE(capture.logs().empty());
    EXPECT_EQ(next->syncCalls(), std::vector<bool> { false });

    // The next use makes a fresh store at the same place.
    EXPECT_EQ(cache.count(Query { .entity = Marker::entityName() }), 0);
    EXPECT_TRUE(cache.save(Marker("after")));
    EXPECT_TRUE(QFileInfo::exists(storeFile()));
}

// A journal left beside the next, fresh store would be replayed into it: every
// file goes on its own; a missing one is nothing to delete, a failure is
// reported and stops nothing.
TEST(CoreManager, AFailedRemovalIsReportedAndTheOtherStoreFilesStillGo)
{
    const struct {
        const char *name;
        std::function<void()> prepare;
        std::vector<int> codes;
    } cases[] = {
        { "no store file", [] { writeFile(storeFile("-shm")), writeFile(storeFile("-wal")); }, {} },
        { "no shm", [] { writeFile(storeFile()), writeFile(storeFile("-wal")); }, {} },
        { "a folder in place of the store",
            [] {
                QDir().mkpath(storeFile() + "/inside");
                writeFile(storeFile("-shm"));
                writeFile(storeFile("-wal"));
            },
            { ENOTEMPTY } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const QString temporary = temporaryFile();
        setStoredGeneration(62);
        RemoteLogCapture capture;
        std::optional<ExpectLog> expected;
        if (!c.codes.empty())
            expected.emplace("orvanta.system", removeFailed);

        auto configuration = TestCoreConfiguration::configure();

        EXPECT_EQ(QFileInfo::exists(storeFile()), !c.codes.empty());
        EXPECT_FALSE(QFileInfo::exists(storeFile("-shm")));
        EXPECT_FALSE(QFileInfo::exists(storeFile("-wal")));
        EXPECT_EQ(removalErrorCodes(capture), c.codes);
        EXPECT_FALSE(QFileInfo::exists(temporary));
        EXPECT_EQ(storedGeneration().toInt(), 63);
        EXPECT_EQ(configuration->syncCalls(), std::vector<bool> { false });
        QDir(storeFile()).removeRecursively();
    }
}

TEST(CoreManager, AFileInPlaceOfTheDataFolderIsLoggedAndNothingIsDeleted)
{
    writeFile(dataFolder(), "not a folder");
    const QString temporary = temporaryFile();
    RemoteLogCapture capture;

    auto configuration = TestCoreConfiguration::configure();

    const std::vector<QJsonObject> entries = capture.logsWithMessage(dataFolderFailed);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].value("properties").toObject(),
        QJsonObject({ { "error", "Failed to initialize applicationSupportDirectory." } }));
    EXPECT_EQ(entries[1].value("properties").toObject(), QJsonObject({ { "errorCode", 201 } }));
    EXPECT_EQ(capture.logs().size(), 2u);
    EXPECT_TRUE(QFileInfo(dataFolder()).isFile());
    EXPECT_TRUE(QFileInfo::exists(temporary));
    EXPECT_EQ(storedGeneration().toInt(), 63);
    EXPECT_EQ(configuration->syncCalls(), std::vector<bool> { false });
}

TEST(CoreManager, ASecondConfigurationReplacesTheFirstAndFindsTheGenerationCurrent)
{
    auto first = TestCoreConfiguration::configure();
    writeFile(storeFile());
    const QString temporary = temporaryFile();

    auto second = std::make_shared<TestCoreConfiguration>(DeviceType::Tablet, QStringLiteral("device-2"));
    CoreManager::configure(second);

    EXPECT_EQ(CoreManager::sharedConfiguration(), second);
    EXPECT_EQ(CoreManager::sharedConfiguration()->deviceId(), "device-2");
    EXPECT_EQ(first->syncCalls(), std::vector<bool> { false });
    EXPECT_TRUE(second->syncCalls().empty());
    EXPECT_TRUE(QFileInfo::exists(storeFile()));
    EXPECT_TRUE(QFileInfo::exists(temporary));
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

    const struct {
        DeviceType type;
        const char *name;
        DevicePlatform family;
    } types[] = { { DeviceType::Mobile, "mobile", DevicePlatform::iOS },
        { DeviceType::Tablet, "tablet", DevicePlatform::iOS }, { DeviceType::Desktop, "desktop", DevicePlatform::OSX },
        { DeviceType::Unknown, "unknown", DevicePlatform::Unknown } };
    for (const auto &[type, name, family] : types) {
        EXPECT_EQ(rawValue(type), name);
        EXPECT_EQ(deviceTypeFromRawValue(QString::fromLatin1(name)), type);
        EXPECT_EQ(devicePlatform(type), family) << name;
    }
    EXPECT_EQ(deviceTypeFromRawValue(u"Desktop"), std::nullopt);
    for (const auto &[platform, name] : { std::pair { DevicePlatform::OSX, "osx" }, { DevicePlatform::iOS, "ios" },
             { DevicePlatform::Unknown, "unknown" } }) {
        EXPECT_EQ(rawValue(platform), name);
        EXPECT_EQ(devicePlatformFromRawValue(QString::fromLatin1(name)), platform);
    }
    EXPECT_EQ(devicePlatformFromRawValue(u"OSX"), std::nullopt);
}
