/*
 * Implements the keychain over a hash guarded by one mutex, held for the whole of each call, so
 * calls from several threads do not interleave. No operation here reports an error.
 */
#include "KeyValue/MemoryKeychain.h"

namespace orvanta {

KeychainRead MemoryKeychain::get(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_items.constFind(key);
    if (found == m_items.constEnd())
        return {};
    return { found.value(), std::nullopt };
}

std::optional<KeychainError> MemoryKeychain::set(const QString &key, const QString &value)
{
    QMutexLocker lock(&m_mutex);
    m_items.insert(key, value);
    return std::nullopt;
}

std::optional<KeychainError> MemoryKeychain::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    // A missing key is simply ignored, which still counts as success.
    m_items.remove(key);
    return std::nullopt;
}

std::optional<KeychainError> MemoryKeychain::removeAll()
{
    QMutexLocker lock(&m_mutex);
    m_items.clear();
    return std::nullopt;
}

QStringList MemoryKeychain::keys()
{
    QMutexLocker lock(&m_mutex);
    // Returns a separate list in no particular order.
    return m_items.keys();
}

} // namespace orvanta
