// The local calendars as a folder of iCalendar files written by each test:
// calendars per source, floating, UTC and zoned times across clock changes,
// all-day events, a weekly meeting with a removed and a moved instance, the
// current user among the attendees, and files that cannot be read.
#include "core/SupportingFiles/UserCalendar.h"

#include "support/LogCapture.h"

#include "Calendar/ICalendarFolderBackend.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// A raw string, so its lines end in LF alone, while the home calendar below uses CRLF; both forms
// have to be read. The meeting starts on Thursday 26 February 2026 and has no COUNT or UNTIL. Its
// second VEVENT shares the UID, and its RECURRENCE-ID names the 12 March instance it stands in
// for.
const char *const teamCalendarFile = R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Orvanta tests//EN
X-WR-CALNAME:Team
BEGIN:VTIMEZONE
TZID:America/New_York
BEGIN:DAYLIGHT
TZOFFSETFROM:-0500
TZOFFSETTO:-0400
TZNAME:EDT
DTSTART:19700308T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU
END:DAYLIGHT
BEGIN:STANDARD
TZOFFSETFROM:-0400
TZOFFSETTO:-0500
TZNAME:EST
DTSTART:19701101T020000
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU
END:STANDARD
END:VTIMEZONE
BEGIN:VEVENT
UID:weekly-1@test
SUMMARY:Weekly sync
DTSTART;TZID=America/New_York:20260226T090000
DTEND;TZID=America/New_York:20260226T093000
RRULE:FREQ=WEEKLY
EXDATE;TZID=America/New_York:20260305T090000
ATTENDEE;CN=Dana Demo:mailto:Dana.Demo@Example.TEST
ATTENDEE;CN=Other Person:mailto:other@example.test
ATTENDEE:mailto:noname@example.test
LAST-MODIFIED:20260201T120000Z
END:VEVENT
BEGIN:VEVENT
UID:weekly-1@test
RECURRENCE-ID;TZID=America/New_York:20260312T090000
SUMMARY:Weekly sync (moved)
DTSTART;TZID=America/New_York:20260312T150000
DTEND;TZID=America/New_York:20260312T153000
END:VEVENT
END:VCALENDAR
)";

// One event for each way to give a time: floating, UTC, a zone with no VTIMEZONE in the file, and
// a plain date. There is no X-WR-CALNAME, so the calendar takes its title from the file name,
// "home". A DTEND date is exclusive: "Away" covers 28 and 29 March, not the 30th.
const char *const homeCalendarFile = "BEGIN:VCALENDAR\r\n"
                                     "VERSION:2.0\r\n"
                                     "BEGIN:VEVENT\r\n"
                                     "UID:floating@test\r\n"
                                     "SUMMARY:Floating weekly\r\n"
                                     "DESCRIPTION:Bring the notes\r\n"
                                     "DTSTART:20260326T100000\r\n"
                                     "DURATION:PT1H\r\n"
                                     "RRULE:FREQ=WEEKLY;COUNT=2\r\n"
                                     "END:VEVENT\r\n"
                                     "BEGIN:VEVENT\r\n"
                                     "UID:utc@test\r\n"
                                     "SUMMARY:In UTC\r\n"
                                     "DTSTART:20260327T120000Z\r\n"
                                     "DTEND:20260327T123000Z\r\n"
                                     "END:VEVENT\r\n"
                                     "BEGIN:VEVENT\r\n"
                                     "UID:named-zone@test\r\n"
                                     "SUMMARY:Zone by name only\r\n"
                                     "DTSTART;TZID=Asia/Tokyo:20260327T090000\r\n"
                                     "DTEND;TZID=Asia/Tokyo:20260327T100000\r\n"
                                     "END:VEVENT\r\n"
                                     "BEGIN:VEVENT\r\n"
                                     "UID:allday@test\r\n"
                                     "SUMMARY:Away\r\n"
                                     "DTSTART;VALUE=DATE:20260328\r\n"
                                     "DTEND;VALUE=DATE:20260330\r\n"
                                     "END:VEVENT\r\n"
                                     "END:VCALENDAR\r\n";

