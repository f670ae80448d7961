// Key-value records: the memory dictionary in front of the local store and
// the keychain, expiry, prefix removal and the moves of older secrets.
#include "KeyValue/KeyValueStore.h"
#include "Base/Network/SessionToken.h"
#include "KeyValue/MemoryKeychain.h"

#include "support/LogCapture.h"
#include "support/RemoteLogCapture.h"
#include "support/ScriptedKeychain.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSettings>

#include <atomic>
#include <functional>
#include <thread>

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

QSettings defaults()
{
    return QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta"));
}

// A store that cannot be opened: every Cache call fails and says so.
class UnopenableStore final : public ManagedPrivateQueueContext {
public:
    QUrl storeURL() override { return QUrl::fromLocalFile("/nonexistent/orvanta.sqlite"); }
    ContextOrError createPrivateQueueContext() override
    {
        return StoreError { StoreError::sqliteDomain(), 14, QStringLiteral("unable to open database file") };
    }
    bool runWithStoreClosed(const std::function<void()> &) override { return false; }
};

const QString systemCategory = QStringLiteral("orvanta.system");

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
    EXPECT_TRUE(store->saveKeychain(SessionToken::keychainKey, "token-abc"));
    EXPECT_EQ(keychain->get(SessionToken::keychainKey).value, "token-abc");
    EXPECT_EQ(restarted()->getKeychain(SessionToken::keychainKey), "token-abc");
    EXPECT_EQ(KeyValueStore::sharedInstance().getKeychain("nothing-here"), std::nullopt);
}

// After every write through one instance, what it serves (memory first) and
// what the local store holds (read by a fresh instance) are the same.
TEST_F(KeyValueStoreTest, MemoryAndStoreAgreeAfterEveryWrite)
{
    const QStringList keys { "team-1", "Team-2", "my-team-3", QString::fromUtf8("tëam-4"), "teams",
        "apiSyncHistory-contacts-full", "other" };
    auto agree = [&](const char *step) {
        SCOPED_TRACE(step);
        const std::unique_ptr<KeyValueStore> fresh = restarted();
        for (const QString &key : keys) {
            EXPECT_EQ(store->get(key, true), fresh->get(key, true)) << key.toStdString();
            EXPECT_EQ(store->get<Checkpoint>(key, true), fresh->get<Checkpoint>(key, true)) << key.toStdString();
        }
    };
    auto present = [&] {
        QStringList found;
        for (const QString &key : keys) {
            if (store->get(key, true) || store->get<Checkpoint>(key, true))
                found << key;
        }
        return found;
    };

    for (const QString &key : keys)
        store->save(key, QStringLiteral("value of ") + key);
    store->save("apiSyncHistory-contacts-full", Checkpoint("cursor-1", 10), now() - 1s); // expired
    agree("saved");
    EXPECT_EQ(present(), keys);

    store->save("team-1", QStringLiteral("replaced"));
    agree("replaced");

    // The store's rule: the text anywhere in the key, ignoring case and
    // diacritics; memory follows it.
    EXPECT_TRUE(store->removePrefix("team-"));
    agree("prefix removed");
    EXPECT_EQ(present(), QStringList({ "teams", "apiSyncHistory-contacts-full", "other" }));

    EXPECT_TRUE(store->removePrefix(""));
    agree("empty prefix");
    EXPECT_EQ(present(), QStringList({ "teams", "apiSyncHistory-contacts-full", "other" }));

    EXPECT_TRUE(store->removePrefix("CONTACTS"));
    agree("prefix in another case");
    EXPECT_EQ(present(), QStringList({ "teams", "other" }));

    EXPECT_TRUE(store->remove("other"));
    agree("removed");
    EXPECT_TRUE(store->save("other", Checkpoint("c", 1), now() + 1h));
    agree("saved again as a model");
    EXPECT_EQ(present(), QStringList({ "teams", "other" }));
}

