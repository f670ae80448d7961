#pragma once

#include "Activity/ActivityDataSourceItem.h"
#include "Activity/ActivityStore.h"
#include "Base/Lists/DataSource.h"

#include <QDateTime>

#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

namespace orvanta {

// The activity feed's list: activities newest first, a page of the store's
// paginationLimit at a time, the empty row until a page brings something and
// the load-more row at the end while another page may exist.
//
// Loads: create() and set(mode) clear the list and load the first page;
// nextPage() the page from lastItemDate() on (one at a time: a call while one
// runs does nothing). The store is read and each activity tested
// (shouldShow) on the background pool; the rows change on the main thread,
// where a page of a mode set since, or after cleanup(), is dropped. A page
// adds only what the list does not hold yet: a first page without any leaves
// the list as it is, a next page without any removes the load-more row, which
// ends paging; otherwise its rows then the load-more row are updated in, and
// lastItemDate() becomes its last row's date.
//
// Store events, gated on the store's thread: created and updated activities
// dated at or after lastItemDate(), each unless it agrees with the one before
// it that went on (thread, type, recipient), are tested and updated in on the
// main thread, a burst in one hand-over; deleted and cleared change nothing. completed(firstBatch) with
// fewer than 10 rows while activities are stored switches to feed with the
// mode's filters (a search text is dropped) and reloads.
//
// The search test folds case and diacritics on both sides, as the store's
// search does; an activity without a recipient or a subject is never left out
// by it. A filter admits its own kind only, none admits every kind.
//
// Threads: every call on the main thread. The store subscription lives in
// forever() and holds the list weakly; a running load holds it until it ends.
class ActivityDataSource : public DataSource<ActivityDataSourceItem, ActivityDataSourceMode> {
public:
    using Item = ActivityDataSourceItem;
    using Mode = ActivityDataSourceMode;

    struct Dependencies {
        ActivityStore *activities = nullptr;

        static Dependencies standard();
    };

    static std::shared_ptr<ActivityDataSource> create(Mode mode, std::weak_ptr<DataSourceDelegate> delegate = {},
        Dependencies dependencies = Dependencies::standard());

    void set(const Mode &mode) override;
    void nextPage();
    // Ends the store subscription and the reports: nothing reaches the list
    // or a delegate afterwards.
    void cleanup();
    QDateTime lastItemDate() const;
    // Whether a page is on its way (the load-more cell spins meanwhile).
    bool isLoading() const { return m_loads > 0; }

    // The list's own test of an item in a mode.
    static bool shouldShow(const Item &item, const Mode &mode);

private:
    ActivityDataSource(Mode mode, std::weak_ptr<DataSourceDelegate> delegate, Dependencies dependencies);

    void load(bool next);
    void apply(const std::vector<Item> &page, quint64 generation, bool next);
    void resolvePaginationPoint(const std::vector<Item> &items);
    void subscribeActivityStore();
    void gate(const ActivityStoreAction &action);
    // The activities the gate let through, in the order they came.
    void takeArrived();
    // What the gate reads, taken on the main thread after each change.
    void publishGate();

    using Agreement = std::tuple<std::optional<QString>, ActivityType, std::optional<QString>>;

    const Dependencies m_dependencies;
    quint64 m_generation = 0;
    bool m_nextPageRunning = false;
    int m_loads = 0;
    bool m_ended = false;
    QDateTime m_lastItemDate;

    mutable std::mutex m_gateMutex;
    Mode m_gateMode = Mode::none();
    QDateTime m_gateLastItemDate;
    qint64 m_gateRows = 0;
    std::optional<Agreement> m_lastPassed;
    std::vector<Item> m_arrived;
};

} // namespace orvanta