// An all-day event with neither DTEND nor DURATION lasts one day. The series begins in 2000, so a
// query for 2026 has to reach an instance 26 years after the start.
const char *const birthdaysCalendarFile = R"(BEGIN:VCALENDAR
VERSION:2.0
BEGIN:VEVENT
UID:birthday@test
SUMMARY:Birthday
DTSTART;VALUE=DATE:20000327
RRULE:FREQ=YEARLY
END:VEVENT
END:VCALENDAR
)";

// The trailing Z in the text makes the moment UTC; without it Qt would read local time. Text that
// does not parse gives an invalid QDateTime and no test failure here.
QDateTime folderMoment(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// GoogleTest builds a new fixture for each test, so files and addresses changed in one test do not
// reach another.
class ICalendarFolderBackendTest : public testing::Test {
protected:
    // Creates the parent folders first and replaces an existing file, which lets a test write the
    // same path twice. The file is closed on return, so a backend made afterwards sees its full
    // content. A failed ASSERT leaves this helper, not the calling test.
    void write(const QString &relative, const QByteArray &bytes)
    {
        const QString path = folder.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Gives one calendar in each of two source folders and one directly in the root, which belongs
    // to no subfolder.
    void writeStandardFolder()
    {
        write("Work/team.ics", teamCalendarFile);
        write("Personal/home.ics", homeCalendarFile);
        write("birthdays.ics", birthdaysCalendarFile);
    }
    // Makes a new backend on each call, so two calls share no object state. The lambda reads the
    // addresses field when it is called, not when the backend is made, and it holds the fixture's
    // this pointer, so the backend must not outlive the test.
    ICalendarFolderBackend backend(ICalendarFolderBackend::Limits limits = {})
    {
        return ICalendarFolderBackend(
            folder.path(), [this] { return addresses; }, limits);
    }
    // "title start end" of each event, in UTC.
    static QStringList lines(const std::vector<CalendarItem> &items)
    {
        QStringList lines;
        // The three-argument arg() fills the places in one pass, so a percent sign in a title is
        // not expanded again.
        for (const CalendarItem &item : items)
            lines.append(
                QStringLiteral("%1 %2 %3")
                    .arg(item.title, item.start.toUTC().toString(Qt::ISODate), item.end.toUTC().toString(Qt::ISODate)));
        // Sorting by text makes the comparison independent of the order in which events are
        // returned. Expected lists must therefore be in the same order: by title, then by start.
        lines.sort();
        return lines;
    }

    // Expected times of floating and all-day events are worked out for Berlin: UTC+1 until 29
    // March 2026, UTC+2 after it.
    const UserCalendar calendar { "en_GB", "Europe/Berlin" };
    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir folder;
    QStringList addresses { QStringLiteral("dana.demo@example.test") };
};

} // namespace

// The subfolder names the source, and a file in the root goes under "On This Computer". Five files
// are written but three calendars come back: the text file and the .ics file one folder deeper
// give none.
TEST_F(ICalendarFolderBackendTest, CalendarsOfEachSource)
{
    writeStandardFolder();
    write("Work/notes.txt", "not a calendar file");
    write("Work/Nested/deep.ics", birthdaysCalendarFile);
    const std::vector<LocalCalendar> calendars = backend().calendars();
    ASSERT_EQ(calendars.size(), 3u);
    QStringList seen;
    for (const LocalCalendar &c : calendars)
        seen.append(c.sourceTitle + "/" + c.title);
    // The title is X-WR-CALNAME where the file has one, hence "Team" for team.ics, and otherwise
    // the file name without its ending.
    seen.sort();
    EXPECT_EQ(seen, QStringList({ "On This Computer/birthdays", "Personal/home", "Work/Team" }));

    // Identifiers are UUIDs of the path, the same for every reader.
    const std::vector<LocalCalendar> again = backend().calendars();
    // Compares whole calendars and their order, from a second backend that shares nothing with the
    // first but the folder.
    EXPECT_EQ(again, calendars);
    QStringList ids;
    for (const LocalCalendar &c : calendars) {
        // QUuid::fromString gives the null UUID for text that is not a UUID, so this checks the
        // form of the identifier.
        EXPECT_FALSE(QUuid::fromString(c.calendarIdentifier).isNull()) << c.calendarIdentifier.toStdString();
        ids.append(c.calendarIdentifier);
    }
    // If two calendars shared an identifier, the list would shrink below three here.
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), 3);
}