TEST_F(KeyValueStoreTest, ExpiryStartsStrictlyAfterItsMomentAndReadingNeverDeletes)
{
    const struct {
        const char *key;
        Duration offset;
        bool expired;
    } cases[] = {
        { "reauth-a", -1ms, true },
        { "reauth-b", 0ms, false },
        { "reauth-c", 1ms, false },
        { "reauth-d", -24h, true },
    };
    for (const auto &c : cases)
        store->save(c.key, QStringLiteral("true"),
            now().addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(c.offset).count()));
    store->save("integrations", Checkpoint("i", 2), now() - 1ms);

    const std::unique_ptr<KeyValueStore> fresh = restarted();
    for (KeyValueStore *reader : { store.get(), fresh.get() }) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.key);
            EXPECT_EQ(reader->get(c.key), c.expired ? std::nullopt : std::optional<QString>("true"));
            EXPECT_EQ(reader->get(c.key, "default"), c.expired ? "default" : "true");
            EXPECT_EQ(reader->get(c.key, true), "true"); // stale reads ignore expiry
            EXPECT_EQ(rows(c.key), 1); // still stored
        }
        EXPECT_EQ(reader->get<Checkpoint>("integrations"), std::nullopt);
        EXPECT_EQ(reader->get<Checkpoint>("integrations", true), Checkpoint("i", 2));
    }

    clock->advance(2ms); // every marker but none has now passed its moment
    EXPECT_EQ(store->get("reauth-b"), std::nullopt);
    EXPECT_EQ(store->get("reauth-c"), std::nullopt);
    EXPECT_EQ(rows("reauth-c"), 1);
}

TEST_F(KeyValueStoreTest, AFailedStoreWriteIsReportedAndMemoryServesTheValueForTheProcess)
{
    ExpectLog failure(systemCategory, "Error: ");
    KeyValueStore broken(Cache(std::make_shared<UnopenableStore>()), keychain);

    EXPECT_FALSE(broken.save("check-updates", QStringLiteral("true"), now() + 3h));
    EXPECT_EQ(broken.get("check-updates"), "true");
    EXPECT_FALSE(broken.save("currentUser", Checkpoint("u", 1)));
    EXPECT_EQ(broken.get<Checkpoint>("currentUser"), Checkpoint("u", 1));
    EXPECT_EQ(broken.get("never-written"), std::nullopt); // a failed read is absent
    EXPECT_FALSE(broken.remove("check-updates"));
    EXPECT_EQ(broken.get("check-updates"), std::nullopt);
    EXPECT_FALSE(broken.removePrefix("current"));
    EXPECT_EQ(broken.get<Checkpoint>("currentUser"), std::nullopt);
    EXPECT_GE(failure.matched(), 1);
}

