// The remote log and telemetry: the records built from each call, sampling,
// and the switch that stops recording.
#include "RemoteLogTest.h"

#include "Configuration/CoreManager.h"

#include "support/RemoteLogCapture.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Records stay queued: the network is unreachable throughout.
class RemoteRecords : public RemoteLogTest {
protected:
    // The start time has a 10 millisecond part on purpose: it must appear as ".010" in the
    // "created" texts, so a record that drops the fraction or its leading zero fails.
    RemoteRecords()
        : RemoteLogTest(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC))
    {
    }
    void SetUp() override
    {
        // The base SetUp has to run first. It assigns random, monitor and network, which are null
        // until then and which the next two calls dereference; it also sets the Highest fallback
        // that is replaced here.
        RemoteLogTest::SetUp();
        random->setFallback(ScriptedRandom::Fallback::Lowest);
        goOffline();
    }
    // The count is read through state(), which drains the analytics queue and then reads on that
    // queue, so records from earlier calls in the test are counted.
    int queued(RecordPoster &poster) { return state(poster).queued; }
};

} // namespace

TEST_F(RemoteRecords, ALogRecordCarriesTheCallThisDeviceAndTheMomentOfTheCall)
{
    // The fields that the configuration from SetUp puts into every record; they are merged into
    // each case's expected object below.
    const QJsonObject device { { "os", "osx" }, { "device", "desktop" }, { "version", 23 } };
    const struct {
        const char *name;
        std::optional<QJsonObject> properties;
        std::optional<QJsonValue> account; // expected "account"
        // nullopt means the record has no "properties" key at all, while an empty object means the
        // key is there and empty. A call with only { account: 42 } expects the empty object,
        // because the account moves to the top level and leaves nothing behind.
        std::optional<QJsonObject> rest; // expected "properties"
    } cases[] = {
        { "no properties", std::nullopt, std::nullopt, std::nullopt },
        { "account and another key", QJsonObject { { "account", "acc-1" }, { "box", "inbox" } }, QJsonValue("acc-1"),
            QJsonObject { { "box", "inbox" } } },
        { "only an account, of any kind", QJsonObject { { "account", 42 } }, QJsonValue(42), QJsonObject {} },
        { "no account", QJsonObject { { "count", 3 }, { "ids", QJsonArray { "a", "b" } } }, std::nullopt,
            QJsonObject { { "count", 3 }, { "ids", QJsonArray { "a", "b" } } } },
        { "empty properties", QJsonObject {}, std::nullopt, QJsonObject {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so that the check for exactly one record counts this case's
        // call alone.
        RemoteLogCapture capture;
        Logger::instance().log(LogLevel::Warn, QStringLiteral("Sync stalled: ü ✓"), c.properties);

        const std::vector<RemoteRecord> records = capture.records();
        // This has to be an ASSERT: with no record, reading records[0] below would be out of
        // bounds.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].path, "v1/logs");
        QJsonObject expected { { "level", "warn" }, { "message", "Sync stalled: ü ✓" },
            { "created", "2024-05-06T07:08:09.010Z" } };
        for (auto it = device.begin(); it != device.end(); ++it)
            expected.insert(it.key(), it.value());
        if (c.account)
            expected.insert("account", *c.account);
        if (c.rest)
            expected.insert("properties", *c.rest);
        // Whole objects are compared, so an unexpected key fails just as a missing or wrong one
        // does. This is what proves that "account" and "properties" are absent when the case gives
        // none.
        EXPECT_EQ(records[0].record, expected);
    }

    // Every level under its own name; the moment is that of the call.
    clock->advance(1.5);
    RemoteLogCapture capture;
    for (LogLevel level : { LogLevel::Error, LogLevel::Warn, LogLevel::Info, LogLevel::Debug })
        Logger::instance().log(level, QStringLiteral("m"));
    QStringList levels;
    for (const QJsonObject &record : capture.logs()) {
        levels << record.value("level").toString();
        // The start 07:08:09.010 plus the 1.5 seconds the clock was advanced. All four records
        // share it because virtual time stands still between the calls.
        EXPECT_EQ(record.value("created").toString(), "2024-05-06T07:08:10.510Z");
    }
    EXPECT_EQ(levels, QStringList({ "error", "warn", "info", "debug" }));
    // The way back from text to level matches the exact lower-case name that the records use.
    // Another letter case or a longer word gives no level instead of a nearest match.
    EXPECT_EQ(logLevelFromRawValue(u"warn"), LogLevel::Warn);
    EXPECT_EQ(logLevelFromRawValue(u"Warn"), std::nullopt);
    EXPECT_EQ(logLevelFromRawValue(u"warning"), std::nullopt);
}

TEST_F(RemoteRecords, ATelemetryRecordHasNoLevelNoPropertiesAndAnAccountOnlyWhenGiven)
{
    RemoteLogCapture capture;
    // Properties are passed here only to show that they leave no trace: the expected object below
    // has no "properties" key.
    Telemetry::instance().log(
        QStringLiteral("client.gmail.sync.queued"), 17, QStringLiteral("acc-9"), QJsonObject { { "ignored", true } });
    Telemetry::instance().log(QStringLiteral("client.imap.sync.queued"), 0);

    const std::vector<RemoteRecord> records = capture.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].path, "v1/telemetry");
    const QJsonObject common { { "os", "osx" }, { "device", "desktop" }, { "version", 23 },
        { "created", "2024-05-06T07:08:09.010Z" } };
    QJsonObject first = common;
    first.insert("name", "client.gmail.sync.queued");
    first.insert("value", 17);
    first.insert("account", "acc-9");
    EXPECT_EQ(records[0].record, first);
    QJsonObject second = common;
    second.insert("name", "client.imap.sync.queued");
    // A value of zero is still written out. Leaving it out as if it were a default would fail the
    // comparison.
    second.insert("value", 0);
    EXPECT_EQ(records[1].record, second);
    // Qt reports every JSON number as a double, whole numbers included, so this tells a number
    // from a string or a null.
    EXPECT_TRUE(records[1].record.value("value").isDouble()); // a JSON number
}

