// The keychain backends: the desktop's Secret Service for real (GNOME Keyring
// on a private session bus), and the fallback to memory when none answers.
#include "Base/Network/SessionToken.h"
#include "KeyValue/KeyValueStore.h"
#include "KeyValue/MemoryKeychain.h"
#include "KeyValue/SecretServiceKeychain.h"

#include "support/LogCapture.h"
#include "support/SecretServiceSession.h"
#include "support/TestCoreConfiguration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <libsecret/secret.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Whether any file under the test's home holds text, in UTF-8.
bool homeHolds(const QString &text)
{
    // Hidden is set because per-user data tends to sit in dot directories, which the filter would
    // otherwise leave out. A file that cannot be opened counts as not holding the text.
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            return true;
    }
    return false;
}

// An item of another program in the same keyring, under an attribute that
// happens to match ours.
const SecretSchema *otherSchema()
{
    // Built on the first call and kept until the process ends, since every store and lookup passes
    // this same pointer. The empty braces zero the rest of the attribute table; libsecret takes an
    // entry without a name as its end.
    static const SecretSchema *schema = [] {
        auto *made = new SecretSchema {};
        made->name = "org.example.OtherMailer";
        // Without flags, libsecret matches the schema name along with the attributes, so a lookup
        // here finds items of this schema alone.
        made->flags = SECRET_SCHEMA_NONE;
        made->attributes[0] = { "service", SECRET_SCHEMA_ATTRIBUTE_STRING };
        return made;
    }();
    return schema;
}

bool storeOtherItem(const char *secret)
{
    GError *error = nullptr;
    // The null after the secret is the cancellable; the last one ends the list of attribute names
    // and values.
    const gboolean stored = secret_password_store_sync(otherSchema(), SECRET_COLLECTION_DEFAULT, "other program",
        secret, nullptr, &error, "service", "Orvanta", nullptr);
    // The error text is dropped, as the returned flag already tells the caller. g_error_free must
    // not get a null pointer, hence the test.
    if (error)
        g_error_free(error);
    return stored;
}

std::optional<QString> otherItem()
{
    GError *error = nullptr;
    // Null comes back both when nothing matches and when the call fails; callers see nullopt for
    // either.
    gchar *secret = secret_password_lookup_sync(otherSchema(), nullptr, &error, "service", "Orvanta", nullptr);
    if (error)
        g_error_free(error);
    if (!secret)
        return std::nullopt;
    const QString value = QString::fromUtf8(secret);
    // Copied into the QString first, because this call wipes and frees libsecret's buffer.
    secret_password_free(secret);
    return value;
}

} // namespace

TEST(SystemKeychain, WithoutASecretServiceSaysSoAndKeepsSecretsInMemoryOnly)
{
    // With a bus address set, the call below could reach a running service and the fallback would
    // go untested.
    ASSERT_FALSE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
    ExpectLog warning(QStringLiteral("orvanta.system"), QStringLiteral("in memory only until it quits"));

    const std::shared_ptr<Keychain> keychain = Keychain::systemKeychain();
    ASSERT_NE(std::dynamic_pointer_cast<MemoryKeychain>(keychain), nullptr);
    EXPECT_EQ(keychain->set("accountToken-acc1", "unsaved-secret-1"), std::nullopt);
    EXPECT_EQ(keychain->get("accountToken-acc1").value, "unsaved-secret-1");
    EXPECT_FALSE(homeHolds("unsaved-secret-1"));
}

TEST(SecretService, KeepsOurItemsInTheKeyringAndRemovesOnlyThose)
{
    // Declared before the keychain, so that it is destroyed after it and the bus outlives the
    // connection.
    SecretServiceSession session;
    ASSERT_TRUE(session.isRunning()) << session.error().toStdString();
    QString reason;
    const std::shared_ptr<SecretServiceKeychain> keychain = SecretServiceKeychain::connect(&reason);
    ASSERT_NE(keychain, nullptr) << reason.toStdString();
    // Stored ahead of our items, so that removeAll() below has a foreign item to spare.
    ASSERT_TRUE(storeOtherItem("other-programs-secret"));

    // A slash and a blank in a key, a value outside ASCII and one of 4096 characters have to come
    // back unaltered.
    const struct {
        QString key;
        QString secret;
    } items[] = {
        { SessionToken::keychainKey, "session-token-1" },
        { "accountToken-a/b c", QString::fromUtf8("jeton-ä-✓") },
        { "accountToken-2", QString(4096, QLatin1Char('x')) },
    };
    for (const auto &item : items)
        EXPECT_EQ(keychain->set(item.key, item.secret), std::nullopt) << item.key.toStdString();
    EXPECT_EQ(keychain->set("accountToken-2", "replaced"), std::nullopt);

    EXPECT_EQ(keychain->get(SessionToken::keychainKey).value, "session-token-1");
    EXPECT_EQ(keychain->get("accountToken-a/b c").value, QString::fromUtf8("jeton-ä-✓"));
    EXPECT_EQ(keychain->get("accountToken-2").value, "replaced");
    // An absent key is told apart from a failed read: no value, but no error either.
    const KeychainRead missing = keychain->get("accountToken-missing");
    EXPECT_EQ(missing.value, std::nullopt);
    EXPECT_FALSE(missing.error.has_value());
    // Sorted so that the keyring's own order does not matter. Four calls to set() leave three
    // keys, since the second write to accountToken-2 replaced the first.
    QStringList keys = keychain->keys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({ "accountToken-2", "accountToken-a/b c", QString(SessionToken::keychainKey) }));

    // A second connection sees the same items; the keyring keeps them
    // encrypted on disk.
    EXPECT_EQ(SecretServiceKeychain::connect()->get(SessionToken::keychainKey).value, "session-token-1");
    EXPECT_FALSE(homeHolds("session-token-1"));

    EXPECT_EQ(keychain->remove("accountToken-2"), std::nullopt);
    EXPECT_EQ(keychain->get("accountToken-2").value, std::nullopt);
    EXPECT_EQ(keychain->remove("accountToken-2"), std::nullopt); // nothing there: no failure

    EXPECT_EQ(keychain->removeAll(), std::nullopt);
    EXPECT_TRUE(keychain->keys().isEmpty());
    EXPECT_EQ(keychain->get(SessionToken::keychainKey).value, std::nullopt);
    EXPECT_EQ(otherItem(), "other-programs-secret"); // not ours, not touched
}

TEST(SecretService, ServesTheKeyValueStoreAcrossInstances)
{
    SecretServiceSession session;
    ASSERT_TRUE(session.isRunning()) << session.error().toStdString();
    TestCoreConfiguration::configure();
    const std::shared_ptr<Keychain> keychain = Keychain::systemKeychain();
    // The same call gives a MemoryKeychain when no bus address is set.
    ASSERT_NE(std::dynamic_pointer_cast<SecretServiceKeychain>(keychain), nullptr);

    KeyValueStore store(Cache::sharedInstance(), keychain);
    EXPECT_TRUE(store.saveKeychain(SessionToken::keychainKey, "session-token-2"));
    // A second store over its own connection has to find what the first one saved.
    EXPECT_EQ(
        KeyValueStore(Cache::sharedInstance(), SecretServiceKeychain::connect()).getKeychain(SessionToken::keychainKey),
        "session-token-2");
    store.clear();
    // clear() has to reach the keychain too: a new store on the same connection finds nothing.
    EXPECT_EQ(KeyValueStore(Cache::sharedInstance(), keychain).getKeychain(SessionToken::keychainKey), std::nullopt);
}
