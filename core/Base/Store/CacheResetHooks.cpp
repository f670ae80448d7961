#include "Base/Store/CacheResetHooks.h"

namespace orvanta {

namespace {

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
    "TeamTemplateSyncTeam",
    "TeamHistorySyncTeam",
    "TeamContactSyncTeam",
    "TeamContactGroupSyncTeam",
    "TeamStoreCurrentTeam",
    "ThreadStoreReset",
};

} // namespace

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

QString CacheResetHooks::name(Hook hook)
{
    return QString::fromLatin1(names[hook]);
}

} // namespace orvanta
