#pragma once

#include "calendar/grid/SCKEvent.h"
#include "calendar/grid/SCKRelativeTimeLocation.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

namespace orvanta {

class SCKEventManager;
class SCKEventView;
class SCKUser;
class SCKView;

// Stands between one event and its box: a cached copy of the event's values,
// its start and end as relative time locations of the calendar view, and the
// smallest update of the grid for each change of the event (new text, new
// colour, a relayout of the boxes whose overlap changed, or a reload when its
// start left the shown interval). Locked, it records changes and replays them
// at unlock; told to ignore changes, it neither applies nor records them.
//
// Made only by the event manager, right after the box joined the view, and
// held as std::shared_ptr by the manager's list and by the box; its back
// references (box, view, manager, user, earlier conflicts) are weak. The box
// writes the cached start, end, date and duration while the user drags it.
// Main thread only.
class SCKEventHolder : public std::enable_shared_from_this<SCKEventHolder> {
public:
    // box must already be a child of the calendar view.
    SCKEventHolder(SCKEventPointer event, SCKEventView *box);
    ~SCKEventHolder();
    SCKEventHolder(const SCKEventHolder &) = delete;
    SCKEventHolder &operator=(const SCKEventHolder &) = delete;

    const SCKEventPointer &representedObject() const { return m_representedObject; }
    SCKEventView *owningView() const { return m_owningView; }
    SCKView *rootView() const { return m_rootView; }
    SCKEventManager *eventManager() const { return m_eventManager; }

    void startObservingRepresentedObject();
    void stopObservingRepresentedObject();
    bool isObserving() const { return m_observerId != 0; }
    void stopObservingRepresentedObjectChanges() { m_shouldIgnoreChanges = true; }
    void resumeObservingRepresentedObjectChanges() { m_shouldIgnoreChanges = false; }
    bool shouldIgnoreChanges() const { return m_shouldIgnoreChanges; }

    void lock() { m_locked = true; }
    // Ends the lock however many lock calls came before, then replays what
    // was recorded: by key name descending, stably.
    void unlock();
    bool isLocked() const { return m_locked; }
    std::size_t recordedChangeCount() const { return m_changesWhileLocked.size(); }

    // Ready: the event starts inside the view's interval and has a positive
    // length; an end past the interval is 1.
    void recalculateRelativeValues();
    bool isReady() const { return m_ready; }

    // The change handler the event calls.
    void observeChange(const SCKEventChange &change);

    SCKRelativeTimeLocation cachedRelativeStart() const { return m_cachedRelativeStart; }
    SCKRelativeTimeLocation cachedRelativeEnd() const { return m_cachedRelativeEnd; }
    double cachedRelativeLength() const { return m_cachedRelativeLength; }
    std::shared_ptr<SCKUser> cachedUser() const { return m_cachedUser.lock(); }
    QColor cachedUserLabelColor() const { return m_cachedUserLabelColor; }
    QString cachedTitle() const { return m_cachedTitle; }
    QDateTime cachedScheduleDate() const { return m_cachedScheduleDate; }
    qint64 cachedDuration() const { return m_cachedDuration; }
    void setCachedRelativeStart(SCKRelativeTimeLocation value) { m_cachedRelativeStart = value; }
    void setCachedRelativeEnd(SCKRelativeTimeLocation value) { m_cachedRelativeEnd = value; }
    void setCachedRelativeLength(double value) { m_cachedRelativeLength = value; }
    void setCachedTitle(const QString &title) { m_cachedTitle = title; }
    void setCachedScheduleDate(const QDateTime &date) { m_cachedScheduleDate = date; }
    void setCachedDuration(qint64 minutes) { m_cachedDuration = minutes; }

    // The holders that overlapped this one just before its start or length
    // last changed, those still alive.
    std::vector<std::shared_ptr<SCKEventHolder>> previousConflicts() const;

    // A length in minutes as the holder keeps it: cut towards zero, NaN as 0,
    // within ±10^9.
    static qint64 cachedDurationFor(double minutes);

private:
    std::vector<std::shared_ptr<SCKEventHolder>> conflictsNow() const;
    void relayoutPreviousAndPresentConflicts();
    void apply(const SCKEventChange &change);

    SCKEventPointer m_representedObject;
    QPointer<SCKEventView> m_owningView;
    QPointer<SCKView> m_rootView;
    QPointer<SCKEventManager> m_eventManager;
    std::weak_ptr<SCKUser> m_cachedUser;
    std::vector<std::weak_ptr<SCKEventHolder>> m_previousConflicts;
    std::vector<SCKEventChange> m_changesWhileLocked;
    SCKEvent::ObserverId m_observerId = 0;
    bool m_shouldIgnoreChanges = false;
    bool m_ready = false;
    bool m_locked = false;
    SCKRelativeTimeLocation m_cachedRelativeStart = SCKRelativeTimeLocationNotFound;
    SCKRelativeTimeLocation m_cachedRelativeEnd = SCKRelativeTimeLocationNotFound;
    double m_cachedRelativeLength = 0;
    QColor m_cachedUserLabelColor;
    QString m_cachedTitle;
    QDateTime m_cachedScheduleDate;
    qint64 m_cachedDuration = 0;
};

} // namespace orvanta
