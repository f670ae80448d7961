#pragma once

#include "Base/Store/Cache.h"
#include "Base/Sync/APIStore.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStatus.h"
#include "Drafts/DraftStoreAction.h"
#include "Observables/Observable.h"

#include <QList>

#include <memory>
#include <vector>

namespace orvanta {

// The one entry for what happens to a draft after the user has typed it,
// and the bus that tells everybody about it: the drafts the engine brings
// are stored and announced as created, updated and deleted (APIStore), and
// the store's own events (DraftStoreAction) come as completed. For now the
// engine's records, deletion and the stored drafts' queries; saving, sending
// and the resolve worker come with the compose view.
class DraftStore : public APIStore<Draft, DraftStoreAction> {
public:
    // A store subscribed to the engine, over the local store given.
    static std::shared_ptr<DraftStore> make(std::shared_ptr<APISync<Draft>> syncInstance, Cache &cache);

    // Yields once the stored drafts of those statuses: by scheduled date,
    // earliest first, for the scheduled ones alone; else most recently
    // changed first. Read when subscribed.
    Observable<std::vector<Draft>> fetch(const QList<DraftStatus> &statuses) const;
    using APIStore::fetch;
    // How many stored drafts have one of the statuses, counted in the store.
    qint64 count(const QList<DraftStatus> &statuses) const;
    using APIStore::count;
    // Gives a forward of message the message's files: its attachment
    // records are appended to the draft's, shared, for sending to copy.
    void addAttachmentsForForward(Draft &draft, const Message &message) const;

    // Deletes the draft at the service (DELETE v1/drafts/<id>; one the
    // service does not have counts as deleted), then removes the stored one
    // and publishes deleted(draft). Any other failure is logged and keeps it.
    void delete_(const Draft &draft) override;

    // The process-wide store over DraftSync::sharedInstance(), made on first
    // use and never destroyed.
    static DraftStore &sharedInstance();

    DraftStore(std::shared_ptr<APISync<Draft>> syncInstance, Cache &cache);
};

} // namespace orvanta
