/*
 * Fetches the events of the shown interval and turns each load into boxes of the calendar view,
 * reusing the holders whose event and date are unchanged. reloadData asks the data source for
 * events at once, or hands it a request that comes back later through
 * reloadDataWithAsynchronouslyLoadedEvents. Both ways meet in reloadDataWithEvents, which compares
 * with the last load, retires and creates boxes, then has the view lay them out. A load that finds
 * the view in a relayout tries again after a second. The conflict queries work on the cached
 * relative times of the holders kept here.
 */
#include "calendar/grid/SCKEventManager.h"

#include "calendar/grid/SCKEventHolder.h"
#include "calendar/grid/SCKEventManagerDataSource.h"
#include "calendar/grid/SCKEventRequest.h"
#include "calendar/grid/SCKEventView.h"
#include "calendar/grid/SCKView.h"
#include "state/AppGlobals.h"

#include "SupportingFiles/SystemLog.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <limits>

namespace orvanta {

namespace {

void logWaitingForRelayout()
{
    qCWarning(systemLog).noquote() << "Waiting for relayout to terminate before reloading data";
}

// The conflict order: relative start, title, then a fixed order of the
// holders themselves while they live.
bool precedesInConflictOrder(const SCKEventHolder &a, const SCKEventHolder &b)
{
    if (a.cachedRelativeStart() != b.cachedRelativeStart())
        return a.cachedRelativeStart() < b.cachedRelativeStart();
    const int titles = QString::compare(a.cachedTitle(), b.cachedTitle(), Qt::CaseSensitive);
    if (titles != 0)
        return titles < 0;
    // The address settles equal starts and titles, so two different holders are never tied.
    // conflictPlaceOfEventHolder relies on this to get the same index as the sort.
    return std::less<const SCKEventHolder *>()(&a, &b);
}

} // namespace

SCKEventManager::SCKEventManager(QObject *parent)
    : QObject(parent)
{
}

SCKEventManager::~SCKEventManager() = default;

void SCKEventManager::reset()
{
    m_managedContainers.clear();
    // Without this, loading the same events after a reset would count as a repeat and make no
    // boxes.
    m_lastRequest.clear();
    m_asynchronousEventRequests.clear();
}

void SCKEventManager::reloadData()
{
    if (!m_dataSource || !m_view)
        return;
    const QDateTime start = m_view->startDate();
    // A view that ends at 00:00 asks for events up to 23:59:59 of the day before.
    // completingRequestIsStale repeats this subtraction, and the two must stay alike.
    const QDateTime end = m_view->endDate().addSecs(-1);
    if (m_loadsEventsAsynchronously) {
        // cancel() takes the request off the member list, so the loop has to run over a copy.
        const auto pending = m_asynchronousEventRequests;
        for (const auto &request : pending)
            request->cancel();
        auto request = std::make_shared<SCKEventRequest>(this, start, end);
        // Listed before the data source hears of it, so a request completed right inside the call
        // below can still take itself off the list.
        m_asynchronousEventRequests.push_back(request);
        m_dataSource->didMakeEventRequest(this, request);
        return;
    }
    if (m_view->relayoutInProgress()) {
        logWaitingForRelayout();
        app::delay(1.0, [manager = QPointer<SCKEventManager>(this)] {
            if (manager)
                manager->reloadData();
        });
        return;
    }
    reloadDataWithEvents(m_dataSource->eventsBetween(this, start, end));
}

bool SCKEventManager::completingRequestIsStale() const
{
    // A synchronous load has no completing request and is not stale. An asynchronous one is
    // dropped when it was cancelled or the view has moved to other dates since it was made.
    const auto request = m_completingRequest.lock();
    if (!request)
        return false;
    return request->isCanceled() || request->startDate() != m_view->startDate()
        || request->endDate() != m_view->endDate().addSecs(-1);
}

void SCKEventManager::retire(const std::shared_ptr<SCKEventHolder> &holder)
{
    // The event may outlive the box, and others may still hold the holder, so its later changes
    // must no longer reach the grid.
    holder->stopObservingRepresentedObjectChanges();
    holder->lock();
    if (SCKEventView *box = holder->owningView()) {
        m_view->removeEventView(box);
        // Later: the retiring may run inside a handler of this very box's holder.
        box->hide();
        box->setParent(nullptr);
        box->deleteLater();
    }
}

void SCKEventManager::reloadDataWithEvents(const SCKEvents &events)
{
    if (!m_view)
        return;
    if (completingRequestIsStale()) {
        qCWarning(systemLog).noquote() << "Skipping request";
        return;
    }

    SCKEvents working;
    working.reserve(events.size());
    for (const auto &event : events) {
        if (event)
            working.push_back(event);
    }

    // Walks the last load and the new one in step, skipping events that have died since. With A,
    // B, C last time and B gone, a new load of A, C counts two living matches and is the same
    // load.
    std::size_t living = 0;
    bool sameAsLast = true;
    for (const auto &weak : m_lastRequest) {
        const auto event = weak.lock();
        if (!event)
            continue;
        if (living >= working.size() || working[living] != event) {
            sameAsLast = false;
            break;
        }
        ++living;
    }
    // The count catches events added at the end: A last time and A, B now match once, but the new
    // load has two.
    if (sameAsLast && living == working.size())
        return;

    m_lastRequest.assign(working.begin(), working.end());

    // Raw pointers serve as keys here because working holds a reference to each event until the
    // function returns.
    QSet<const SCKEvent *> inWorking;
    inWorking.reserve(qsizetype(working.size()));
    for (const auto &event : working)
        inWorking.insert(event.get());
    QSet<const SCKEvent *> kept;
    std::vector<std::shared_ptr<SCKEventHolder>> staying;
    staying.reserve(m_managedContainers.size());
    for (const auto &holder : m_managedContainers) {
        const SCKEventPointer &event = holder->representedObject();
        if (inWorking.contains(event.get()) && event->scheduledDate() == holder->cachedScheduleDate()) {
            // Taking the event out lets only one holder per event stay; a second holder of the
            // same event is retired.
            inWorking.remove(event.get());
            kept.insert(event.get());
            staying.push_back(holder);
        } else {
            retire(holder);
        }
    }
    m_managedContainers = std::move(staying);

    for (const auto &event : working) {
        if (kept.contains(event.get()))
            continue;
        // The order matters: the holder needs a box that is already a child of the view, and
        // setEventHolder reads the title the holder has cached. The box has no size until the
        // relayout below.
        auto *box = new SCKEventView(m_view);
        box->setGeometry(0, 0, 0, 0);
        box->show();
        m_view->addEventView(box);
        auto holder = std::make_shared<SCKEventHolder>(event, box);
        box->setEventHolder(holder);
        m_managedContainers.push_back(std::move(holder));
    }

    // Boxes that stayed are laid out too, since an added or retired neighbour can change their
    // place among the conflicts.
    m_view->triggerRelayoutForAllEventViews();
}

void SCKEventManager::reloadDataWithAsynchronouslyLoadedEvents(
    const SCKEvents &events, const std::shared_ptr<SCKEventRequest> &request)
{
    if (m_view && m_view->relayoutInProgress()) {
        logWaitingForRelayout();
        app::delay(1.0, [manager = QPointer<SCKEventManager>(this), events, request] {
            if (manager)
                manager->reloadDataWithAsynchronouslyLoadedEvents(events, request);
        });
        return;
    }
    // Set only around this call, so that the stale check applies to this load and not to a later
    // synchronous one.
    m_completingRequest = request;
    reloadDataWithEvents(events);
    m_completingRequest.reset();
}

qint64 SCKEventManager::positionInConflictForEventHolder(
    const SCKEventHolder &holder, std::vector<std::shared_ptr<SCKEventHolder>> *conflicts) const
{
    const double start = holder.cachedRelativeStart();
    const double end = holder.cachedRelativeEnd();
    std::vector<std::shared_ptr<SCKEventHolder>> list;
    for (const auto &other : m_managedContainers) {
        // Both comparisons are strict: 0.25 to 0.5 and 0.5 to 0.75 do not conflict, while 0.4 to
        // 0.6 conflicts with both.
        if (other->isReady() && other->cachedRelativeEnd() > start && other->cachedRelativeStart() < end)
            list.push_back(other);
    }
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return precedesInConflictOrder(*a, *b); });
    qint64 position = std::numeric_limits<qint64>::max();
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (list[index].get() == &holder) {
            position = qint64(index);
            break;
        }
    }
    if (conflicts)
        *conflicts = std::move(list);
    return position;
}

SCKEventManager::ConflictPlace SCKEventManager::conflictPlaceOfEventHolder(const SCKEventHolder &holder) const
{
    const double start = holder.cachedRelativeStart();
    const double end = holder.cachedRelativeEnd();
    qint64 before = 0;
    qint64 count = 0;
    bool inList = false;
    const auto *self = &holder;
    for (const auto &other : m_managedContainers) {
        if (!other->isReady() || !(other->cachedRelativeEnd() > start) || !(other->cachedRelativeStart() < end))
            continue;
        ++count;
        // The number of holders that come before this one equals its index in the sorted list.
        // With overlapping starts 0.1, 0.2 and 0.3, the holder at 0.2 gets position 1 and count 3.
        // The filter above must match the one in positionInConflictForEventHolder.
        if (other.get() == self)
            inList = true;
        else if (precedesInConflictOrder(*other, *self))
            ++before;
    }
    return { inList ? before : std::numeric_limits<qint64>::max(), count };
}

void SCKEventManager::stopObservingEvent(const SCKEventPointer &event)
{
    for (const auto &holder : m_managedContainers) {
        if (holder->representedObject() == event)
            holder->stopObservingRepresentedObjectChanges();
    }
}

} // namespace orvanta
