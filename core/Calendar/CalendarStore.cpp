/*
 * Joins the calendar backend, the key-value cache and Google Calendar behind observables.
 * parseAttachment() passes an access gate, reads the UID from the attachment's file, weighs a
 * local event against a cached one and, for a Google mailbox with neither, asks the network.
 * respond() starts from a fresh Google lookup, patches the event it found and only then updates
 * the cache and archives the thread. The access status sits in a shared atomic that pending
 * requests hold as well. Work in flight captures copies of the collaborators and not the store
 * itself.
 */
#include "Calendar/CalendarStore.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Network/API.h"
#include "Base/Network/APIError.h"
#include "Base/Network/Session.h"
#include "Calendar/InvitationFile.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/SingleEmitObservable.h"
#include "User/Account.h"
#include "User/User.h"

#include <QFile>
#include <QJsonArray>

#include <algorithm>

namespace orvanta {

namespace {

// A message's calendar file, opened without following a link at it or at a
// folder on the way (logged): what one points at is not the invitation.
std::optional<InvitationFile> invitationAt(const QString &path)
{
    // A file that cannot be opened and one that InvitationFile does not accept both end as
    // nullopt, so callers treat them alike.
    const std::unique_ptr<QFile> file = openOwnAttachmentFile(path);
    return file ? InvitationFile::read(*file) : std::nullopt;
}

const QString shownValue = QStringLiteral("true");
const QString hiddenValue = QStringLiteral("false");
// A lookup sends the UID as iCalUID with this path; a reply appends the event's id as one more
// segment.
const QString googleEventsPath = QStringLiteral("v3/calendars/primary/events");

// The signed-in user's mailbox of that id; null when there is none.
std::shared_ptr<Account> signedInAccount(const std::optional<QString> &accountId)
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (!accountId || !user)
        return nullptr;
    return user->accountForId(*accountId);
}

// The lookup of getGoogleEvent(), apart from the store so that a pending
// answer needs only what it holds.
Observable<std::optional<CalendarEvent>> googleCalendarEvent(const std::shared_ptr<APIProtocol> &api,
    KeyValueStore *keyValues, const QString &accountId, const std::optional<QString> &threadId, const QString &uid,
    const QString &token)
{
    return api
        ->googleCalendarRequest(
            HTTPMethod::get, googleEventsPath, token, QJsonObject { { QStringLiteral("iCalUID"), uid } })
        .map([keyValues, accountId, threadId](const std::optional<QJsonValue> &answer) -> std::optional<CalendarEvent> {
            // An answer of another shape, or one with an empty list, counts as no event and not as
            // an error; a failed request stays an error.
            if (!answer || !answer->isObject())
                return std::nullopt;
            const QJsonValue items = answer->toObject().value(QLatin1String("items"));
            if (!items.isArray() || items.toArray().isEmpty() || !items.toArray().first().isObject())
                return std::nullopt;
            CalendarEvent event = CalendarEvent::fromGoogle(items.toArray().first().toObject(), accountId, threadId);
            // The record is keyed by the UID in the resource itself, so a later parseAttachment()
            // for that UID finds it without a request. Its status is needsResponse, since
            // fromGoogle() reads no replies.
            keyValues->save(CalendarStore::eventKey(accountId, event.uid), event);
            return event;
        });
}

// A local calendar's event of the UID to which the mailbox is invited: the
// first item whose first attendee that is the user has the mailbox's address.
std::optional<CalendarItem> localInvitationItem(CalendarBackend &backend, const QString &uid, const QString &email)
{
    const QString address = email.toLower();
    for (const CalendarItem &item : backend.itemsWithExternalIdentifier(uid)) {
        const auto self = std::find_if(item.attendees.begin(), item.attendees.end(),
            [](const CalendarAttendee &attendee) { return attendee.isCurrentUser; });
        if (self != item.attendees.end() && self->url.toString().toLower().contains(address))
            return item;
    }
    return std::nullopt;
}

} // namespace

QString CalendarStore::eventKey(const QString &accountId, const QString &uid)
{
    // Account "a1" and UID "u7" give "event-a1-u7". The account is part of the key so that two
    // mailboxes invited to the same event keep separate records; changing the form orphans the
    // records already stored.
    return QStringLiteral("event-") + accountId + u'-' + uid;
}

bool CalendarStore::isOrganizer(const Attachment &attachment)
{
    const std::shared_ptr<Account> account = signedInAccount(attachment.accountId);
    if (!account)
        return false;
    const std::optional<InvitationFile> file = invitationAt(attachment.expectedFilePath());
    if (!file)
        return false;
    // A reply counts whoever its organizer is; only for other files does the mailbox's address
    // decide.
    return file->isReply() || file->organizerIs(account->email());
}