// Threads writing, removing and reading the same keys at once: nothing breaks,
// and once they are done this instance's memory matches the store.
TEST_F(KeyValueStoreTest, ConcurrentCallersLeaveMemoryAndStoreInAgreement)
{
    const QStringList keys { "k0", "k1", "k2" };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 60; ++i) {
                const QString &key = keys[(i + t) % keys.size()];
                switch ((i + t) % 4) {
                case 0:
                    store->save(key, QStringLiteral("t%1-%2").arg(t).arg(i));
                    break;
                case 1:
                    store->remove(key);
                    break;
                case 2:
                    store->get(key);
                    break;
                case 3:
                    store->save(key, Checkpoint(QStringLiteral("t%1").arg(t), i));
                    break;
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const std::unique_ptr<KeyValueStore> fresh = restarted();
    for (const QString &key : keys) {
        EXPECT_EQ(store->get(key), fresh->get(key)) << key.toStdString();
        EXPECT_EQ(store->get<Checkpoint>(key), fresh->get<Checkpoint>(key)) << key.toStdString();
        EXPECT_LE(rows(key), 1);
    }
}

TEST_F(KeyValueStoreTest, AReadDuringARemovalDoesNotBringTheRecordBack)
{
    // A read that misses memory while the row is still in the store must not
    // put the row back into memory once the removal has gone by.
    const struct {
        const char *name;
        std::function<void(KeyValueStore &)> remove;
    } cases[] = {
        { "remove", [](KeyValueStore &kv) { kv.remove(QStringLiteral("apiSyncHistory-history2")); } },
        { "removePrefix", [](KeyValueStore &kv) { kv.removePrefix(QStringLiteral("apiSyncHistory-history")); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 40; ++round) {
            store->save(QStringLiteral("apiSyncHistory-history2"), QStringLiteral("500"));
            std::atomic<bool> removed = false;
            std::thread reader([&] {
                while (!removed.load())
                    store->get(QStringLiteral("apiSyncHistory-history2"));
            });
            c.remove(*store);
            removed = true;
            reader.join();
            ASSERT_EQ(store->get(QStringLiteral("apiSyncHistory-history2")), std::nullopt) << "round " << round;
        }
    }
}

TEST_F(KeyValueStoreTest, ARefusedKeychainWriteIsLoggedWithoutTheSecretAndMemoryKeepsIt)
{
    LogCapture logs;
    RemoteLogCapture remote;
    keychain->failWrites = true;

    EXPECT_FALSE(store->saveKeychain("accountToken-acc1", "secret-value-1", now() + 1h));
    const std::vector<QJsonObject> entries = remote.logsWithMessage("Failed to save keychain token");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].value("level"), "error");
    EXPECT_EQ(entries[0].value("properties").toObject(),
        QJsonObject({ { "key", "accountToken-acc1" }, { "error", "the keyring refused the item" } }));
    EXPECT_FALSE(defaults().contains("accountToken-acc1")); // no expiry for a secret not kept

    EXPECT_EQ(store->getKeychain("accountToken-acc1"), "secret-value-1");
    EXPECT_EQ(restarted()->getKeychain("accountToken-acc1"), std::nullopt);

    EXPECT_FALSE(store->removeKeychain("accountToken-acc1"));
    EXPECT_EQ(remote.logsWithMessage("Failed to remove keychain token").size(), 1u);
    EXPECT_EQ(store->getKeychain("accountToken-acc1"), std::nullopt); // gone from memory anyway

    EXPECT_FALSE(remote.anyContains("secret-value-1"));
    EXPECT_FALSE(logs.anyContains("secret-value-1"));
}

// Saved with an expiry, a secret reads as absent after a restart once the date
// has passed, without asking the keychain; a stale read still finds it.
TEST_F(KeyValueStoreTest, ASecretsExpiryDateOutlivesTheProcess)
{
    EXPECT_TRUE(store->saveKeychain("accountToken-acc2", "provider-token", now() + 1h));
    EXPECT_EQ(defaults().value("accountToken-acc2").toDateTime(), now() + 1h);
    EXPECT_EQ(store->getKeychain("accountToken-acc2"), "provider-token");

    clock->advance(30min);
    EXPECT_EQ(restarted()->getKeychain("accountToken-acc2"), "provider-token");
    clock->advance(31min);
    EXPECT_EQ(store->getKeychain("accountToken-acc2"), std::nullopt); // memory knows the date too

    const std::unique_ptr<KeyValueStore> later = restarted();
    const int reads = keychain->reads;
    EXPECT_EQ(later->getKeychain("accountToken-acc2"), std::nullopt);
    EXPECT_EQ(keychain->reads, reads);
    EXPECT_EQ(later->getKeychain("accountToken-acc2", true), "provider-token");
    // Read stale first, the secret still expires for a later fresh read.
    EXPECT_EQ(later->getKeychain("accountToken-acc2"), std::nullopt);
    EXPECT_EQ(restarted()->getKeychain("accountToken-acc2", true), "provider-token");
}

TEST_F(KeyValueStoreTest, SavingASecretWithoutExpiryDropsItsOldDate)
{
    EXPECT_TRUE(store->saveKeychain("accountToken-acc3", "first", now() + 1h));
    EXPECT_TRUE(store->saveKeychain("accountToken-acc3", "second"));
    EXPECT_FALSE(defaults().contains("accountToken-acc3"));
    clock->advance(2h);
    EXPECT_EQ(restarted()->getKeychain("accountToken-acc3"), "second");

    // A removed secret takes its date along.
    EXPECT_TRUE(store->saveKeychain("accountToken-acc4", "t", now() + 1h));
    EXPECT_TRUE(store->removeKeychain("accountToken-acc4"));
    EXPECT_FALSE(defaults().contains("accountToken-acc4"));
    EXPECT_EQ(keychain->get("accountToken-acc4").value, std::nullopt);
}

