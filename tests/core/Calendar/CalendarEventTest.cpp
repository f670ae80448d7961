// Calendar events: the stored JSON form read key by key and written back, a
// Google Calendar resource, a local calendar's item, and the time stamp with
// the event's length.
#include "core/SupportingFiles/UserCalendar.h"

#include "support/VirtualClock.h"

#include "Calendar/CalendarBackend.h"
#include "Calendar/CalendarEvent.h"
#include "SupportingFiles/WireDates.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace orvanta;

namespace {

// Text that is not a JSON object comes back as an empty object, which a test would read as "{}",
// so keep the literals well formed.
QJsonObject calendarEventJson(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The parsed result is dereferenced unchecked, so pass only stamps that carry a time and a zone.
QDateTime calendarEventMoment(const char *text)
{
    return *dateFromISO8601String(QString::fromLatin1(text));
}

} // namespace

// The written form is compared as exact text. QJsonObject keeps its keys sorted, so the expected
// strings list them alphabetically whatever the input order. Name, participants, status and uid
// are written even when nothing was read; the optional fields appear only when set.
TEST(CalendarEvent, StoredFormKeyByKey)
{
    // In the last row 10:00 at -08:00 becomes 18:00Z (10 + 8), and both stamps are written in UTC
    // with three digits of milliseconds. The bare date in lastModified is dropped, so its key is
    // missing from the result.
    struct Case {
        const char *json;
        const char *expect; // the written form of what was read
    } cases[] = {
        { "{}", R"({"name":"","participants":[],"status":"needsResponse","uid":""})" },
        { R"({"uid":"u1","name":"Review","accountId":"a","threadId":"t","description":"notes","status":"accepted"})",
            R"({"accountId":"a","description":"notes","name":"Review","participants":[],"status":"accepted",)"
            R"("threadId":"t","uid":"u1"})" },
        // wrong kinds keep the defaults
        { R"({"uid":5,"name":null,"accountId":true,"description":[],"status":3})",
            R"({"name":"","participants":[],"status":"needsResponse","uid":""})" },
        { R"({"status":"Accepted"})", R"({"name":"","participants":[],"status":"needsResponse","uid":""})" },
        { R"({"status":"tentative"})", R"({"name":"","participants":[],"status":"tentative","uid":""})" },
        // a list is taken whole or not at all
        { R"({"participants":["Ann",4]})", R"({"name":"","participants":[],"status":"needsResponse","uid":""})" },
        { R"({"participants":["Ann","Bo"]})",
            R"({"name":"","participants":["Ann","Bo"],"status":"needsResponse","uid":""})" },
        // dates: milliseconds and Z, or an offset; a date alone is not one
        { R"({"start":"2026-03-02T09:30:00.250Z","end":"2026-03-02T10:00:00-08:00","lastModified":"2026-03-02"})",
            R"({"end":"2026-03-02T18:00:00.000Z","name":"","participants":[],"start":"2026-03-02T09:30:00.250Z",)"
            R"("status":"needsResponse","uid":""})" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const CalendarEvent event(calendarEventJson(c.json));
        EXPECT_EQ(QJsonDocument(event.json()).toJson(QJsonDocument::Compact), QByteArray(c.expect));
    }
    const CalendarEvent empty(QJsonObject {});
    // Checked on the fields themselves: an absent key must leave the optional unset, not holding
    // an empty string.
    EXPECT_FALSE(empty.apiId || empty.accountId || empty.threadId || empty.description);
    EXPECT_FALSE(empty.start || empty.end || empty.lastModified);
    EXPECT_EQ(empty.status, CalendarEventStatus::needsResponse);
}

// Stored form and Google share one spelling for each status. The list is written by hand, so a
// status added to the enum is covered only once it is added here too.
TEST(CalendarEvent, StatusRawValues)
{
    for (const CalendarEventStatus status : { CalendarEventStatus::accepted, CalendarEventStatus::declined,
             CalendarEventStatus::tentative, CalendarEventStatus::needsResponse }) {
        EXPECT_EQ(calendarEventStatusFromRawValue(rawValue(status)), status);
        EXPECT_EQ(googleValue(status), rawValue(status));
    }
    EXPECT_EQ(googleValue(CalendarEventStatus::needsResponse), "needsResponse");
    // The match is exact, with no trimming and no case folding. An unknown spelling gives nullopt,
    // which the reader of the stored form turns into needsResponse, as the "Accepted" row above
    // shows.
    EXPECT_EQ(calendarEventStatusFromRawValue(" accepted"), std::nullopt);
    EXPECT_EQ(calendarEventStatusFromRawValue("DECLINED"), std::nullopt);
}

TEST(CalendarEvent, RoundTripKeepsEverythingButTheGoogleId)
{
    // Installed before fromGoogle(), which stamps lastModified from the clock and not from the
    // resource; the 123 milliseconds checked below come from here.
    test::VirtualClock::install(QDateTime(QDate(2026, 3, 2), QTime(8, 0, 0, 123), Qt::UTC));
    // The attendee and "confirmed" are there to be ignored: participants stays empty and the
    // user's status stays needsResponse. The start, 09:00 at +01:00, is 08:00Z.
    const QJsonObject resource = calendarEventJson(R"({"id":"g-17","iCalUID":"uid-17@demo","summary":"Planning",
        "description":"Room 4","start":{"dateTime":"2026-03-02T09:00:00+01:00"},
        "end":{"dateTime":"2026-03-02T10:30:00.000Z"},"attendees":[{"email":"a@x.test"}],"status":"confirmed"})");
    const CalendarEvent google = CalendarEvent::fromGoogle(resource, "acc-1", QString("thr-1"));
    EXPECT_EQ(google.apiId, "g-17");
    EXPECT_EQ(google.uid, "uid-17@demo");
    EXPECT_EQ(google.name, "Planning");
    EXPECT_EQ(google.start, calendarEventMoment("2026-03-02T08:00:00Z"));
    EXPECT_EQ(google.lastModified, QDateTime(QDate(2026, 3, 2), QTime(8, 0, 0, 123), Qt::UTC));
    EXPECT_TRUE(google.participants.isEmpty());
    EXPECT_EQ(google.status, CalendarEventStatus::needsResponse);

    const CalendarEvent back(google.json());
    // json() does not write the Google id, so an event read back from a record has to be looked up
    // again before it can be addressed at Google.
    EXPECT_EQ(back.apiId, std::nullopt);
    EXPECT_EQ(back.uid, google.uid);
    EXPECT_EQ(back.accountId, "acc-1");
    EXPECT_EQ(back.threadId, "thr-1");
    EXPECT_EQ(back.description, "Room 4");
    EXPECT_EQ(back.start, google.start);
    EXPECT_EQ(back.end, google.end);
    // The clock's stamp has milliseconds and may shift by one on its way through text; start and
    // end are whole seconds and must match exactly.
    EXPECT_LE(std::abs(back.lastModified->msecsTo(*google.lastModified)), 1);
}

TEST(CalendarEvent, GoogleAllDayAndWrongKinds)
{
    // An all-day event has "date" where a timed one has "dateTime", so it gets no start or end,
    // and timestamp() is then empty.
    const CalendarEvent allDay = CalendarEvent::fromGoogle(
        calendarEventJson(R"({"id":7,"summary":["x"],"start":{"date":"2026-03-02"},"end":{"date":"2026-03-03"}})"),
        "acc", std::nullopt);
    EXPECT_EQ(allDay.apiId, std::nullopt);
    EXPECT_EQ(allDay.name, "");
    EXPECT_FALSE(allDay.start || allDay.end);
    EXPECT_EQ(allDay.threadId, std::nullopt);
    EXPECT_EQ(allDay.timestamp(), "");
}

TEST(CalendarEvent, LocalItemSkipsNamelessAttendees)
{
    CalendarItem item;
    item.uid = "local-1";
    item.title = "Standup";
    item.start = calendarEventMoment("2026-03-02T09:00:00Z");
    item.end = calendarEventMoment("2026-03-02T09:15:00Z");
    // Only the name decides: Bo has no address and is kept, while the nameless attendee is dropped
    // although it has one. The order of the rest is kept.
    item.attendees = {
        { QString("Ann"), true, QUrl("mailto:ann@x.test") },
        { std::nullopt, false, QUrl("mailto:nobody@x.test") },
        { QString("Bo"), false, QUrl() },
    };
    const CalendarEvent event(item, "acc", std::nullopt);
    EXPECT_EQ(event.participants, QStringList({ "Ann", "Bo" }));
    EXPECT_EQ(event.uid, "local-1");
    EXPECT_EQ(event.name, "Standup");
    EXPECT_EQ(event.description, std::nullopt);
    EXPECT_EQ(event.lastModified, std::nullopt);
    EXPECT_EQ(event.accountId, "acc");
    EXPECT_EQ(event.status, CalendarEventStatus::needsResponse);
}

TEST(CalendarEvent, TimestampShowsTheLength)
{
    // Fixes locale and zone for the text: 16:30Z in December is 11:30 in New York, five hours
    // behind. A narrow no-break space, U+202F, stands before AM.
    const test::UserCalendar calendar("en_US", "America/New_York");
    const QDateTime start = calendarEventMoment("2016-12-30T16:30:00Z");
    // Lengths round down to whole minutes and leave out a zero part: 3599 seconds give 59m, 7230
    // give 2h. Hours do not roll over into days, so 25 hours stay 25h. Under a minute, or an end
    // before the start, leaves the brackets empty.
    struct Case {
        qint64 seconds;
        const char *length;
    } cases[] = {
        { 30, " ()" },
        { 59 * 60 + 59, " (59m)" },
        { 61 * 60, " (1h 1m)" },
        { 90 * 60, " (1h 30m)" },
        { 3600, " (1h)" },
        { 25 * 3600, " (25h)" },
        { 2 * 3600 + 30, " (2h)" },
        { -90 * 60, " ()" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        CalendarEvent event;
        event.start = start;
        event.end = start.addSecs(c.seconds);
        EXPECT_EQ(event.timestamp(), QString("Fri, 12/30/16, 11:30\u202FAM") + c.length);
    }
    CalendarEvent open;
    open.start = start;
    EXPECT_EQ(open.timestamp(), "");
}