Observable<std::optional<CalendarEvent>> CalendarStore::parseAttachment(const Attachment &attachment)
{
    using Found = std::optional<CalendarEvent>;
    const std::shared_ptr<Account> account = signedInAccount(attachment.accountId);
    if (!account)
        return ImmediateErrorObservable<Found>(APIError::clientError());
    // Access is asked only while it is undecided. After an earlier refusal the gate yields false,
    // which the next step ignores: checkPermissions() would fail here and cut off the cache and
    // Google as well. The status is read at the call, not on subscription.
    const Observable<bool> gate = status() == AccessStatus::needAccess
        ? checkPermissions()
        : SingleEmitObservable(status() == AccessStatus::granted);
    const QString path = attachment.expectedFilePath();
    // signedInAccount() returns null for an attachment without an account id, so the optional
    // holds a value here.
    const QString accountId = *attachment.accountId;
    const std::optional<QString> threadId = attachment.threadId;
    const CalendarStoreDependencies dependencies = m_dependencies;
    return gate.flatMap([=](bool) -> Observable<Found> {
        // From here on the work runs where the gate's value arrives, which for a new access
        // request is whichever thread the backend answers on.
        const std::optional<InvitationFile> file = invitationAt(path);
        const std::optional<QString> uid = file ? file->uid() : std::nullopt;
        if (!uid)
            return SingleEmitObservable(Found());
        Found cached = dependencies.keyValues->get<CalendarEvent>(eventKey(accountId, *uid), false);
        // A record made from another message of the event still answers
        // for this one: a reply archives the thread shown.
        if (cached)
            cached->threadId = threadId;
        if (const std::optional<CalendarItem> item
            = localInvitationItem(*dependencies.backend, *uid, account->email())) {
            const CalendarEvent local(*item, accountId, threadId);
            // The cached event wins only when strictly newer; equal times or a missing one favour
            // the local event. A cached reply of 10:05 beats a local event last modified at 10:00
            // and so keeps its status, where the local form would show needsResponse.
            if (cached && cached->lastModified && local.lastModified && *cached->lastModified > *local.lastModified)
                return SingleEmitObservable(cached);
            return SingleEmitObservable(Found(local));
        }
        if (cached)
            return SingleEmitObservable(cached);
        // Only Google holds a Google mailbox's calendar; another mailbox's
        // token is not Google's to see.
        if (account->type() != AccountType::google || !dependencies.fetchToken)
            return SingleEmitObservable(Found());
        const QString uidText = *uid;
        // The token is fetched only now, after the local sources gave nothing, and a failure to
        // get it becomes the stream's.
        return dependencies.fetchToken(accountId).flatMap([=](const QString &token) {
            return googleCalendarEvent(dependencies.api, dependencies.keyValues, accountId, threadId, uidText, token);
        });
    });
}

Observable<std::optional<CalendarEvent>> CalendarStore::getGoogleEvent(
    const Account &account, const std::optional<QString> &threadId, const QString &uid, const QString &token)
{
    return googleCalendarEvent(m_dependencies.api, m_dependencies.keyValues, account.id(), threadId, uid, token);
}

Observable<bool> CalendarStore::respond(
    const QString &accountId, const CalendarEvent &event, CalendarEventStatus status)
{
    // These checks come before the token fetch, so a reply turned down here sends nothing.
    const std::shared_ptr<Account> account = signedInAccount(accountId);
    if (!account || account->type() != AccountType::google || !m_dependencies.fetchToken)
        return ImmediateErrorObservable<bool>(APIError::clientError());
    const QJsonObject reply { { QStringLiteral("attendees"),
        QJsonArray { QJsonObject { { QStringLiteral("responseStatus"), googleValue(status) },
            { QStringLiteral("self"), true }, { QStringLiteral("email"), account->email() } } } } };
    // Copies for the chain below, which may outlast the store and the caller's event. keyValues is
    // a plain pointer, so the key-value store must live until the answer is in.
    const std::shared_ptr<APIProtocol> api = m_dependencies.api;
    KeyValueStore *const keyValues = m_dependencies.keyValues;
    const std::optional<QString> threadId = event.threadId;
    const QString uid = event.uid;
    return m_dependencies.fetchToken(accountId).flatMap([=](const QString &token) {
        return googleCalendarEvent(api, keyValues, accountId, threadId, uid, token)
            .flatMap([=](const std::optional<CalendarEvent> &found) -> Observable<bool> {
                // The event passed in may come from the cache or a local calendar and then has no
                // Google id, so the id for the patch is taken from this lookup.
                if (!found || !found->apiId)
                    return ImmediateErrorObservable<bool>(APIError::clientError());
                const QString apiId = *found->apiId;
                const QString foundUid = found->uid;
                return api
                    ->googleCalendarRequest(
                        HTTPMethod::patch, googleEventsPath + u'/' + API::pathSegment(apiId), token, reply)
                    .map([=](const std::optional<QJsonValue> &answer) {
                        if (!answer || !answer->isObject())
                            return false;
                        CalendarEvent updated = CalendarEvent::fromGoogle(answer->toObject(), accountId, threadId);
                        // An answer about another event changes nothing of ours.
                        if (updated.uid != foundUid || (updated.apiId && *updated.apiId != apiId))
                            return false;
                        // fromGoogle() leaves the status at needsResponse, so the reply must be
                        // set before the save or the cache would lose it.
                        updated.status = status;
                        keyValues->save(eventKey(accountId, updated.uid), updated);
                        // Without a thread id, or when the thread is not stored, nothing is
                        // archived, but the reply still counts as sent and the stream yields true.
                        if (threadId) {
                            if (const std::optional<Thread> thread = ThreadStore::instance().fetchThread(*threadId))
                                MailDispatcher::sharedInstance().handleMove(
                                    *thread, MailBox(MailBox::Kind::archive, accountId));
                        }
                        return true;
                    });
            });
    });
}

