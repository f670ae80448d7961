/*
 * Keeps a cached copy of one event's values together with its place in the view as fractions of
 * the shown time, and follows the event through an observer. A notice before a change records
 * which holders conflict now; the notice after it updates the cache and has the view lay out the
 * old and new neighbours. While the holder is locked, later notices are queued, and unlock replays
 * them in a fixed order. Changes that arrive while the ignore flag is set are dropped, not queued.
 */
#include "calendar/grid/SCKEventHolder.h"

#include "calendar/grid/SCKEventManager.h"
#include "calendar/grid/SCKEventView.h"
#include "calendar/grid/SCKTextField.h"
#include "calendar/grid/SCKUser.h"
#include "calendar/grid/SCKView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvanta {

namespace {

// Bounds a length so that its seconds, at most 6e10, fit easily in a qint64.
constexpr double longestHolderMinutes = 1e9;

QList<SCKEventView *> boxesOfHolders(const std::vector<std::shared_ptr<SCKEventHolder>> &holders)
{
    QList<SCKEventView *> boxes;
    for (const auto &holder : holders) {
        if (SCKEventView *box = holder->owningView())
            boxes.append(box);
    }
    return boxes;
}

} // namespace

SCKEventHolder::SCKEventHolder(SCKEventPointer event, SCKEventView *box)
    : m_representedObject(std::move(event))
    , m_owningView(box)
{
    if (m_representedObject) {
        const auto user = m_representedObject->user();
        m_cachedUser = user;
        // The colour is kept as a value beside the weak user pointer, so it stays readable after
        // the user object is gone.
        if (user)
            m_cachedUserLabelColor = user->labelColor();
        m_cachedTitle = m_representedObject->title();
        m_cachedScheduleDate = m_representedObject->scheduledDate();
        m_cachedDuration = cachedDurationFor(m_representedObject->duration());
    }
    // The box must already be a child of its SCKView here. Otherwise there is no root view or
    // manager, and the holder never gets a relative place, though it still observes the event.
    if (box)
        m_rootView = qobject_cast<SCKView *>(box->parentWidget());
    if (m_rootView)
        m_eventManager = m_rootView->eventManager();
    // Needs the cached start and length and the root view, so it follows all of them.
    recalculateRelativeValues();
    startObservingRepresentedObject();
}

SCKEventHolder::~SCKEventHolder()
{
    // The observer captures `this`, so its registration must not outlive the holder.
    stopObservingRepresentedObject();
}

qint64 SCKEventHolder::cachedDurationFor(double minutes)
{
    // std::clamp lets NaN through, and casting NaN to an integer is undefined.
    if (std::isnan(minutes))
        return 0;
    // Part minutes are cut off towards zero: 45.5 becomes 45.
    return qint64(std::trunc(std::clamp(minutes, -longestHolderMinutes, longestHolderMinutes)));
}

void SCKEventHolder::startObservingRepresentedObject()
{
    // Calling this twice registers once; a second registration would handle each change twice and
    // lose the first id.
    if (!m_representedObject || isObserving())
        return;
    m_observerId = m_representedObject->addObserver([this](const SCKEventChange &change) { observeChange(change); });
}

void SCKEventHolder::stopObservingRepresentedObject()
{
    if (m_representedObject && isObserving())
        m_representedObject->removeObserver(m_observerId);
    m_observerId = 0;
}

void SCKEventHolder::recalculateRelativeValues()
{
    // Everything is reset first, so an early return below leaves the holder not ready, with no end
    // or length from the previous time.
    m_ready = false;
    m_cachedRelativeStart = SCKRelativeTimeLocationNotFound;
    m_cachedRelativeEnd = SCKRelativeTimeLocationNotFound;
    m_cachedRelativeLength = 0;
    if (!m_cachedScheduleDate.isValid() || !m_rootView)
        return;
    m_cachedRelativeStart = m_rootView->calculateRelativeTimeLocationForDate(m_cachedScheduleDate);
    if (!isFoundLocation(m_cachedRelativeStart))
        return;
    // A zero or negative length keeps the start that was found, but the holder stays not ready
    // with length 0.
    if (m_cachedDuration <= 0)
        return;
    m_cachedRelativeEnd
        = m_rootView->calculateRelativeTimeLocationForDate(m_cachedScheduleDate.addSecs(m_cachedDuration * 60));
    // An end the view cannot place counts as the bottom of the view: a start at 0.75 then gives a
    // length of 0.25.
    if (!isFoundLocation(m_cachedRelativeEnd))
        m_cachedRelativeEnd = 1;
    m_cachedRelativeLength = m_cachedRelativeEnd - m_cachedRelativeStart;
    m_ready = true;
}

