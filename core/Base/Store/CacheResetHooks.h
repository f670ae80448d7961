#pragma once

#include <QString>

#include <array>
#include <functional>
#include <mutex>

namespace orvanta {

// The points where clearing the local store reaches subsystems built above
// it: the sync engines' cleared flags and team, the team store's current team
// and the thread store. Each subsystem fills in its hooks where it is built,
// usually with a namespace-scope ResetHookRegistration whose hook reaches its
// shared instance; Cache::clear() runs them in the order it documents. A point
// nobody filled in does nothing: that subsystem is not part of the process.
//
// | hook                       | what the subsystem does                                     |
// |----------------------------|-------------------------------------------------------------|
// | DraftSyncCleared ...       | sets the engine's cleared flag to true, through its guarded |
// | TeamContactGroupSyncCleared| setter on the lock queue (the team history sync sets its    |
// |                            | plain field), so its running pass drops its next page       |
// | TeamTemplateSyncTeam ...   | makes the team engine forget its team (absent)              |
// | TeamStoreCurrentTeam       | makes the team store forget the current team (absent)       |
// | ThreadStoreReset           | resets the thread store and starts it again                 |
//
// Hooks run on the thread that clears, which is never the lock queue; a hook
// must not clear the store itself.
class CacheResetHooks {
public:
    enum Hook : quint8 {
        // The engines with a cleared flag, in the order a full reset sets it.
        DraftSyncCleared,
        ActivitySyncCleared,
        MessageTemplateSyncCleared,
        TeamTemplateSyncCleared,
        TeamHistorySyncCleared,
        HistorySyncCleared,
        ContactSyncCleared,
        TeamContactSyncCleared,
        ContactGroupSyncCleared,
        TeamContactGroupSyncCleared,
        // The engines that follow one team, in the order they forget it.
        TeamTemplateSyncTeam,
        TeamHistorySyncTeam,
        TeamContactSyncTeam,
        TeamContactGroupSyncTeam,
        TeamStoreCurrentTeam,
        ThreadStoreReset,
    };
    static constexpr int count = ThreadStoreReset + 1;

    // The process-wide registry; never destroyed.
    static CacheResetHooks &instance();

    // Fills in (or, with an empty function, empties) one point, replacing
    // what was there. Any thread.
    void set(Hook hook, std::function<void()> action);
    // Runs what fills the point, if anything, on the calling thread.
    void run(Hook hook) const;

    // The hook's name as written above, for logs and tests.
    static QString name(Hook hook);

private:
    CacheResetHooks() = default;

    mutable std::mutex m_mutex;
    std::array<std::function<void()>, count> m_actions;
};

// Fills in a hook when constructed; meant for a namespace-scope constant beside
// the subsystem that owns it.
class ResetHookRegistration {
public:
    ResetHookRegistration(CacheResetHooks::Hook hook, std::function<void()> action)
    {
        CacheResetHooks::instance().set(hook, std::move(action));
    }
};

} // namespace orvanta