CalendarStore::CalendarStore(CalendarStoreDependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

Observable<bool> CalendarStore::checkPermissions()
{
    // The shared pointer lets a late backend answer set the status even after the store is gone.
    const std::shared_ptr<std::atomic<AccessStatus>> status = m_status;
    const std::shared_ptr<CalendarBackend> backend = m_dependencies.backend;
    return Observable<bool>::create([status, backend](const Observer<bool> &observer) {
        // The status is read on subscription, so a stream subscribed again once the answer is in
        // replies from the stored status without asking.
        switch (status->load()) {
        case AccessStatus::granted:
            observer.onNext(true);
            observer.onCompleted();
            return Disposable();
        case AccessStatus::denied:
            observer.onError(AccessError::denied());
            return Disposable();
        case AccessStatus::needAccess:
            break;
        }
        // The answer sets the status whether or not anyone still listens.
        backend->requestAccess([status, observer](bool granted) {
            // Stored before the observer is told, so a subscriber that reads status() in its
            // handler sees the result.
            status->store(granted ? AccessStatus::granted : AccessStatus::denied);
            if (!granted) {
                observer.onError(AccessError::denied());
                return;
            }
            observer.onNext(true);
            observer.onCompleted();
        });
        return Disposable();
    });
}

bool CalendarStore::displayStatus(const LocalCalendar &calendar)
{
    KeyValueStore &keyValues = *m_dependencies.keyValues;
    if (const std::optional<QString> value = keyValues.get(calendar.calendarIdentifier, false))
        return *value == shownValue;
    // Writing the default lets the next setDisplayStatus() flip the calendar to hidden; without a
    // record that call would store "true" and the calendar would stay shown.
    keyValues.save(calendar.calendarIdentifier, shownValue);
    return true;
}

void CalendarStore::setDisplayStatus(const LocalCalendar &calendar)
{
    KeyValueStore &keyValues = *m_dependencies.keyValues;
    const std::optional<QString> value = keyValues.get(calendar.calendarIdentifier, false);
    keyValues.save(calendar.calendarIdentifier, value == shownValue ? hiddenValue : shownValue);
}

Observable<std::vector<LocalCalendar>> CalendarStore::calendars()
{
    std::vector<LocalCalendar> calendars = m_dependencies.backend->calendars();
    // Stable, so calendars of one source keep the backend's order; a source "Work" comes before
    // "Home".
    std::stable_sort(calendars.begin(), calendars.end(),
        [](const LocalCalendar &a, const LocalCalendar &b) { return a.sourceTitle > b.sourceTitle; });
    return Observable<std::vector<LocalCalendar>>::create(
        [calendars = std::move(calendars)](const Observer<std::vector<LocalCalendar>> &observer) {
            observer.onNext(calendars);
            observer.onCompleted();
            return Disposable();
        });
}

Observable<std::vector<CalendarItem>> CalendarStore::eventsForRange(
    const QDateTime &start, const QDateTime &end, const std::optional<std::vector<LocalCalendar>> &calendars)
{
    // No list stays no list and means all calendars, whatever their switches. A list whose
    // calendars are all hidden becomes an empty list, which the backend answers with no events;
    // collapsing the two would show everything.
    std::optional<std::vector<LocalCalendar>> shown;
    if (calendars) {
        shown.emplace();
        for (const LocalCalendar &calendar : *calendars) {
            if (displayStatus(calendar))
                shown->push_back(calendar);
        }
    }
    const std::shared_ptr<CalendarBackend> backend = m_dependencies.backend;
    return checkPermissions().flatMap([backend, start, end, shown](bool) {
        // The read happens inside the subscription, after access is granted, so the events are
        // those of that moment, read on the thread that delivered the grant.
        return Observable<std::vector<CalendarItem>>::create(
            [backend, start, end, shown](const Observer<std::vector<CalendarItem>> &observer) {
                observer.onNext(backend->events(start, end, shown));
                observer.onCompleted();
                return Disposable();
            });
    });
}

Observable<std::optional<PlaceSearchResponse>> CalendarStore::location(const QString &query)
{
    // The search holds its own reference, so it can finish after the store is gone.
    const std::shared_ptr<PlaceSearch> places = m_dependencies.places;
    return Observable<std::optional<PlaceSearchResponse>>::create(
        [places, query](const Observer<std::optional<PlaceSearchResponse>> &observer) {
            // Not cancelled with the subscription: the search ends on its own.
            background([places, query, observer] { places->search(query).subscribe(observer); });
            return Disposable();
        });
}

} // namespace orvanta