TEST_F(ICalendarFolderBackendTest, ColoursAsTheFileGivesThemElseTheIdentifiers)
{
    const QByteArray coloured = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nCOLOR:turquoise\r\n"
                                "BEGIN:VEVENT\r\nUID:c1\r\nDTSTAMP:20240301T000000Z\r\nDTSTART:20240304T100000Z\r\n"
                                "DTEND:20240304T110000Z\r\nSUMMARY:Coloured\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // The colour value is 1 MiB of a valid hex digit, so its length alone rules it out. The
    // default limits must still accept the file itself, as the calendar is expected in the list.
    const QByteArray huge = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nCOLOR:" + QByteArray(1 << 20, 'f')
        + "\r\nEND:VCALENDAR\r\n";
    write("Work/coloured.ics", coloured);
    write("Work/huge.ics", huge);
    write("Work/team.ics", teamCalendarFile);
    std::map<QString, LocalCalendar> byTitle;
    for (const LocalCalendar &c : backend().calendars())
        byTitle[c.title] = c;
    // Also shows that the titles differ, as calendars with equal titles would fall together in the
    // map.
    ASSERT_EQ(byTitle.size(), 3u);
    EXPECT_EQ(byTitle["coloured"].color, "turquoise");
    // No colour, or one too long to be one: a fixed colour of the identifier,
    // the same for every reader.
    for (const char *title : { "huge", "Team" }) {
        SCOPED_TRACE(title);
        const QString color = byTitle[QString::fromLatin1(title)].color;
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^#[0-9a-f]{6}$")).match(color).hasMatch())
            << color.toStdString();
    }
    // Two separate backends must agree on the fallback colours too, so these cannot depend on
    // chance or on the state of one object.
    EXPECT_EQ(backend().calendars(), backend().calendars());
    const std::vector<CalendarItem> items
        = backend().events(folderMoment("2024-03-04T00:00:00Z"), folderMoment("2024-03-05T00:00:00Z"), std::nullopt);
    // Without this the loop below would pass on an empty list. The range covers the event of 4
    // March 2024; the team series begins two years later.
    ASSERT_FALSE(items.empty());
    for (const CalendarItem &item : items) {
        if (item.title == "Coloured") {
            // The VEVENT has no colour of its own, so the item takes that of its calendar.
            EXPECT_EQ(item.color, "turquoise");
        }
    }
}

TEST_F(ICalendarFolderBackendTest, TimesAcrossClockChanges)
{
    writeStandardFolder();
    // Berlin moves its clocks on 29 March 2026, New York on 8 March.
    const std::vector<CalendarItem> items
        = backend().events(folderMoment("2026-03-23T00:00:00Z"), folderMoment("2026-04-06T00:00:00Z"), std::nullopt);
    // Wall-clock time is what a series keeps. The floating event is at 10:00 both times, which is
    // 09:00Z on 26 March and 08:00Z on 2 April. The New York meeting stays at 13:00Z because that
    // zone changed before the range. "Away" runs from midnight to midnight over the change and so
    // lasts 47 hours, not 48.
    EXPECT_EQ(lines(items),
        QStringList({
            "Away 2026-03-27T23:00:00Z 2026-03-29T22:00:00Z",
            "Birthday 2026-03-26T23:00:00Z 2026-03-27T23:00:00Z",
            "Floating weekly 2026-03-26T09:00:00Z 2026-03-26T10:00:00Z",
            "Floating weekly 2026-04-02T08:00:00Z 2026-04-02T09:00:00Z",
            "In UTC 2026-03-27T12:00:00Z 2026-03-27T12:30:00Z",
            "Weekly sync 2026-03-26T13:00:00Z 2026-03-26T13:30:00Z",
            "Weekly sync 2026-04-02T13:00:00Z 2026-04-02T13:30:00Z",
            "Zone by name only 2026-03-27T00:00:00Z 2026-03-27T01:00:00Z",
        }));
    for (const CalendarItem &item : items) {
        EXPECT_EQ(item.allDay, item.title == "Away" || item.title == "Birthday") << item.title.toStdString();
        if (item.allDay) {
            // An all-day event starts at local midnight, not at midnight UTC: 28 March in Berlin
            // begins at 23:00Z on the 27th.
            EXPECT_EQ(item.start.toLocalTime().time(), QTime(0, 0));
        }
    }
}