// Secrets an earlier version kept in the local store move into the keychain
// on their first read, once. (The session token's older place is the
// session seam's: tests/core/Base/Network/SessionTest.cpp.)
TEST_F(KeyValueStoreTest, AnOlderSecretMovesFromTheLocalStoreWithoutItsExpiry)
{
    restarted()->save("accountToken-old", QStringLiteral("row-secret"), now() + 1h);
    restarted()->save("accountToken-expired", QStringLiteral("old-secret"), now() - 1s);
    ASSERT_EQ(rows("accountToken-old"), 1);

    EXPECT_EQ(store->getKeychain("accountToken-old"), "row-secret");
    EXPECT_EQ(keychain->get("accountToken-old").value, "row-secret");
    EXPECT_FALSE(defaults().contains("accountToken-old"));
    EXPECT_EQ(rows("accountToken-old"), 0);
    clock->advance(2h);
    EXPECT_EQ(restarted()->getKeychain("accountToken-old"), "row-secret");

    EXPECT_EQ(store->getKeychain("accountToken-expired"), std::nullopt);
    EXPECT_EQ(rows("accountToken-expired"), 1);
    EXPECT_EQ(store->getKeychain("accountToken-expired", true), "old-secret"); // the record now in memory
    EXPECT_EQ(rows("accountToken-expired"), 1);
    EXPECT_EQ(restarted()->getKeychain("accountToken-expired", true), "old-secret");
    EXPECT_EQ(rows("accountToken-expired"), 0);

    // A record holding a model is no secret.
    restarted()->save("accountToken-model", Checkpoint("c", 1));
    EXPECT_EQ(store->getKeychain("accountToken-model"), std::nullopt);
    EXPECT_EQ(rows("accountToken-model"), 1);
}

TEST_F(KeyValueStoreTest, TheStringReadOfASecretSeesOnlyThisInstancesMemory)
{
    EXPECT_TRUE(store->saveKeychain("accountToken-acc5", "in-memory"));
    EXPECT_EQ(store->get("accountToken-acc5"), "in-memory");
    EXPECT_EQ(restarted()->get("accountToken-acc5"), std::nullopt);
    EXPECT_EQ(rows("accountToken-acc5"), 0); // secrets never reach the local store
}

TEST_F(KeyValueStoreTest, ClearForgetsRecordsSecretsAndTheirDatesButNoOtherSettings)
{
    const QDateTime unrelatedDate = now() - 1h;
    defaults().setValue("lastReviewPrompt", unrelatedDate);
    store->save("currentUser", Checkpoint("u", 1));
    store->save("reauth-a", QStringLiteral("true"), now() + 5min);
    store->saveKeychain(SessionToken::keychainKey, "session-token");
    store->saveKeychain("accountToken-acc6", "provider-token", now() + 1h);

    store->clear();

    const std::unique_ptr<KeyValueStore> fresh = restarted();
    for (KeyValueStore *reader : { store.get(), fresh.get() }) {
        EXPECT_EQ(reader->get<Checkpoint>("currentUser", true), std::nullopt);
        EXPECT_EQ(reader->get("reauth-a", true), std::nullopt);
        EXPECT_EQ(reader->getKeychain(SessionToken::keychainKey, true), std::nullopt);
        EXPECT_EQ(reader->getKeychain("accountToken-acc6", true), std::nullopt);
    }
    EXPECT_TRUE(keychain->keys().isEmpty());
    EXPECT_FALSE(defaults().contains("accountToken-acc6"));
    EXPECT_EQ(defaults().value("lastReviewPrompt").toDateTime(), unrelatedDate);
    EXPECT_EQ(defaults().value("buildVersion").toInt(), 63);
}
