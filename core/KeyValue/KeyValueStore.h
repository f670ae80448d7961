#pragma once

#include "Base/Runtime/Store.h"
#include "Base/Store/Cache.h"
#include "KeyValue/KeyValue.h"
#include "KeyValue/KeyValueModel.h"
#include "KeyValue/KeyValueStoreAction.h"
#include "KeyValue/Keychain.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

// The library's small named values: sync checkpoints, cached copies of
// single service objects, short-lived markers and the session's secrets.
//
// Ordinary values are KeyValue rows of the local store; secrets live in the
// keychain, with their expiry dates in the application's user defaults under
// the secret's own key. A per-instance memory dictionary stands in front of
// both: a key found once is served from memory until it is written or
// removed through this instance. Instances over the same store share its
// rows and the keychain, but not their memory.
//
// Every call runs on the calling thread and returns its result; nothing is
// published. Expired values read as absent unless stale is true; reading never
// deletes. The memory lock is held only for the dictionary itself; writes of
// one instance are serialised with each other, so memory and store agree
// after each of them, even when two threads write the same key.
//
// The keychain and user-defaults steps need the core to be configured.
class KeyValueStore : public Store<KeyValueStoreAction> {
public:
    // Over Cache::sharedInstance() and the default keychain; never released.
    static KeyValueStore &sharedInstance();

    // Over cache and the default keychain.
    explicit KeyValueStore(Cache cache);
    KeyValueStore(Cache cache, std::shared_ptr<Keychain> keychain);

    // The string of the key's record; absent for a missing or (unless stale)
    // expired record and for one that holds a model.
    std::optional<QString> get(const QString &key, bool stale = false);
    // The same, with defaultTo wherever that gives absent.
    QString get(const QString &key, const QString &defaultTo, bool stale = false);
    QString get(const QString &key, const char *defaultTo, bool stale = false)
    {
        return get(key, QString::fromUtf8(defaultTo), stale);
    }
    // A model built from the record's JSON object; absent as above and for a
    // record that holds a string.
    template<KeyValueModel T> std::optional<T> get(const QString &key, bool stale = false)
    {
        const std::optional<KeyValue> record = freshRecord(key, stale);
        if (!record || !record->syncable)
            return std::nullopt;
        return T(*record->syncable);
    }

    // Writes the record to memory, then to the local store. True only when no
    // row had that key before: false for a replacement and for a failure,
    // after which memory still serves the new value.
    bool save(const QString &key, const QString &value, const std::optional<QDateTime> &expiration = std::nullopt);
    template<KeyValueModel T>
    bool save(const QString &key, const T &value, const std::optional<QDateTime> &expiration = std::nullopt)
    {
        return write(KeyValue(key, QJsonObject(value.json()), std::nullopt, expiration));
    }

    // Removes the key from memory and the local store; false when the store
    // failed.
    bool remove(const QString &key);
    // Removes every key that contains text, ignoring case and diacritics, from
    // memory and from the local store alike; an empty text matches no key.
    // False when the store failed.
    bool removePrefix(const QString &text);
    // Forgets everything: the rows, the memory, the application's keychain
    // items and their expiry dates.
    void clear();
    // Forgets the memory dictionary alone, after the store files were
    // deleted under it: later reads go to the (new) store and the keychain.
    void forgetMemory();

    // The secret under key: from memory, else from the keychain (unless its
    // expiry date has passed and stale is false). A secret an earlier version
    // kept in the local store moves into the keychain on its first read (the
    // session token's older place is SessionToken's business).
    std::optional<QString> getKeychain(const QString &key, bool stale = false);
    // Keeps the secret in memory and writes it to the keychain; on success
    // stores its expiry date in the user defaults, or removes the old one.
    // False (logged remotely) when the keychain refused; memory keeps the
    // secret for this process anyway.
    bool saveKeychain(
        const QString &key, const QString &value, const std::optional<QDateTime> &expiration = std::nullopt);
    // Forgets the secret and its expiry date; false (logged remotely) when
    // the keychain refused.
    bool removeKeychain(const QString &key);

private:
    // The record of key: memory first, else the local store (then kept in
    // memory). No freshness test.
    std::optional<KeyValue> fetch(const QString &key);
    std::optional<KeyValue> freshRecord(const QString &key, bool stale);
    bool write(const KeyValue &record);

    std::optional<KeyValue> memoryRecord(const QString &key) const;
    // Changes of the dictionary made by writes; each bumps m_writes.
    void setMemory(const KeyValue &record);
    void eraseMemory(const QString &key);
    // Keeps a record read from the store or the keychain, unless a write
    // changed the dictionary since the read began (writesBefore).
    void keepRead(const KeyValue &record, quint64 writesBefore);
    quint64 writesSoFar() const;

    static void setExpiryDate(const QString &key, const std::optional<QDateTime> &expiration);

    Cache m_cache;
    std::shared_ptr<Keychain> m_keychain;

    mutable std::mutex m_memoryLock; // guards the two fields below, and nothing else
    QHash<QString, KeyValue> m_memoryStore;
    quint64 m_writes = 0;

    std::mutex m_writeLock; // serialises this instance's writes
};

} // namespace orvanta