TEST_F(ICalendarFolderBackendTest, WeeklyMeetingWithRemovedAndMovedInstances)
{
    write("Work/team.ics", teamCalendarFile);
    // Ranges are half-open and an event is in one if it overlaps it. The meeting of 19 March ends
    // at 13:30Z, so a range from 13:30Z misses it, while the range from 13:29Z to 13:30Z holds its
    // last minute and returns it with its full times.
    struct Case {
        const char *from;
        const char *to;
        QStringList expected;
    } cases[] = {
        // before New York's clock change, and the removed instance of 5 March
        { "2026-02-23T00:00:00Z", "2026-03-09T00:00:00Z", { "Weekly sync 2026-02-26T14:00:00Z 2026-02-26T14:30:00Z" } },
        // the moved instance replaces the one of 12 March
        { "2026-03-09T00:00:00Z", "2026-03-16T00:00:00Z",
            { "Weekly sync (moved) 2026-03-12T19:00:00Z 2026-03-12T19:30:00Z" } },
        // past both exceptions, years on
        { "2026-03-16T00:00:00Z", "2026-03-23T00:00:00Z", { "Weekly sync 2026-03-19T13:00:00Z 2026-03-19T13:30:00Z" } },
        { "2031-01-06T00:00:00Z", "2031-01-13T00:00:00Z", { "Weekly sync 2031-01-09T14:00:00Z 2031-01-09T14:30:00Z" } },
        // an instance that only just touches the range's start is not in it
        { "2026-03-19T13:30:00Z", "2026-03-19T20:00:00Z", {} },
        { "2026-03-19T13:29:00Z", "2026-03-19T13:30:00Z", { "Weekly sync 2026-03-19T13:00:00Z 2026-03-19T13:30:00Z" } },
    };
    // One backend answers the whole table, including a jump to 2031 and back to 2026, so an
    // earlier query must not affect a later one.
    ICalendarFolderBackend folderBackend = backend();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(lines(folderBackend.events(folderMoment(c.from), folderMoment(c.to), std::nullopt)), c.expected);
    }
    const std::vector<CalendarItem> items = folderBackend.itemsWithExternalIdentifier("weekly-1@test");
    // Two VEVENTs have this UID, yet the lookup gives one item for the series, at its first start:
    // 09:00 in New York on 26 February, UTC-5, is 14:00Z. The moved instance does not appear as a
    // second item.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].start, folderMoment("2026-02-26T14:00:00Z"));
    EXPECT_EQ(items[0].lastModified, folderMoment("2026-02-01T12:00:00Z"));
    // An unknown UID gives an empty list, not an error.
    EXPECT_TRUE(folderBackend.itemsWithExternalIdentifier("missing@test").empty());
}

TEST_F(ICalendarFolderBackendTest, CurrentUserByAddressWithoutCase)
{
    write("Work/team.ics", teamCalendarFile);
    const std::vector<CalendarItem> items
        = backend().events(folderMoment("2026-03-16T00:00:00Z"), folderMoment("2026-03-23T00:00:00Z"), std::nullopt);
    // The week holds just the regular instance of 19 March. The moved one of 12 March would not
    // do, since its VEVENT lists no attendees.
    ASSERT_EQ(items.size(), 1u);
    const std::vector<CalendarAttendee> &attendees = items[0].attendees;
    ASSERT_EQ(attendees.size(), 3u);
    // The match ignores case, but the URL keeps the spelling of the file.
    EXPECT_EQ(attendees[0], (CalendarAttendee { QString("Dana Demo"), true, QUrl("mailto:Dana.Demo@Example.TEST") }));
    EXPECT_EQ(attendees[1], (CalendarAttendee { QString("Other Person"), false, QUrl("mailto:other@example.test") }));
    // An attendee without a CN parameter has no name at all, rather than an empty one or the
    // address in its place.
    EXPECT_EQ(attendees[2], (CalendarAttendee { std::nullopt, false, QUrl("mailto:noname@example.test") }));

    // The same attendee of the same file is no longer the current user once the addresses differ,
    // so the flag comes from the supplier and not from the file.
    addresses = { QStringLiteral("someone@else.test") };
    EXPECT_FALSE(backend().itemsWithExternalIdentifier("weekly-1@test").at(0).attendees.at(0).isCurrentUser);
}

