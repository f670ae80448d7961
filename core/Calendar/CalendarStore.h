#pragma once

#include "Base/Network/PlaceSearch.h"
#include "Base/Runtime/AccessStatus.h"
#include "Calendar/CalendarBackend.h"
#include "Calendar/CalendarEvent.h"
#include "Observables/Observable.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class Account;
class APIProtocol;
class KeyValueStore;
struct Attachment;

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
//
// Invitations: a message's calendar file (InvitationFile, read where the
// attachment's file is expected) names its event by UID. The event is
// looked for in the local calendars, in the store's cache of invitation
// events (key-value records "event-" + account id + "-" + UID, the event's
// JSON form, no expiry) and, for a Google mailbox alone, in its Google
// Calendar. A reply changes the user's own attendee entry of the Google
// event, refreshes the cache and archives the invitation's thread. What
// follows a Google Calendar answer runs on the queue the API client answers
// on (MailSync).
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

    // The cache record's key of an invitation event.
    static QString eventKey(const QString &accountId, const QString &uid);

    // Whether the file answers its organizer (a reply) or is sent by the
    // mailbox of the attachment itself. False without a signed-in user's
    // mailbox for the attachment or without a file it can read. Reads the
    // file on the caller's thread.
    bool isOrganizer(const Attachment &attachment);
    // The event of the attachment's file: fails with clientError at the call
    // when the attachment's mailbox is not the signed-in user's, with
    // AccessError::denied when calendar access is asked now and refused (a
    // refusal earlier in the process lets the steps run on). No file, no UID
    // or no match anywhere: none. The local event unless the cached one
    // changed later, either with the attachment's thread; a Google mailbox with neither asks Google Calendar and
    // fails with that lookup's or the token's failure; any other mailbox
    // gets none.
    Observable<std::optional<CalendarEvent>> parseAttachment(const Attachment &attachment);
    // The first event of the mailbox's Google Calendar with the UID, cached;
    // none when the answer holds no event. Fails with the request's APIError.
    Observable<std::optional<CalendarEvent>> getGoogleEvent(
        const Account &account, const std::optional<QString> &threadId, const QString &uid, const QString &token);
    // Sends the reply for a Google mailbox of the signed-in user (clientError
    // at the call, nothing sent, for any other): the event looked up anew by
    // its UID (clientError without a match or its Google id), then its self
    // attendee's "responseStatus" changed. True once the updated event is
    // cached with the status and the event's thread, when stored, has a move
    // to the mailbox's archive; false, with nothing changed, when the answer
    // is no event object or another event than the one changed.
    Observable<bool> respond(const QString &accountId, const CalendarEvent &event, CalendarEventStatus status);

private:
    // One true once access is granted; AccessError::denied otherwise.
    Observable<bool> checkPermissions();

    const CalendarStoreDependencies m_dependencies;
    const std::shared_ptr<std::atomic<AccessStatus>> m_status
        = std::make_shared<std::atomic<AccessStatus>>(AccessStatus::needAccess);
};

} // namespace orvanta
