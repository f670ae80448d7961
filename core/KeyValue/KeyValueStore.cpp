#include "KeyValue/KeyValueStore.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Store/TextFolding.h"
#include "Configuration/CoreManager.h"
#include "SupportingFiles/Logger.h"

#include <QSettings>

namespace orvanta {

namespace {

Query keyQuery(const QString &key)
{
    return Query { .entity = KeyValue::entityName(), .parameters = QueryParameters { { QStringLiteral("key"), key } } };
}

QDateTime now()
{
    return TimeSource::instance().currentDateTime();
}

// The expiry date kept for a keychain secret, if a date is stored.
std::optional<QDateTime> expiryDate(const QString &key)
{
    const QVariant stored = CoreManager::sharedConfiguration()->userDefaults()->value(key);
    if (stored.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    return stored.toDateTime();
}

void logKeychainFailure(const QString &message, const QString &key, const KeychainError &error)
{
    Logger::instance().log(LogLevel::Error, message,
        QJsonObject { { QStringLiteral("key"), key }, { QStringLiteral("error"), error.description } });
}

constexpr int keyFolding = TextFolding::CaseInsensitive | TextFolding::DiacriticInsensitive;

} // namespace

KeyValueStore::KeyValueStore(Cache cache)
    : KeyValueStore(std::move(cache), Keychain::defaultKeychain())
{
}

KeyValueStore::KeyValueStore(Cache cache, std::shared_ptr<Keychain> keychain)
    : m_cache(std::move(cache))
    , m_keychain(std::move(keychain))
{
}

std::optional<KeyValue> KeyValueStore::memoryRecord(const QString &key) const
{
    std::lock_guard lock(m_memoryLock);
    const auto found = m_memoryStore.constFind(key);
    if (found == m_memoryStore.constEnd())
        return std::nullopt;
    return found.value();
}

void KeyValueStore::setMemory(const KeyValue &record)
{
    std::lock_guard lock(m_memoryLock);
    m_memoryStore.insert(record.key, record);
    ++m_writes;
}

void KeyValueStore::eraseMemory(const QString &key)
{
    std::lock_guard lock(m_memoryLock);
    m_memoryStore.remove(key);
    ++m_writes;
}

void KeyValueStore::keepRead(const KeyValue &record, quint64 writesBefore)
{
    // A write that came in between may already have replaced or removed what
    // was read; keeping the read would make memory disagree with the store.
    std::lock_guard lock(m_memoryLock);
    if (m_writes == writesBefore && !m_memoryStore.contains(record.key))
        m_memoryStore.insert(record.key, record);
}

quint64 KeyValueStore::writesSoFar() const
{
    std::lock_guard lock(m_memoryLock);
    return m_writes;
}

std::optional<KeyValue> KeyValueStore::fetch(const QString &key)
{
    if (std::optional<KeyValue> record = memoryRecord(key))
        return record;
    const quint64 writesBefore = writesSoFar();
    std::optional<KeyValue> record = m_cache.fetchSingle<KeyValue>(keyQuery(key));
    if (!record)
        return std::nullopt;
    keepRead(*record, writesBefore);
    return record;
}

std::optional<KeyValue> KeyValueStore::freshRecord(const QString &key, bool stale)
{
    std::optional<KeyValue> record = fetch(key);
    if (!record || (!stale && record->isExpired(now())))
        return std::nullopt;
    return record;
}

std::optional<QString> KeyValueStore::get(const QString &key, bool stale)
{
    const std::optional<KeyValue> record = freshRecord(key, stale);
    if (!record)
        return std::nullopt;
    return record->string;
}

QString KeyValueStore::get(const QString &key, const QString &defaultTo, bool stale)
{
    return get(key, stale).value_or(defaultTo);
}

bool KeyValueStore::write(const KeyValue &record)
{
    std::lock_guard writing(m_writeLock);
    setMemory(record);
    return m_cache.save(record);
}

bool KeyValueStore::save(const QString &key, const QString &value, const std::optional<QDateTime> &expiration)
{
    return write(KeyValue(key, std::nullopt, value, expiration));
}

bool KeyValueStore::remove(const QString &key)
{
    std::lock_guard writing(m_writeLock);
    // The row goes first: a read that misses memory before then would find
    // the row and keep it there after the removal.
    const bool deleted = m_cache.delete_(keyQuery(key));
    eraseMemory(key);
    return deleted;
}

bool KeyValueStore::removePrefix(const QString &text)
{
    std::lock_guard writing(m_writeLock);
    // The rows go first, as in remove().
    const bool deleted = m_cache.delete_(Query { .entity = KeyValue::entityName(),
        .predicate = Predicate::format(QStringLiteral("key CONTAINS[cd] %@"), { text }) });
    // The store's own rule for "key CONTAINS[cd] %@", so that memory and
    // store lose the same keys.
    const QString needle = TextFolding::fold(text, keyFolding);
    if (!needle.isEmpty()) {
        std::lock_guard lock(m_memoryLock);
        for (auto it = m_memoryStore.begin(); it != m_memoryStore.end();) {
            if (TextFolding::fold(it.key(), keyFolding).contains(needle))
                it = m_memoryStore.erase(it);
            else
                ++it;
        }
        ++m_writes;
    }
    return deleted;
}

void KeyValueStore::clear()
{
    std::lock_guard writing(m_writeLock);
    m_cache.delete_(Query { .entity = KeyValue::entityName() });
    {
        std::lock_guard lock(m_memoryLock);
        m_memoryStore.clear();
        ++m_writes;
    }
    // Expiry dates belong to the application's keychain items, so the keys
    // are listed before the items go.
    const QStringList secrets = m_keychain->keys();
    m_keychain->removeAll(); // a failure here changes nothing for the caller
    for (const QString &key : secrets)
        setExpiryDate(key, std::nullopt);
}

void KeyValueStore::forgetMemory()
{
    std::lock_guard writing(m_writeLock);
    std::lock_guard lock(m_memoryLock);
    m_memoryStore.clear();
    ++m_writes; // a read that began before must not bring an old record back
}

std::optional<QString> KeyValueStore::getKeychain(const QString &key, bool stale)
{
    if (const std::optional<KeyValue> record = memoryRecord(key)) {
        if (!stale && record->isExpired(now()))
            return std::nullopt;
        return record->string;
    }

    // The expiry date is read even for a stale read, so the secret is kept in
    // memory with it and a later fresh read still sees it expire.
    const quint64 writesBefore = writesSoFar();
    const std::optional<QDateTime> expiry = expiryDate(key);
    if (!stale && expiry && *expiry < now())
        return std::nullopt;

    const KeychainRead read = m_keychain->get(key);
    if (read.value) {
        keepRead(KeyValue(key, std::nullopt, *read.value, expiry), writesBefore);
        return read.value;
    }
    // A failed read counts as a missing item: the older places may still
    // hold the secret.

    const std::optional<KeyValue> record = fetch(key);
    if (!record || !record->string)
        return std::nullopt;
    if (!stale && record->isExpired(now()))
        return std::nullopt;
    const QString secret = *record->string;
    if (saveKeychain(key, secret))
        remove(key);
    return secret;
}

bool KeyValueStore::saveKeychain(const QString &key, const QString &value, const std::optional<QDateTime> &expiration)
{
    std::lock_guard writing(m_writeLock);
    setMemory(KeyValue(key, std::nullopt, value, expiration));
    if (const std::optional<KeychainError> error = m_keychain->set(key, value)) {
        logKeychainFailure(QStringLiteral("Failed to save keychain token"), key, *error);
        return false;
    }
    setExpiryDate(key, expiration);
    return true;
}

bool KeyValueStore::removeKeychain(const QString &key)
{
    std::lock_guard writing(m_writeLock);
    eraseMemory(key);
    if (const std::optional<KeychainError> error = m_keychain->remove(key)) {
        logKeychainFailure(QStringLiteral("Failed to remove keychain token"), key, *error);
        return false;
    }
    setExpiryDate(key, std::nullopt);
    return true;
}

void KeyValueStore::setExpiryDate(const QString &key, const std::optional<QDateTime> &expiration)
{
    const std::unique_ptr<QSettings> defaults = CoreManager::sharedConfiguration()->userDefaults();
    if (expiration)
        defaults->setValue(key, *expiration);
    else if (defaults->value(key).typeId() == QMetaType::QDateTime)
        defaults->remove(key); // only an expiry date is ours to take away
}

} // namespace orvanta