TEST_F(ICalendarFolderBackendTest, OnlyTheCalendarsAsked)
{
    writeStandardFolder();
    ICalendarFolderBackend folderBackend = backend();
    const QDateTime from = folderMoment("2026-03-23T00:00:00Z");
    const QDateTime to = folderMoment("2026-03-30T00:00:00Z");
    std::vector<LocalCalendar> work;
    // Filters by source, since the calendar's own title is "Team" and not "Work".
    for (const LocalCalendar &c : folderBackend.calendars()) {
        if (c.sourceTitle == "Work")
            work.push_back(c);
    }
    EXPECT_EQ(lines(folderBackend.events(from, to, work)),
        QStringList({ "Weekly sync 2026-03-26T13:00:00Z 2026-03-26T13:30:00Z" }));
    // An empty list asks for no calendars and gives no events, whereas nullopt asks for them all.
    // A caller must not turn one into the other.
    EXPECT_TRUE(folderBackend.events(from, to, std::vector<LocalCalendar> {}).empty());
    // One item for each of the six series and single events; the second floating instance, on 2
    // April, falls after the range.
    EXPECT_EQ(folderBackend.events(from, to, std::nullopt).size(), 6u);
}

TEST_F(ICalendarFolderBackendTest, UnreadableFilesSkippedAndLoggedOnce)
{
    write("Personal/home.ics", homeCalendarFile);
    // A well-formed calendar whose 6000-byte name takes it past the 4096 bytes allowed below, so
    // size is the one reason to skip it.
    QByteArray large = teamCalendarFile;
    large.replace("X-WR-CALNAME:Team", "X-WR-CALNAME:" + QByteArray(6000, 'x'));
    // The reason is the end of the expected log line. The binary case gives its length, 16 bytes
    // of text and 3 more, because the literal holds a zero byte that would otherwise end it. The
    // unterminated case has a usable event but no END lines, and the whole file is refused rather
    // than read in part.
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *why;
    } cases[] = {
        { "empty.ics", "", "(empty)" },
        { "binary.ics", QByteArray("BEGIN:VCALENDAR\n\0\x01\x02", 19), "(not text)" },
        { "letter.ics", "Dear reader,\nthis is no calendar.\n", "(not a calendar)" },
        { "nested.ics", "BEGIN:VCALENDAR\n" + QByteArray("BEGIN:X-PART\n").repeated(40) + "END:VCALENDAR\n",
            "(nested too deep)" },
        { "unterminated.ics", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:u@test\nDTSTART:20260324T100000Z\n",
            "(not a calendar)" },
        { "large.ics", large, "(too large)" },
    };
    // Kept on the heap so that the expectations outlive their pass of the loop and count over the
    // whole test.
    std::vector<std::unique_ptr<ExpectLog>> expected;
    for (const Case &c : cases) {
        write(QString("Broken/") + c.name, c.bytes);
        // Set up before the backend exists, so that its first reading of the folder is already
        // counted.
        expected.push_back(std::make_unique<ExpectLog>(
            "orvanta.system", QString("A calendar file was skipped: Broken/%1 %2").arg(c.name, c.why)));
    }
    ICalendarFolderBackend folderBackend = backend({ .maxFileBytes = 4096, .maxInstances = 10000 });
    const std::vector<LocalCalendar> calendars = folderBackend.calendars();
    // The broken files do not keep the good one from being listed.
    ASSERT_EQ(calendars.size(), 1u);
    EXPECT_EQ(calendars[0].title, "home");
    // The four events of home.ics in this week: one floating instance, the UTC one, the Tokyo one
    // and "Away".
    EXPECT_EQ(
        folderBackend.events(folderMoment("2026-03-23T00:00:00Z"), folderMoment("2026-03-30T00:00:00Z"), std::nullopt)
            .size(),
        4u);
    // Together with the event query this makes three passes over the same unchanged files, and the
    // count below must still be one for each.
    folderBackend.calendars();
    for (const auto &guard : expected)
        EXPECT_EQ(guard->matched(), 1);
}

