/*
 * Keeps the feed's rows in step with the store by two paths that meet on the main thread. Pages go
 * from load() through a background fetch to apply(); store events go from gate() on the store's
 * thread through m_arrived to takeArrived(). m_generation marks which pages are still wanted. The
 * gate cannot read the list itself, so publishGate() leaves it copies under m_gateMutex and has to
 * follow each change of mode, rows or lastItemDate().
 */
#include "Activity/ActivityDataSource.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Dispatch/TimeSource.h"
#include "Base/Store/Cache.h"
#include "Base/Store/TextFolding.h"

namespace orvanta {

namespace {

constexpr int foldFlags = TextFolding::CaseInsensitive | TextFolding::DiacriticInsensitive;
// Below this many rows a first batch reloads the list.
constexpr qint64 reloadBelowRows = 10;
// Must equal the identifier() of the load-more item, or apply() could not remove that row.
const QString loadMoreIdentifier = QStringLiteral("loadMore");

} // namespace

// Loading and subscribing call shared_from_this(), which works once a shared_ptr owns the list, so
// neither can happen in the constructor.
std::shared_ptr<ActivityDataSource> ActivityDataSource::create(
    Mode mode, std::weak_ptr<DataSourceDelegate> delegate, Dependencies dependencies)
{
    std::shared_ptr<ActivityDataSource> list(
        new ActivityDataSource(std::move(mode), std::move(delegate), dependencies));
    // The first load lands after the empty row is in: set() first would
    // otherwise clear the row the list keeps until a page comes.
    list->set(list->mode());
    list->setEmpty(Item::empty());
    list->publishGate();
    list->subscribeActivityStore();
    return list;
}

ActivityDataSource::ActivityDataSource(Mode mode, std::weak_ptr<DataSourceDelegate> delegate, Dependencies dependencies)
    : DataSource(std::move(mode), std::move(delegate), "ActivityDataSource")
    , m_dependencies(dependencies)
{
}

// The generation rises before load() captures it, so pages already on their way are dropped. Such
// a page returns from apply() before clearing m_nextPageRunning, hence the reset here. Until the
// first page lands, the gate passes just activities dated from this moment on.
void ActivityDataSource::set(const Mode &mode)
{
    DataSource::set(mode);
    ++m_generation;
    m_nextPageRunning = false;
    m_lastItemDate = TimeSource::instance().currentDateTime();
    publishGate();
    load(false);
}

void ActivityDataSource::nextPage()
{
    if (m_ended || m_nextPageRunning)
        return;
    m_nextPageRunning = true;
    load(true);
}

// Raising the generation makes apply() drop running pages, and m_ended stops hand-overs already
// posted to the main thread.
void ActivityDataSource::cleanup()
{
    forever().dispose();
    setDelegate({});
    m_ended = true;
    ++m_generation;
}

QDateTime ActivityDataSource::lastItemDate() const
{
    return m_lastItemDate;
}

bool ActivityDataSource::shouldShow(const Item &item, const Mode &mode)
{
    const Activity *activity = item.activityValue();
    if (!activity)
        return true;
    if (mode.kind() == Mode::Kind::search && mode.query() && activity->recipient && activity->subject) {
        const QString needle = TextFolding::fold(*mode.query(), foldFlags);
        if (!TextFolding::fold(*activity->recipient, foldFlags).contains(needle)
            && !TextFolding::fold(*activity->subject, foldFlags).contains(needle))
            return false;
    }
    if (mode.filters().empty())
        return true;
    for (const ActivityDataSourceFilter filter : mode.filters()) {
        // Two enums meet through their raw text: the filter open gives "read" and so admits
        // activities stored as "read".
        if (rawValue(filter) == rawValue(activity->type))
            return true;
    }
    return false;
}

void ActivityDataSource::load(bool next)
{
    const Mode mode = this->mode();
    // Mode, generation and date are copied on the main thread, so the background work reads none
    // of the list's changing members.
    const quint64 generation = m_generation;
    const std::optional<QDateTime> from = next ? std::optional(m_lastItemDate) : std::nullopt;
    ActivityStore *store = m_dependencies.activities;
    // A running load holds the list.
    auto self = std::static_pointer_cast<ActivityDataSource>(shared_from_this());
    ++m_loads;
    background([self, store, mode, generation, from, next] {
        std::vector<Item> page;
        for (Activity &activity : store->fetch(from, mode.query(), mode.filters())) {
            Item item = Item::activity(std::move(activity));
            if (shouldShow(item, mode))
                page.push_back(std::move(item));
        }
        // Posted for an empty page too, since apply() has to count the load down.
        main([self, page = std::move(page), generation, next] { self->apply(page, generation, next); });
    });
}

void ActivityDataSource::apply(const std::vector<Item> &page, quint64 generation, bool next)
{
    // Counted down before the generation test; otherwise a dropped page would leave isLoading()
    // true for good.
    --m_loads;
    if (generation != m_generation)
        return;
    if (next)
        m_nextPageRunning = false;
    // The store's bound is inclusive: what the list holds already stays where it is.
    std::vector<Item> fresh;
    for (const Item &item : page) {
        if (!position(item.identifier()))
            fresh.push_back(item);
    }
    if (fresh.empty()) {
        if (next)
            remove(loadMoreIdentifier);
        publishGate();
        return;
    }
    resolvePaginationPoint(fresh);
    for (const Item &item : fresh)
        update(item);
    update(Item::loadMore());
    publishGate();
}

// Pages come newest first, so the last item is the oldest. Rows of 12:00, 11:00 and 10:00 set
// 10:00, and the next page asks for dates up to and including 10:00.
void ActivityDataSource::resolvePaginationPoint(const std::vector<Item> &items)
{
    if (!items.empty())
        m_lastItemDate = items.back().sortDate();
}

void ActivityDataSource::publishGate()
{
    std::lock_guard lock(m_gateMutex);
    m_gateMode = mode();
    m_gateLastItemDate = m_lastItemDate;
    m_gateRows = count();
}

void ActivityDataSource::takeArrived()
{
    std::vector<Item> arrived;
    {
        std::lock_guard lock(m_gateMutex);
        // Swapping empties the queue under the lock, so an activity arriving while the rows update
        // finds it empty and posts a new hand-over.
        arrived.swap(m_arrived);
    }
    if (m_ended)
        return;
    // The mode is the one shown now, which may have changed since the activity passed the gate.
    const Mode shown = mode();
    for (const Item &item : arrived) {
        if (shouldShow(item, shown))
            update(item);
    }
    publishGate();
}

void ActivityDataSource::subscribeActivityStore()
{
    const std::weak_ptr<ActivityDataSource> weak = std::static_pointer_cast<ActivityDataSource>(shared_from_this());
    m_dependencies.activities
        ->subscribeNext([weak](const ActivityStoreAction &action) {
            if (const std::shared_ptr<ActivityDataSource> self = weak.lock())
                self->gate(action);
        })
        .addTo(forever());
}

void ActivityDataSource::gate(const ActivityStoreAction &action)
{
    using Case = ActivityStoreAction::Case;
    const std::weak_ptr<ActivityDataSource> weak = std::static_pointer_cast<ActivityDataSource>(shared_from_this());
    switch (action.kind()) {
    case Case::created:
    case Case::updated: {
        const std::optional<Activity> activity = action.model();
        {
            std::lock_guard lock(m_gateMutex);
            // An equal date passes. An older activity is left to paging and does not become
            // m_lastPassed.
            if (activity->date < m_gateLastItemDate)
                return;
            const Agreement agreement { activity->threadId, activity->type, activity->recipient };
            // The same three fields as in ActivityStore::filterDuplicates(). A second open in a
            // row by one recipient in one thread stops here; after a link click in between it
            // would pass. The mode is tested later, so an activity it hides still counts as the
            // last passed.
            if (m_lastPassed == agreement)
                return;
            m_lastPassed = agreement;
        }
        bool posted = false;
        {
            std::lock_guard lock(m_gateMutex);
            // A queue that is not empty means a hand-over is pending, and it will take this
            // activity as well.
            posted = !m_arrived.empty();
            m_arrived.push_back(Item::activity(*activity));
        }
        // One hand-over to the main thread takes a burst.
        if (!posted) {
            main([weak] {
                if (const std::shared_ptr<ActivityDataSource> self = weak.lock())
                    self->takeArrived();
            });
        }
        return;
    }
    case Case::completed: {
        std::vector<ActivityDataSourceFilter> filters;
        {
            std::lock_guard lock(m_gateMutex);
            if (m_gateRows >= reloadBelowRows)
                return;
            filters = m_gateMode.filters();
        }
        // Counted after the lock is released, so publishGate() on the main thread does not wait
        // for the store.
        if (m_dependencies.activities->cache().count(Query { .entity = Activity::entityName() }) < 1)
            return;
        main([weak, filters] {
            const std::shared_ptr<ActivityDataSource> self = weak.lock();
            if (self && !self->m_ended)
                self->set(Mode::feed(filters));
        });
        return;
    }
    case Case::deleted:
    case Case::cleared:
        return;
    }
}

} // namespace orvanta
