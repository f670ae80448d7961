#pragma once

#include "Base/Sync/APISyncAction.h"
#include "Base/Sync/APISyncHistory.h"
#include "Observables/Observable.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

// What a sync pass needs of its engine. Every call comes on the engine's
// queue, where the pages are delivered.
template<class T> class APISyncPassHost {
public:
    virtual ~APISyncPassHost() = default;

    // One page of the listing: records updated before from (inclusive at the
    // service) and after to, newest first.
    virtual Observable<QList<T>> listPage(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) = 0;
    virtual void publish(const APISyncAction<T> &action) = 0;
    // Whether the local copies were wiped since the pass started; reading it
    // resets it.
    virtual bool takeCleared() = 0;
    // A current (unexpired) checkpoint, or absent.
    virtual std::optional<APISyncHistory> checkpoint(const QString &key) = 0;
    virtual void saveCheckpoint(const QString &key, const APISyncHistory &checkpoint) = 0;
    virtual QString apiHistoryName() const = 0;
    virtual void setFullSyncing(bool fullSyncing) = 0;
    // The local store's generation now; a pass remembers it when it starts.
    virtual quint64 storeGeneration() = 0;
    // Runs write under a hold on the local store that no clear passes, when
    // the store is still of generation; false, with nothing run, when it was
    // cleared since.
    virtual bool writeInGeneration(quint64 generation, const std::function<void()> &write) = 0;
    // Holds the host while a pass calls it: a subscriber told by publish()
    // may let go of the host's last owner. Null for a host owned elsewhere.
    virtual std::shared_ptr<const void> retain() { return nullptr; }
};

} // namespace orvanta