TEST_F(ICalendarFolderBackendTest, EndlessRecurrencesStopAtTheLimits)
{
    // A minutely series with a huge count, a daily one from year 0 to the end of year 9999, and
    // one by the second with neither end nor count. Walking any of them in full would take far too
    // long.
    write("endless.ics", R"(BEGIN:VCALENDAR
BEGIN:VEVENT
UID:every-minute@test
SUMMARY:Every minute
DTSTART:20260101T000000Z
DURATION:PT30S
RRULE:FREQ=MINUTELY;COUNT=1000000000
END:VEVENT
BEGIN:VEVENT
UID:out-of-range@test
SUMMARY:Out of range
DTSTART:00001231T230000Z
DTEND:99991231T235959
RRULE:FREQ=DAILY
END:VEVENT
BEGIN:VEVENT
UID:every-second@test
SUMMARY:Every second
DTSTART:20260101T000000Z
RRULE:FREQ=SECONDLY
END:VEVENT
END:VCALENDAR
)");
    ICalendarFolderBackend folderBackend = backend({ .maxFileBytes = 4096, .maxInstances = 500 });
    // Both series walk from their start here, sharing the file's budget.
    const std::vector<CalendarItem> early = folderBackend.events(
        folderMoment("2026-01-01T00:00:00Z"), folderMoment("2026-01-01T01:00:00Z"), std::nullopt);
    // The hour holds 3600 instances of the secondly series alone, so the limit has to cut the
    // result.
    EXPECT_LE(early.size(), 500u);
    EXPECT_TRUE(std::none_of(
        early.begin(), early.end(), [](const CalendarItem &item) { return item.title == "Out of range"; }));
    // The minutely series gets its full share, from 00:00 to 00:59; the instance at 01:00 starts
    // at the excluded end of the range.
    EXPECT_EQ(std::count_if(
                  early.begin(), early.end(), [](const CalendarItem &item) { return item.title == "Every minute"; }),
        60);
    // A year on, the counted series spends the budget before the range; the
    // open one starts late and is cut by the budget as well.
    const std::vector<CalendarItem> late = folderBackend.events(
        folderMoment("2027-01-01T00:00:00Z"), folderMoment("2027-01-01T00:05:00Z"), std::nullopt);
    // There are 525600 minutely instances before 2027, and 500 of them reach no further than 08:19
    // on the first day. Running out of budget gives an empty list, not an error.
    EXPECT_TRUE(late.empty());
}

TEST_F(ICalendarFolderBackendTest, ChangedFilesAreReadAgain)
{
    write("Work/team.ics", teamCalendarFile);
    // The same backend serves the whole test and is told of no change, so it has to notice new
    // content and removal by itself.
    ICalendarFolderBackend folderBackend = backend();
    ASSERT_EQ(folderBackend.calendars().at(0).title, "Team");
    QByteArray renamed = teamCalendarFile;
    // The new name makes the file nine bytes longer, so its size differs even if both writes get
    // the same time stamp.
    renamed.replace("X-WR-CALNAME:Team", "X-WR-CALNAME:Team calendar");
    write("Work/team.ics", renamed);
    EXPECT_EQ(folderBackend.calendars().at(0).title, "Team calendar");
    ASSERT_TRUE(QFile::remove(folder.filePath("Work/team.ics")));
    // A deleted file takes its calendar with it; nothing read earlier is kept on show.
    EXPECT_TRUE(folderBackend.calendars().empty());
}

TEST_F(ICalendarFolderBackendTest, AccessNeedsAReadableFolder)
{
    bool answer = false;
    // Neither folder of the path exists yet, and asking for access creates both. The callback must
    // run before requestAccess returns, since the answer is checked on the next line. The address
    // supplier is left empty, as no events are read here.
    ICalendarFolderBackend(folder.filePath("made/here"), {}).requestAccess([&](bool granted) { answer = granted; });
    EXPECT_TRUE(answer);
    EXPECT_TRUE(QFileInfo(folder.filePath("made/here")).isDir());

    // A plain file stands where the folder should be, so it can neither be created nor listed.
    write("plain-file", "x");
    const ExpectLog refused("orvanta.system", "The calendar folder cannot be read");
    // Set to true so that the false expected below has to come from the callback and cannot be
    // left over.
    answer = true;
    ICalendarFolderBackend(folder.filePath("plain-file"), {}).requestAccess([&](bool granted) { answer = granted; });
    EXPECT_FALSE(answer);
}
