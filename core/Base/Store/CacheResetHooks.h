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
// Below the subsystems, clearing also reaches two floors above the store
// through points of their own, filled in at load: the key-value store
// (KeyValuePoint: remove records by key prefix, forget the shared store's
// memory) and the host (HostPoint: ask the application for sync(false)).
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
        ContactNoteSyncCleared, // every contact-note engine, the team's too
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

    // What clearing asks of the shared key-value store: remove every record
    // whose key starts with a prefix (rows and memory), and forget the memory
    // that deleted store files held.
    struct KeyValuePoint {
        std::function<void(const QString &prefix)> removePrefix;
        std::function<void()> forgetMemory;
    };
    // What clearing asks of the host: synchronise again (sync(false)).
    struct HostPoint {
        std::function<void()> requestSync;
    };
    void set(KeyValuePoint point);
    void set(HostPoint point);
    // Each runs what fills its point, if anything, on the calling thread.
    void removeKeyValues(const QString &prefix) const;
    void forgetKeyValueMemory() const;
    void requestSync() const;

    // The hook's name as written above, for logs and tests.
    static QString name(Hook hook);

private:
    CacheResetHooks() = default;

    mutable std::mutex m_mutex;
    std::array<std::function<void()>, count> m_actions;
    KeyValuePoint m_keyValues;
    HostPoint m_host;
};

// Fills in a hook when constructed; meant for a namespace-scope constant beside
// the subsystem that owns it.
class ResetHookRegistration {
public:
    ResetHookRegistration(CacheResetHooks::Hook hook, std::function<void()> action)
    {
        CacheResetHooks::instance().set(hook, std::move(action));
    }
    explicit ResetHookRegistration(CacheResetHooks::KeyValuePoint point)
    {
        CacheResetHooks::instance().set(std::move(point));
    }
    explicit ResetHookRegistration(CacheResetHooks::HostPoint point)
    {
        CacheResetHooks::instance().set(std::move(point));
    }
};

} // namespace orvanta
