/*
 * Puts a read counter and two failure switches in front of an in-memory keychain, and passes each
 * call on to it unless a switch refuses it.
 */
#pragma once

#include "KeyValue/MemoryKeychain.h"

#include <atomic>

namespace orvanta::test {

// A keychain that counts reads, or refuses reads and writes, as the test needs.
class ScriptedKeychain : public MemoryKeychain {
public:
    KeychainRead get(const QString &key) override
    {
        // Counted before the switch is looked at, so a refused read counts too.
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
        // Shares its switch with set(); a refused removal returns early and leaves the stored item
        // alone.
        if (failWrites)
            return KeychainError { "the keyring refused the removal" };
        return MemoryKeychain::remove(key);
    }

    std::atomic<int> reads = 0;
    std::atomic<bool> failReads = false;
    std::atomic<bool> failWrites = false;
};

} // namespace orvanta::test