std::vector<std::shared_ptr<SCKEventHolder>> SCKEventHolder::conflictsNow() const
{
    std::vector<std::shared_ptr<SCKEventHolder>> conflicts;
    // The manager fills the list through the pointer; the position it works out is not needed
    // here. Without a manager there are no conflicts.
    if (m_eventManager)
        m_eventManager->positionInConflictForEventHolder(*this, &conflicts);
    return conflicts;
}

// The neighbours are remembered weakly, so those that have gone since the notice are left out.
std::vector<std::shared_ptr<SCKEventHolder>> SCKEventHolder::previousConflicts() const
{
    std::vector<std::shared_ptr<SCKEventHolder>> holders;
    for (const auto &weak : m_previousConflicts) {
        if (auto holder = weak.lock())
            holders.push_back(std::move(holder));
    }
    return holders;
}

void SCKEventHolder::observeChange(const SCKEventChange &change)
{
    if (m_shouldIgnoreChanges)
        return;
    // Handled ahead of the lock test, so neighbours are recorded even while locked. Each such
    // notice replaces the list of the one before.
    if (change.prior) {
        m_previousConflicts.clear();
        for (const auto &holder : conflictsNow())
            m_previousConflicts.push_back(holder);
        return;
    }
    if (m_locked) {
        // The record carries its own value, so the replay applies what was announced then rather
        // than asking the event again.
        m_changesWhileLocked.push_back(change);
        return;
    }
    apply(change);
}

void SCKEventHolder::relayoutPreviousAndPresentConflicts()
{
    // Both sets matter: old neighbours may get wider and new ones narrower. With A and B before
    // and B and C now, the view gets A, B and C, each once.
    std::vector<std::shared_ptr<SCKEventHolder>> affected = previousConflicts();
    for (auto &holder : conflictsNow()) {
        if (std::find(affected.begin(), affected.end(), holder) == affected.end())
            affected.push_back(std::move(holder));
    }
    if (m_rootView)
        m_rootView->triggerRelayoutForEventViews(boxesOfHolders(affected), true);
}

void SCKEventHolder::apply(const SCKEventChange &change)
{
    switch (change.key) {
    case SCKEventKey::duration: {
        const double *minutes = std::get_if<double>(&change.newValue);
        // A notice without a double counts as length 0, which leaves the holder not ready.
        m_cachedDuration = cachedDurationFor(minutes ? *minutes : 0);
        recalculateRelativeValues();
        relayoutPreviousAndPresentConflicts();
        break;
    }
    case SCKEventKey::scheduledDate: {
        const QDateTime *date = std::get_if<QDateTime>(&change.newValue);
        m_cachedScheduleDate = date ? *date : QDateTime();
        // An invalid start is none: the box stays, not ready, as for a start the view cannot place.
        const bool leftInterval = m_rootView && m_cachedScheduleDate.isValid()
            && (m_cachedScheduleDate < m_rootView->startDate() || m_cachedScheduleDate > m_rootView->endDate());
        // A start exactly on either limit is still inside. Beyond them a new layout of the
        // neighbours is not enough, so the manager reloads and the relative values are left alone.
        if (leftInterval) {
            if (m_eventManager)
                m_eventManager->reloadData();
            break;
        }
        recalculateRelativeValues();
        relayoutPreviousAndPresentConflicts();
        break;
    }
    case SCKEventKey::title: {
        const QString *title = std::get_if<QString>(&change.newValue);
        m_cachedTitle = title ? *title : QString();
        if (m_owningView && m_owningView->innerLabel())
            m_owningView->innerLabel()->setText(m_cachedTitle);
        break;
    }
    case SCKEventKey::user: {
        const auto *user = std::get_if<std::shared_ptr<SCKUser>>(&change.newValue);
        const std::shared_ptr<SCKUser> newUser = user ? *user : nullptr;
        // The same user object needs neither a new colour nor a repaint.
        if (newUser == m_cachedUser.lock())
            break;
        m_cachedUser = newUser;
        m_cachedUserLabelColor = newUser ? newUser->labelColor() : QColor();
        if (m_owningView)
            m_owningView->update();
        break;
    }
    }
}

void SCKEventHolder::unlock()
{
    // Lifted before the replay, or observeChange would queue the records again instead of applying
    // them.
    m_locked = false;
    if (m_changesWhileLocked.empty())
        return;
    // A replayed change may lock and unlock this holder again (a relayout),
    // so the records leave the list before they are handled.
    std::vector<SCKEventChange> records = std::move(m_changesWhileLocked);
    m_changesWhileLocked.clear();
    // Descending names replay the start before the length. The sort is stable, so of two changes
    // to the same key the later one is applied last and wins.
    std::stable_sort(records.begin(), records.end(), [](const SCKEventChange &a, const SCKEventChange &b) {
        return std::strcmp(keyName(a.key), keyName(b.key)) > 0;
    });
    // Going through observeChange makes the flags count for each record: if the holder is locked
    // again midway, the rest are queued for the next unlock.
    for (const SCKEventChange &record : records)
        observeChange(record);
}

} // namespace orvanta
