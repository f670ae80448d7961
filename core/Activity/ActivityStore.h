#pragma once

#include "Activity/Activity.h"
#include "Activity/ActivityDataSourceFilter.h"
#include "Base/Sync/APIStore.h"

#include <QDateTime>
#include <QList>

#include <atomic>
#include <optional>
#include <vector>

namespace orvanta {

struct Contact;

// The store's own event: the first batch of a run was stored.
enum class ActivityAction { firstBatch };
using ActivityStoreAction = APIStoreAction<Activity, ActivityAction>;

// The local copy of the user's tracking activity, kept in step with the
// activity engine and read back newest first. The queries run on the
// caller's thread, each in a context of its own, and yield an empty list when
// the store cannot be read; each drops runs of duplicates (filterDuplicates)
// after its limit, so a page may hold fewer rows than the limit.
//
// Events (on the engine's thread, after the write):
// | event                 | when                                                            |
// |-----------------------|-----------------------------------------------------------------|
// | created / updated     | an engine page or record (updated: that id was stored already)  |
// | deleted               | the end of a full pass that no longer brought the activity      |
// | completed(firstBatch) | once a run, after the events of its first write: the first page |
// |                       | or record since the store was made or since a full pass began,  |
// |                       | an empty page included                                          |
//
// A full pass removes nothing when it starts, so the feed keeps its rows until
// the pass has walked the whole collection; a pass that fails removes nothing.
class ActivityStore : public APIStore<Activity, ActivityAction> {
public:
    // The size of a feed page.
    static constexpr int paginationLimit = 100;

    // Over the shared engine and local store; made on first use, never released.
    static ActivityStore &sharedInstance();

    // Build with create<ActivityStore>(engine, dependencies).
    ActivityStore(std::shared_ptr<APISync<Activity>> syncInstance, const Dependencies &dependencies);

    using APIStore::fetch;
    // One page of the feed: at most paginationLimit activities, newest
    // first. from: dated at or before it (the caller drops what it already
    // holds of that date). query: the recipient or the subject contains it,
    // case and accents ignored. filters: of one of those kinds (none: every
    // kind, unknown included).
    std::vector<Activity> fetch(const std::optional<QDateTime> &from, const std::optional<QString> &query,
        const std::vector<ActivityDataSourceFilter> &filters) const;
    // Every activity whose recipient's address is the contact's, case
    // ignored ("Ann <ann@x.org>" is ann@x.org's, joann@x.org is not), newest
    // first, unlimited. An empty address finds nothing.
    std::vector<Activity> fetch(const Contact &contact) const;
    // The paginationLimit newest activities.
    std::vector<Activity> fetchAll() const;

    // Drops each activity whose direct predecessor in the list has the same
    // thread, type and recipient (texts exact; two absent values agree), so a
    // run of agreeing activities shrinks to its first, newest member.
    static std::vector<Activity> filterDuplicates(const std::vector<Activity> &items);

protected:
    void handleFullSync(const std::optional<QString> &team) override;
    void handleSaveBatchNew(const QList<Activity> &models, bool skipDelete) override;
    void handleSave(const Activity &model) override;

private:
    void endFirstRun();

    // Engines may publish from more than one thread over a store's life.
    std::atomic<bool> m_firstRun = true;
};

} // namespace orvanta
