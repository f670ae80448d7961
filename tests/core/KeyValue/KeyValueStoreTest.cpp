// Key-value records: the memory dictionary in front of the local store and
// the keychain, expiry, prefix removal and the moves of older secrets.
#include "KeyValue/KeyValueStore.h"
#include "KeyValue/MemoryKeychain.h"
#include "User/UserStore.h"

#include "support/LogCapture.h"
#include "support/RemoteLogCapture.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSettings>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

// A model value kept as its JSON object.
struct Checkpoint {
    QString cursor;
    qint64 count = 0;
    explicit Checkpoint(const QJsonObject &json)
        : cursor(json.value("cursor").toString())
        , count(json.value("count").toInteger())
    {
    }
    Checkpoint(QString c, qint64 n)
        : cursor(std::move(c))
        , count(n)
    {
    }
    QJsonObject json() const { return { { "cursor", cursor }, { "count", count } }; }
    bool operator==(const Checkpoint &) const = default;
};

// A keychain that refuses writes and removals, or counts reads, as the test
// needs.
class ScriptedKeychain : public MemoryKeychain {
public:
    KeychainRead get(const QString &key) override
    {
        ++reads;
        if (failReads)
            return { std::nullopt, KeychainError { "the keyring is locked" } };
        return MemoryKeychain::get(key);
    }
    std::optional<KeychainError> set(const QString &key, const QString &value) override
    {
        if (failWrites)
            return KeychainError { "the keyring refused the item" };
        return MemoryKeychain::set(key, value);
    }
    std::optional<KeychainError> remove(const QString &key) override
    {
        if (failWrites)
            return KeychainError { "the keyring refused the removal" };
        return MemoryKeychain::remove(key);
    }

    std::atomic<int> reads = 0;
    std::atomic<bool> failReads = false;
    std::atomic<bool> failWrites = false;
};

class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock = &VirtualClock::install(QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC));
        configuration = TestCoreConfiguration::configure();
        keychain = std::make_shared<ScriptedKeychain>();
        store = std::make_unique<KeyValueStore>(Cache::sharedInstance(), keychain);
    }

    // A new instance over the same store and keychain, as after a restart:
    // nothing in memory.
    std::unique_ptr<KeyValueStore> restarted() const
    {
        return std::make_unique<KeyValueStore>(Cache::sharedInstance(), keychain);
    }

    QDateTime now() const { return clock->currentDateTime(); }

    qint64 rows(const QString &key) const
    {
        return Cache::sharedInstance().count(
            Query { .entity = "KeyValue", .parameters = QueryParameters { { "key", key } } });
    }

    VirtualClock *clock = nullptr;
    std::shared_ptr<TestCoreConfiguration> configuration;
    std::shared_ptr<ScriptedKeychain> keychain;
    std::unique_ptr<KeyValueStore> store;
};

} // namespace

TEST_F(KeyValueStoreTest, StringsAndModelsAreKeptApartAndReplacedByKey)
{
    EXPECT_TRUE(store->save("server-config", Checkpoint("c1", 5)));
    EXPECT_TRUE(store->save("onboarding", QStringLiteral("done")));
    EXPECT_FALSE(store->save("onboarding", QStringLiteral("again"))); // a replacement
    EXPECT_EQ(rows("onboarding"), 1);

    const std::unique_ptr<KeyValueStore> fresh = restarted();
    for (KeyValueStore *reader : { store.get(), fresh.get() }) {
        EXPECT_EQ(reader->get("onboarding"), "again");
        EXPECT_EQ(reader->get<Checkpoint>("server-config"), Checkpoint("c1", 5));
        EXPECT_EQ(reader->get("server-config"), std::nullopt); // holds a model
        EXPECT_EQ(reader->get<Checkpoint>("onboarding"), std::nullopt); // holds a string
        EXPECT_EQ(reader->get("server-config", "fallback"), "fallback");
        EXPECT_EQ(reader->get("missing", QStringLiteral("fallback")), "fallback");
        EXPECT_EQ(reader->get("missing"), std::nullopt);
    }
}

TEST_F(KeyValueStoreTest, TheSessionTokenReadsBackFromTheKeychain)
{
    EXPECT_TRUE(store->saveKeychain(UserStore::authKey, "token-abc"));
    EXPECT_EQ(keychain->get(UserStore::authKey).value, "token-abc");
    EXPECT_EQ(restarted()->getKeychain(UserStore::authKey), "token-abc");
    EXPECT_EQ(KeyValueStore::sharedInstance().getKeychain("nothing-here"), std::nullopt);
}
