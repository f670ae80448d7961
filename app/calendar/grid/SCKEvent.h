#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace orvanta {

class SCKUser;

// The four event types with colours of their own; an event source uses only
// these.
using SCKEventType = std::uint64_t;
inline constexpr SCKEventType SCKEventTypeSpecial = ~SCKEventType(0);

// The observed properties of an event. Replayed in descending order of their
// names (user, title, scheduledDate, duration), which keyName gives.
enum class SCKEventKey { scheduledDate, duration, title, user };
const char *keyName(SCKEventKey key);

class SCKEvent;

using SCKEventValue = std::variant<std::monostate, QDateTime, double, QString, std::shared_ptr<SCKUser>>;

// One announced change: a notice sent before the change (prior, no value) or
// after it, with the new value.
struct SCKEventChange {
    SCKEventKey key = SCKEventKey::scheduledDate;
    SCKEvent *event = nullptr;
    bool prior = false;
    SCKEventValue newValue;
};

// An event on the grid: the application's event objects implement it, the
// grid reads it and, when the user moves or resizes a box, writes its start
// and length. Held as std::shared_ptr; two events are the same only when they
// are the same object.
//
// It announces its changes to its observers, synchronously and in the order
// they registered: setScheduledDate and setDuration before and after the
// change, the title and the user after it (an implementation that changes them
// calls titleChanged or userChanged). An observer removed while a change is
// being announced is not called after that. Main thread only.
class SCKEvent : public std::enable_shared_from_this<SCKEvent> {
public:
    using Observer = std::function<void(const SCKEventChange &)>;
    using ObserverId = std::uint64_t;

    SCKEvent() = default;
    SCKEvent(const SCKEvent &) = delete;
    SCKEvent &operator=(const SCKEvent &) = delete;
    virtual ~SCKEvent() = default;

    virtual SCKEventType eventType() const = 0;
    virtual std::shared_ptr<SCKUser> user() const = 0;
    virtual QString title() const = 0;
    // The length in minutes.
    virtual double duration() const = 0;
    virtual QDateTime scheduledDate() const = 0;

    void setDuration(double minutes);
    void setScheduledDate(const QDateTime &date);

    ObserverId addObserver(Observer observer);
    void removeObserver(ObserverId id);

protected:
    // Store the new value; the announcements are the base's.
    virtual void storeDuration(double minutes) = 0;
    virtual void storeScheduledDate(const QDateTime &date) = 0;

    void titleChanged();
    void userChanged();

private:
    void announce(SCKEventKey key, bool prior, const SCKEventValue &value);

    struct Registration {
        ObserverId id;
        std::shared_ptr<Observer> observer;
    };
    std::vector<Registration> m_observers;
    ObserverId m_nextId = 1;
};

using SCKEventPointer = std::shared_ptr<SCKEvent>;
using SCKEvents = std::vector<SCKEventPointer>;

} // namespace orvanta
