#pragma once

#include "Base/Runtime/Store.h"
#include "Base/Store/Cache.h"
#include "Base/Sync/APIStoreAction.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStatus.h"
#include "Drafts/DraftStoreAction.h"
#include "Observables/Observable.h"

#include <QList>

#include <vector>

namespace orvanta {

// The one entry for what happens to a draft after the user has typed it,
// and the bus that tells everybody about it: created, updated and deleted
// drafts, and the store's own events (DraftStoreAction) as completed. For
// now the bus and the stored drafts' queries; saving, sending and the
// resolve worker come with the compose view.
class DraftStore : public Store<APIStoreAction<Draft, DraftStoreAction>> {
public:
    using StoreAction = APIStoreAction<Draft, DraftStoreAction>;

    // Over the process's local store, or another.
    DraftStore();
    explicit DraftStore(Cache &cache);

    // Yields once the stored drafts of those statuses: by scheduled date,
    // earliest first, for the scheduled ones alone; else most recently
    // changed first. Read when subscribed.
    Observable<std::vector<Draft>> fetch(const QList<DraftStatus> &statuses) const;
    // How many stored drafts have one of the statuses, counted in the store.
    qint64 count(const QList<DraftStatus> &statuses) const;

    // The process-wide store, made on first use and never destroyed.
    static DraftStore &sharedInstance();

private:
    Cache &m_cache;
};

} // namespace orvanta
