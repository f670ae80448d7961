#pragma once

#include "Base/Network/PlaceSearch.h"
#include "Base/Runtime/AccessStatus.h"
#include "Calendar/CalendarBackend.h"
#include "Observables/Observable.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class APIProtocol;
class KeyValueStore;

// What the calendar store works with. The token fetch is the user session's
// (UserStore::fetchToken), handed in so that nothing here includes it.
struct CalendarStoreDependencies {
    std::shared_ptr<APIProtocol> api;
    std::shared_ptr<CalendarBackend> backend;
    std::shared_ptr<PlaceSearch> places;
    KeyValueStore *keyValues = nullptr;
    std::function<Observable<QString>(const QString &accountId)> fetchToken;

    // The process-wide collaborators: a new API client, the calendar folder
    // of the data home, the geocoder, the shared key-value store.
    static CalendarStoreDependencies standard();
};

// The one entry to the user's calendars: access, the calendars and the
// switch that shows or hides each, the events of a range, place search.
//
// Access is asked of the backend once: a grant or a refusal lasts for the
// process (status() never returns to needAccess), and after a refusal
// eventsForRange() fails with AccessError::denied at once, without asking
// again. A request still pending when its subscriber goes sets the status
// all the same.
//
// A calendar's switch is a key-value record under its identifier, "true"
// (shown) or "false"; a calendar without one is shown, and the first look
// stores "true". Every stream yields one value or one error; calendars() and
// the switch filter of eventsForRange() read at the call, the rest when
// subscribed. Results arrive on whichever thread produced them.
class CalendarStore {
public:
    // Made on first use over CalendarStoreDependencies::standard(); never
    // released.
    static CalendarStore &instance();

    explicit CalendarStore(CalendarStoreDependencies dependencies);

    AccessStatus status() const { return m_status->load(); }
    void setStatus(AccessStatus status) { m_status->store(status); }
    const std::shared_ptr<APIProtocol> &api() const { return m_dependencies.api; }
    const std::shared_ptr<CalendarBackend> &backend() const { return m_dependencies.backend; }

    // Whether the calendar's events are shown; stores "true" for a calendar
    // seen for the first time. Exactly "true" means shown.
    bool displayStatus(const LocalCalendar &calendar);
    // Flips the switch: "true" becomes "false", anything else (or nothing)
    // "true".
    void setDisplayStatus(const LocalCalendar &calendar);

    // The calendars, by source title descending.
    Observable<std::vector<LocalCalendar>> calendars();
    // The events overlapping [start, end), in the backend's order, of the
    // given calendars that are shown (all of the backend's when no list is
    // given). Fails with AccessError::denied when access is refused.
    Observable<std::vector<CalendarItem>> eventsForRange(const QDateTime &start, const QDateTime &end,
        const std::optional<std::vector<LocalCalendar>> &calendars = std::nullopt);
    // Places for an event's location, searched from the background pool;
    // the search runs to its end even when its subscriber goes.
    Observable<std::optional<PlaceSearchResponse>> location(const QString &query);

private:
    // One true once access is granted; AccessError::denied otherwise.
    Observable<bool> checkPermissions();

    const CalendarStoreDependencies m_dependencies;
    const std::shared_ptr<std::atomic<AccessStatus>> m_status
        = std::make_shared<std::atomic<AccessStatus>>(AccessStatus::needAccess);
};

} // namespace orvanta
