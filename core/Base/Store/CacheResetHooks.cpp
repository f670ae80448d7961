/*
 * Keeps replaceable callbacks behind one mutex. The setters store a callback under the lock; the
 * runners copy it under the lock and call the copy once the lock is released, so a replacement
 * made meanwhile counts from the next run. An empty callback is skipped, so an unfilled point does
 * nothing.
 */
#include "Base/Store/CacheResetHooks.h"

namespace orvanta {

namespace {

// Indexed by the Hook value, so the order must follow the enum: names[0] is DraftSyncCleared and
// names[16] is ThreadStoreReset.
constexpr std::array<const char *, CacheResetHooks::count> names = {
    "DraftSyncCleared",
    "ActivitySyncCleared",
    "MessageTemplateSyncCleared",
    "TeamTemplateSyncCleared",
    "TeamHistorySyncCleared",
    "HistorySyncCleared",
    "ContactSyncCleared",
    "TeamContactSyncCleared",
    "ContactGroupSyncCleared",
    "TeamContactGroupSyncCleared",
    "ContactNoteSyncCleared",
    "TeamTemplateSyncTeam",
    "TeamHistorySyncTeam",
    "TeamContactSyncTeam",
    "TeamContactGroupSyncTeam",
    "TeamStoreCurrentTeam",
    "ThreadStoreReset",
};

} // namespace

// Built on the first call, since namespace-scope registrations in other source files can arrive
// before main() and in no fixed order.
CacheResetHooks &CacheResetHooks::instance()
{
    static auto *hooks = new CacheResetHooks; // lives as long as the process
    return *hooks;
}

void CacheResetHooks::set(Hook hook, std::function<void()> action)
{
    std::lock_guard lock(m_mutex);
    m_actions[hook] = std::move(action);
}

void CacheResetHooks::run(Hook hook) const
{
    // A copy, not a reference: set() may overwrite the slot while the action is still running.
    std::function<void()> action;
    {
        std::lock_guard lock(m_mutex);
        action = m_actions[hook];
    }
    // Outside the lock: a hook may itself fill in hooks (a subsystem built
    // on first use).
    if (action)
        action();
}

void CacheResetHooks::set(KeyValuePoint point)
{
    std::lock_guard lock(m_mutex);
    m_keyValues = std::move(point);
}

void CacheResetHooks::set(HostPoint point)
{
    std::lock_guard lock(m_mutex);
    m_host = std::move(point);
}

void CacheResetHooks::removeKeyValues(const QString &prefix) const
{
    std::function<void(const QString &)> action;
    {
        std::lock_guard lock(m_mutex);
        action = m_keyValues.removePrefix;
    }
    if (action)
        action(prefix);
}

void CacheResetHooks::forgetKeyValueMemory() const
{
    std::function<void()> action;
    {
        std::lock_guard lock(m_mutex);
        action = m_keyValues.forgetMemory;
    }
    if (action)
        action();
}

void CacheResetHooks::requestSync() const
{
    std::function<void()> action;
    {
        std::lock_guard lock(m_mutex);
        action = m_host.requestSync;
    }
    if (action)
        action();
}

QString CacheResetHooks::name(Hook hook)
{
    return QString::fromLatin1(names[hook]);
}

} // namespace orvanta