// About one sampled call in ten is recorded: the one whose draw below ten is
// nine, whatever came before.
TEST_F(RemoteRecords, SampledCallsAreRecordedOnlyForTheDrawOfNine)
{
    RemoteLogCapture capture;
    // One scripted draw for each sampled call, in order. The nines stand at positions 0, 3 and 4,
    // and those are the calls whose messages must arrive.
    const quint32 draws[] = { 9, 0, 8, 9, 9, 5 };
    for (quint32 draw : draws)
        random->push(draw);
    // The final true asks for sampling. Without it, as in the call after the loop, the record is
    // made unconditionally.
    for (int i = 0; i < 6; ++i)
        Logger::instance().log(LogLevel::Info, QStringLiteral("sampled %1").arg(i), std::nullopt, true);
    Logger::instance().log(LogLevel::Info, QStringLiteral("always")); // draws nothing

    QStringList messages;
    for (const QJsonObject &record : capture.logs())
        messages << record.value("message").toString();
    EXPECT_EQ(messages, QStringList({ "sampled 0", "sampled 3", "sampled 4", "always" }));
    // Six draws, each below ten. A seventh entry would mean that the unsampled call had used up a
    // draw too, shifting the script for later sampled calls.
    EXPECT_EQ(random->bounds(), std::vector<quint32>(6, 10));
    EXPECT_EQ(queued(RecordPoster::logs()), 4);
}

TEST_F(RemoteRecords, StoppingTrackingEndsRecordingOfThatKindOnly)
{
    RemoteLogCapture capture;
    Logger::instance().log(LogLevel::Info, QStringLiteral("before"));
    Logger::stopTracking();
    EXPECT_FALSE(Logger::enabled());
    Logger::instance().log(LogLevel::Error, QStringLiteral("after"));
    // The switch applies to sampled calls as well as to plain ones.
    Logger::instance().log(LogLevel::Error, QStringLiteral("after, sampled"), std::nullopt, true);
    Telemetry::instance().log(QStringLiteral("still.counted"), 1);

    // The first log call was made before the switch, so it is the one record expected; the ASSERT
    // protects the index on the next line.
    ASSERT_EQ(capture.logs().size(), 1u);
    EXPECT_EQ(capture.logs()[0].value("message"), "before");
    EXPECT_EQ(capture.telemetry().size(), 1u);
    EXPECT_EQ(queued(RecordPoster::logs()), 1); // what was queued before stays queued

    Telemetry::stopTracking();
    Telemetry::instance().log(QStringLiteral("not.counted"), 2);
    EXPECT_EQ(capture.telemetry().size(), 1u);
    // The telemetry record made before its own switch stays queued, just as the log record did.
    EXPECT_EQ(queued(RecordPoster::telemetry()), 1);
}

// SetUp has already configured a desktop core, but without logging, so no record has asked for the
// device yet. The tablet configuration must therefore be set before the first call here: a record
// made earlier would fix the desktop values for the rest of the process.
TEST_F(RemoteRecords, AMobileConfigurationNamesItsPlatformAndType)
{
    // The device record is built once per process, from the first
    // configuration that a record needed.
    CoreManager::configure(std::make_shared<TestCoreConfiguration>(DeviceType::Tablet));
    RemoteLogCapture capture;
    Telemetry::instance().log(QStringLiteral("n"), 1);
    ASSERT_EQ(capture.telemetry().size(), 1u);
    EXPECT_EQ(capture.telemetry()[0].value("os"), "ios");
    EXPECT_EQ(capture.telemetry()[0].value("device"), "tablet");
}

TEST_F(RemoteRecords, EachKindKeepsTheNewestThousandWhileNothingIsSent)
{
    // Five calls more than the queue may hold, made offline so that none can leave by being sent.
    // The count must end at the limit, not five above it.
    for (int i = 0; i < RecordPoster::maxQueued + 5; ++i)
        Logger::instance().log(LogLevel::Debug, QStringLiteral("m%1").arg(i));
    for (int i = 0; i < 10; ++i)
        Telemetry::instance().log(QStringLiteral("t"), i);
    EXPECT_EQ(queued(RecordPoster::logs()), RecordPoster::maxQueued);
    // Telemetry has a queue of its own: its ten records are all kept although the log queue is
    // already full.
    EXPECT_EQ(queued(RecordPoster::telemetry()), 10);
}
