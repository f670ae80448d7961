#include "Calendar/CalendarStore.h"

#include "Base/Dispatch/Dispatch.h"
#include "KeyValue/KeyValueStore.h"

#include <algorithm>

namespace orvanta {

namespace {

const QString shownValue = QStringLiteral("true");
const QString hiddenValue = QStringLiteral("false");

} // namespace

CalendarStore::CalendarStore(CalendarStoreDependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

Observable<bool> CalendarStore::checkPermissions()
{
    const std::shared_ptr<std::atomic<AccessStatus>> status = m_status;
    const std::shared_ptr<CalendarBackend> backend = m_dependencies.backend;
    return Observable<bool>::create([status, backend](const Observer<bool> &observer) {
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
    const std::shared_ptr<PlaceSearch> places = m_dependencies.places;
    return Observable<std::optional<PlaceSearchResponse>>::create(
        [places, query](const Observer<std::optional<PlaceSearchResponse>> &observer) {
            // Not cancelled with the subscription: the search ends on its own.
            background([places, query, observer] { places->search(query).subscribe(observer); });
            return Disposable();
        });
}

} // namespace orvanta
