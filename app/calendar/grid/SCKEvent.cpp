/*
 * Wraps each write of an event's start or length in two notices, one before the new value is
 * stored and one after, and sends one notice for title and user. Observers are called from a copy
 * of the list, so they may add or remove registrations while a change is being announced.
 */
#include "calendar/grid/SCKEvent.h"

#include "calendar/grid/SCKUser.h"

#include <algorithm>

namespace orvanta {

// SCKEventHolder sorts its queued changes by these strings, so altering one can alter the order of
// replay.
const char *keyName(SCKEventKey key)
{
    switch (key) {
    case SCKEventKey::scheduledDate:
        return "scheduledDate";
    case SCKEventKey::duration:
        return "duration";
    case SCKEventKey::title:
        return "title";
    case SCKEventKey::user:
        return "user";
    }
    return "";
}

void SCKEvent::setDuration(double minutes)
{
    // The first notice must precede the store: a holder uses it to note its conflicts while the
    // old value still stands.
    announce(SCKEventKey::duration, true, {});
    storeDuration(minutes);
    // The value is read back through the getter, so observers get what the implementation now
    // holds, even if it adjusted the argument.
    announce(SCKEventKey::duration, false, duration());
}

void SCKEvent::setScheduledDate(const QDateTime &date)
{
    announce(SCKEventKey::scheduledDate, true, {});
    storeScheduledDate(date);
    announce(SCKEventKey::scheduledDate, false, scheduledDate());
}

void SCKEvent::titleChanged()
{
    announce(SCKEventKey::title, false, title());
}

void SCKEvent::userChanged()
{
    announce(SCKEventKey::user, false, user());
}

SCKEvent::ObserverId SCKEvent::addObserver(Observer observer)
{
    const ObserverId id = m_nextId++;
    // The callable is shared with the copy made in announce, so an observer that removes itself is
    // not destroyed while it runs.
    m_observers.push_back({ id, std::make_shared<Observer>(std::move(observer)) });
    return id;
}

void SCKEvent::removeObserver(ObserverId id)
{
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                          [id](const Registration &registration) { return registration.id == id; }),
        m_observers.end());
}

void SCKEvent::announce(SCKEventKey key, bool prior, const SCKEventValue &value)
{
    if (m_observers.empty())
        return;
    // An observer may retire the last holder of this event, or remove others.
    const auto keep = weak_from_this().lock();
    const SCKEventChange change { key, this, prior, value };
    // An observer added during the announcement is not in this copy and first hears of the next
    // change.
    const std::vector<Registration> snapshot = m_observers;
    for (const Registration &registration : snapshot) {
        // Looked up again before each call, since an earlier observer may have removed this one.
        const bool stillThere = std::any_of(m_observers.begin(), m_observers.end(),
            [&](const Registration &current) { return current.id == registration.id; });
        if (stillThere)
            (*registration.observer)(change);
    }
}

} // namespace orvanta
