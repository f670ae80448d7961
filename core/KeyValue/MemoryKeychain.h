#pragma once

#include "KeyValue/Keychain.h"

#include <QHash>
#include <QMutex>

namespace orvanta {

// Secrets kept in this process's memory only, gone when it ends: the
// keychain of tests, and of a session without a reachable Secret Service.
class MemoryKeychain : public Keychain {
public:
    KeychainRead get(const QString &key) override;
    std::optional<KeychainError> set(const QString &key, const QString &value) override;
    std::optional<KeychainError> remove(const QString &key) override;
    std::optional<KeychainError> removeAll() override;
    QStringList keys() override;

private:
    QMutex m_mutex;
    QHash<QString, QString> m_items;
};

} // namespace orvanta
