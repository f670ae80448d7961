/*
 * Serves a folder of .ics files as calendars: the files directly in it and those one folder down,
 * each readable file one calendar. A query calls files(), which lists the folder again and reuses
 * the parse of files whose size and modification time are unchanged. A parsed file keeps libical's
 * tree and one EventRecord per VEVENT with a usable start, pointing into it; events() expands
 * those records over the range, and itemOf() reads the texts only for what is returned. Cache and
 * trees are used under m_mutex, as libical keeps its property cursor inside the component and so
 * even reading changes it.
 */
#include "Calendar/ICalendarFolderBackend.h"

#include "SupportingFiles/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>

#include <libical/ical.h>

#include <algorithm>

namespace orvanta {

namespace {

// Calendar identifiers are name-based UUIDs in a namespace of our own.
const QUuid calendarNamespace(QStringLiteral("{7f0b64a2-2c1e-4d5b-9a43-0e6c3b8f51d7}"));
// The source title of files lying directly in the folder; a file in a subfolder takes the
// subfolder's name.
const QString topSourceTitle = QStringLiteral("On This Computer");

void prepareParser()
{
    static std::once_flag once;
    // The setting is global to libical and must be off before the first parse: with it on, the
    // library may abort the process on an error in the input. call_once covers several backends
    // made at the same time.
    std::call_once(once, [] { icalerror_set_errors_are_fatal(0); });
}

// How a wall time becomes a moment: date as local midnight, floating as local time, utc as
// written, ical through a zone defined in the file, named through Qt's time zone of that name.
enum class ZoneKind { date, floating, utc, ical, named };

struct Zone {
    explicit Zone(ZoneKind kind_ = ZoneKind::floating, icaltimezone *ical_ = nullptr, QTimeZone named_ = {})
        : kind(kind_)
        , ical(ical_)
        , named(std::move(named_))
    {
    }

    ZoneKind kind;
    // Borrowed from the file's component tree and set for ZoneKind::ical only; a Zone must not be
    // used after the ParsedFile it was read from is gone.
    icaltimezone *ical;
    QTimeZone named;
};

QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

std::optional<QString> optionalText(const char *value)
{
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

// The zone a date or time property is written in.
Zone zoneOf(icalproperty *property, const icaltimetype &time, icalcomponent *calendar)
{
    // The order decides: a date has no zone, a UTC time needs no TZID, and the file's own
    // definition goes before a system zone of the same name, since a file may define a name its
    // own way.
    if (time.is_date)
        return Zone(ZoneKind::date);
    if (icaltime_is_utc(time))
        return Zone(ZoneKind::utc);
    icalparameter *parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    const char *tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
    if (!tzid || !*tzid)
        return Zone(ZoneKind::floating);
    if (icaltimezone *zone = icalcomponent_get_timezone(calendar, tzid))
        return Zone(ZoneKind::ical, zone);
    const QTimeZone named { QByteArray(tzid) };
    if (named.isValid())
        return Zone(ZoneKind::named, nullptr, named);
    // An unknown zone reads as the local one rather than losing the event.
    return Zone(ZoneKind::floating);
}

// The moment of a wall time in its zone; invalid for a time out of range.
QDateTime momentOf(icaltimetype time, const Zone &zone)
{
    if (icaltime_is_null_time(time))
        return {};
    const QDate date(time.year, time.month, time.day);
    if (!date.isValid() || time.year < 1 || time.year > 9999)
        return {};
    // Dates become local midnight, so an all-day event covers the same calendar day whatever zone
    // the user is in.
    if (time.is_date || zone.kind == ZoneKind::date)
        return QDateTime(date, QTime(0, 0), Qt::LocalTime);
    // A leap second such as 23:59:60 reads as 23:59:59, for QTime has no second 60.
    const QTime clock(time.hour, time.minute, std::min(time.second, 59));
    if (!clock.isValid())
        return {};
    switch (zone.kind) {
    case ZoneKind::utc:
        return QDateTime(date, clock, Qt::UTC);
    case ZoneKind::named:
        return QDateTime(date, clock, zone.named).toUTC();
    case ZoneKind::ical: {
        time.zone = zone.ical;
        const icaltimetype utc = icaltime_convert_to_zone(time, icaltimezone_get_utc_timezone());
        const QDate utcDate(utc.year, utc.month, utc.day);
        const QTime utcClock(utc.hour, utc.minute, std::min(utc.second, 59));
        if (!utcDate.isValid() || !utcClock.isValid())
            return {};
        return QDateTime(utcDate, utcClock, Qt::UTC);
    }
    case ZoneKind::floating:
    case ZoneKind::date:
        break;
    }
    return QDateTime(date, clock, Qt::LocalTime);
}

// The wall time of a moment in the zone, for starting a recurrence late.
icaltimetype wallTimeOf(const QDateTime &moment, const Zone &zone, const icaltimetype &like)
{
    QDateTime local;
    switch (zone.kind) {
    case ZoneKind::ical:
        return icaltime_from_timet_with_zone(time_t(moment.toSecsSinceEpoch()), 0, zone.ical);
    case ZoneKind::utc:
        local = moment.toUTC();
        break;
    case ZoneKind::named:
        local = moment.toTimeZone(zone.named);
        break;
    case ZoneKind::date:
    case ZoneKind::floating:
        local = moment.toLocalTime();
        break;
    }
    // Starting from a copy of like keeps its date flag; for a date the clock fields stay
    // untouched.
    icaltimetype wall = like;
    wall.year = local.date().year();
    wall.month = local.date().month();
    wall.day = local.date().day();
    if (!like.is_date) {
        wall.hour = local.time().hour();
        wall.minute = local.time().minute();
        wall.second = local.time().second();
    }
    return wall;
}

// What a query needs of one VEVENT, read once; the texts are read from the
// component only for the events a query returns.
struct EventRecord {
    icalcomponent *component = nullptr; // owned by the file's root
    QString uid; // only for series and the instances that replace theirs

    icaltimetype start {};
    Zone zone;
    // Invalid when DTSTART is missing or unusable; parsedFile() drops such a record, so the ones
    // it keeps have a valid start.
    QDateTime firstStart;
    bool allDay = false;
    qint64 durationSeconds = 0;
    qint64 durationDays = 0;

    // Shared, not held: a rule is kilobytes of by-lists and few events have one.
    std::shared_ptr<const icalrecurrencetype> rule;
    std::vector<QDateTime> extraStarts; // RDATE
    QSet<qint64> excluded; // EXDATE, as milliseconds since the epoch
    std::optional<qint64> replaces; // RECURRENCE-ID, as milliseconds since the epoch
};

// Whether components nest deeper than depth anywhere: the parser and the
// freeing of a parsed tree recurse once a level.
bool nestsDeeperThan(const QByteArray &bytes, int depth)
{
    // Counts lines only, so it does not recurse itself, and must run ahead of the parser to be of
    // use. With depth 16 the seventeenth open BEGIN ends the scan.
    int level = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line(bytes.constData() + at, end - at);
        if (line.size() >= 6 && qstrnicmp(line.data(), "BEGIN:", 6) == 0) {
            if (++level > depth)
                return true;
        } else if (line.size() >= 4 && qstrnicmp(line.data(), "END:", 4) == 0) {
            // The floor stops stray END lines from building up credit against later BEGIN lines.
            level = std::max(level - 1, 0);
        }
        at = end + 1;
    }
    return false;
}

// Ties a replacing event to the instance it replaces: events() builds the same key from the
// master's UID and an instance's moment. Both sides use milliseconds since the epoch, so a
// RECURRENCE-ID written in another zone still matches.
QString replacementKey(const QString &uid, qint64 moment)
{
    return uid + QLatin1Char('\n') + QString::number(moment);
}

} // namespace

// One cached parse. A file that was skipped has an entry too, with readable false, so it is
// neither parsed nor logged again until its size or modification time changes. The events point
// into root and are of no use without it.
struct ICalendarFolderBackend::ParsedFile {
    qint64 size = -1;
    QDateTime modified;
    bool readable = false;
    QString title;
    QString color;
    std::vector<EventRecord> events;
    QSet<QString> replaced; // uid and RECURRENCE-ID of the instances a VEVENT replaces
    icalcomponent *root = nullptr; // kept for its zones

    ParsedFile() = default;
    // The destructor frees root, so a copy would free it twice.
    ParsedFile(const ParsedFile &) = delete;
    ParsedFile &operator=(const ParsedFile &) = delete;
    ~ParsedFile()
    {
        if (root)
            icalcomponent_free(root);
    }
};

namespace {

// Reads what expansion needs of a VEVENT. It returns early with an invalid firstStart when DTSTART
// is absent or no real date, and the caller must check for that. Each date property resolves its
// own zone, since DTEND, RDATE or EXDATE may carry a TZID unlike DTSTART's.
EventRecord readEvent(icalcomponent *event, icalcomponent *calendar)
{
    EventRecord record;
    record.component = event;
    icalproperty *dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!dtstart)
        return record;
    record.start = icalproperty_get_dtstart(dtstart);
    record.zone = zoneOf(dtstart, record.start, calendar);
    if (record.zone.kind == ZoneKind::ical)
        record.start.zone = record.zone.ical;
    record.allDay = record.start.is_date;
    record.firstStart = momentOf(record.start, record.zone);
    if (!record.firstStart.isValid())
        return record;

    // DTEND wins over DURATION; with neither, an all-day event lasts one day and a timed one no
    // time at all. An all-day event from 3 May to 5 May has durationDays 2, as the end date is
    // exclusive.
    if (icalproperty *dtend = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const icaltimetype end = icalproperty_get_dtend(dtend);
        const QDateTime endMoment = momentOf(end, zoneOf(dtend, end, calendar));
        if (endMoment.isValid()) {
            record.durationSeconds = record.firstStart.secsTo(endMoment);
            record.durationDays = record.firstStart.date().daysTo(endMoment.date());
        }
    } else if (icalproperty *duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        record.durationSeconds = icaldurationtype_as_int(icalproperty_get_duration(duration));
        record.durationDays = record.durationSeconds / 86400;
    } else if (record.allDay) {
        record.durationDays = 1;
    }
    // An end before the start counts as no length; an all-day event still fills at least one day.
    record.durationSeconds = std::max<qint64>(record.durationSeconds, 0);
    record.durationDays = std::max<qint64>(record.durationDays, record.allDay ? 1 : 0);

    if (icalproperty *rrule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
        if (rule.freq != ICAL_NO_RECURRENCE)
            record.rule = std::make_shared<const icalrecurrencetype>(rule);
    }
    for (icalproperty *rdate = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); rdate;
         rdate = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        const icaltimetype time = icalproperty_get_rdate(rdate).time;
        const QDateTime moment = momentOf(time, zoneOf(rdate, time, calendar));
        if (moment.isValid())
            record.extraStarts.push_back(moment);
    }
    for (icalproperty *exdate = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); exdate;
         exdate = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype time = icalproperty_get_exdate(exdate);
        const QDateTime moment = momentOf(time, zoneOf(exdate, time, calendar));
        if (moment.isValid())
            record.excluded.insert(moment.toMSecsSinceEpoch());
    }
    if (icalproperty *recurrenceId = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
        const icaltimetype time = icalproperty_get_recurrenceid(recurrenceId);
        const QDateTime moment = momentOf(time, zoneOf(recurrenceId, time, calendar));
        if (moment.isValid())
            record.replaces = moment.toMSecsSinceEpoch();
    }
    // Other events never need the key, and both itemOf() and the lookup by UID read the UID from
    // the component.
    if (record.rule || !record.extraStarts.empty() || record.replaces)
        record.uid = text(icalcomponent_get_uid(event));
    return record;
}

// The file's calendar: the root itself, or the first calendar of several.
icalcomponent *calendarOf(icalcomponent *root)
{
    if (!root)
        return nullptr;
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT)
        return root;
    if (icalcomponent_isa(root) == ICAL_XROOT_COMPONENT)
        return icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
    return nullptr;
}

// The calendar's own COLOR; a value too long to be a colour is none.
QString calendarColorText(icalcomponent *calendar)
{
    constexpr qsizetype longestColor = 64;
    icalproperty *property = icalcomponent_get_first_property(calendar, ICAL_COLOR_PROPERTY);
    const QString color = property ? text(icalproperty_get_color(property)).trimmed() : QString();
    return color.size() <= longestColor ? color : QString();
}

// One of eight colours, the same for an identifier in every process (a hash
// of Qt's would change with its seed).
QString fixedCalendarColor(const QString &identifier)
{
    static const char *const colors[]
        = { "#53a0fd", "#34a853", "#f4b400", "#db4437", "#9c27b0", "#00acc1", "#ff7043", "#7986cb" };
    // The hash runs over the UTF-8 bytes, and quint32 wraps on overflow by definition, so the
    // result does not depend on the platform. The remainder by 8 must match the number of colours;
    // altering a constant or the list's order recolours calendars that have no COLOR.
    quint32 hash = 2166136261u;
    for (const char byte : identifier.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return QString::fromLatin1(colors[hash % 8]);
}

QString calendarName(icalcomponent *calendar)
{
    // The first X-WR-CALNAME counts, in any case of letters; an empty result makes files() fall
    // back to the file's base name.
    for (icalproperty *property = icalcomponent_get_first_property(calendar, ICAL_X_PROPERTY); property;
         property = icalcomponent_get_next_property(calendar, ICAL_X_PROPERTY)) {
        const char *name = icalproperty_get_x_name(property);
        if (name && qstricmp(name, "X-WR-CALNAME") == 0)
            return text(icalproperty_get_x(property)).trimmed();
    }
    return {};
}

// Whether [start, end) meets [from, to); an event of no length counts at its
// start.
bool overlaps(const QDateTime &start, const QDateTime &end, const QDateTime &from, const QDateTime &to)
{
    if (start >= to)
        return false;
    // For the range 11:00 to 12:00 an event from 10:00 to 11:00 is out, as its end is not after
    // 11:00, while one of no length at 11:00 is in through the second test.
    return end > from || (start == end && start >= from);
}

} // namespace

QString ICalendarFolderBackend::standardFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Orvanta/Calendars");
}

ICalendarFolderBackend::ICalendarFolderBackend(QString folder, std::function<QStringList()> currentAddresses)
    : ICalendarFolderBackend(std::move(folder), std::move(currentAddresses), Limits {})
{
}

ICalendarFolderBackend::ICalendarFolderBackend(
    QString folder, std::function<QStringList()> currentAddresses, Limits limits)
    : m_folder(std::move(folder))
    , m_currentAddresses(std::move(currentAddresses))
    , m_limits(limits)
{
    prepareParser();
}

ICalendarFolderBackend::~ICalendarFolderBackend() = default;

void ICalendarFolderBackend::requestAccess(std::function<void(bool granted)> completion)
{
    const bool made = QDir().mkpath(m_folder);
    const QFileInfo info(m_folder);
    // Listing a folder needs the read permission and opening files in it the execute one. The
    // answer is given before requestAccess() returns, on the caller's thread.
    const bool granted = made && info.isDir() && info.isReadable() && info.isExecutable();
    if (!granted)
        qCWarning(systemLog).noquote() << "The calendar folder cannot be read:" << m_folder;
    completion(granted);
}

std::shared_ptr<const ICalendarFolderBackend::ParsedFile> ICalendarFolderBackend::parsedFile(
    const QString &path, const QString &relative)
{
    const QFileInfo info(path);
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    if (const auto kept = m_parsed.value(path); kept && kept->size == size && kept->modified == modified)
        return kept;

    auto parsed = std::make_shared<ParsedFile>();
    parsed->size = size;
    parsed->modified = modified;
    // Stored before anything can fail, so that each early return below leaves its unreadable entry
    // in the cache; skip() returns the same object the cache holds.
    m_parsed.insert(path, parsed);
    const auto skip = [&](const char *why) {
        qCWarning(systemLog).noquote() << "A calendar file was skipped:" << relative << why;
        return parsed;
    };

    if (size > m_limits.maxFileBytes)
        return skip("(too large)");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return skip("(cannot be read)");
    // One byte over the limit is asked for, so a file that grew after its size was taken is still
    // noticed and memory stays bounded.
    const QByteArray bytes = file.read(m_limits.maxFileBytes + 1);
    if (bytes.size() > m_limits.maxFileBytes)
        return skip("(too large)");
    if (bytes.trimmed().isEmpty())
        return skip("(empty)");
    // The parser takes a zero-terminated string and would stop at the first zero byte.
    if (bytes.contains('\0'))
        return skip("(not text)");
    if (nestsDeeperThan(bytes, 16))
        return skip("(nested too deep)");

    parsed->root = icalparser_parse_string(bytes.constData());
    icalcomponent *calendar = calendarOf(parsed->root);
    if (!calendar)
        return skip("(not a calendar)");
    parsed->readable = true;
    parsed->title = calendarName(calendar);
    parsed->color = calendarColorText(calendar);
    parsed->events.reserve(std::size_t(icalcomponent_count_components(calendar, ICAL_VEVENT_COMPONENT)));
    for (icalcomponent *event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        EventRecord record = readEvent(event, calendar);
        if (!record.firstStart.isValid())
            continue;
        // Collected for the whole file before any query, so a replacing event works whether it
        // stands before or after its master.
        if (record.replaces)
            parsed->replaced.insert(replacementKey(record.uid, *record.replaces));
        parsed->events.push_back(std::move(record));
    }
    return parsed;
}

std::vector<ICalendarFolderBackend::CalendarFile> ICalendarFolderBackend::files()
{
    const QDir root(m_folder);
    std::vector<std::pair<QString, QString>> found; // relative path, source title
    const QStringList pattern { QStringLiteral("*.ics") };
    for (const QString &name : root.entryList(pattern, QDir::Files | QDir::Readable, QDir::Name))
        found.emplace_back(name, topSourceTitle);
    for (const QString &source : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name)) {
        for (const QString &name :
            QDir(root.filePath(source)).entryList(pattern, QDir::Files | QDir::Readable, QDir::Name))
            found.emplace_back(source + QLatin1Char('/') + name, source);
    }

    std::vector<CalendarFile> files;
    QSet<QString> present;
    for (const auto &[relative, source] : found) {
        const QString path = root.filePath(relative);
        present.insert(path);
        std::shared_ptr<const ParsedFile> parsed = parsedFile(path, relative);
        if (!parsed->readable)
            continue;
        LocalCalendar calendar;
        // The identifier comes from the path relative to the folder, such as "Work/team.ics".
        // Moving the whole folder keeps it; renaming the file or its subfolder gives a new one,
        // and with it a fresh show-or-hide record in CalendarStore.
        calendar.calendarIdentifier = QUuid::createUuidV5(calendarNamespace, relative).toString(QUuid::WithoutBraces);
        calendar.title = parsed->title.isEmpty() ? QFileInfo(relative).completeBaseName() : parsed->title;
        calendar.sourceTitle = source;
        calendar.color = parsed->color.isEmpty() ? fixedCalendarColor(calendar.calendarIdentifier) : parsed->color;
        files.push_back({ std::move(calendar), std::move(parsed) });
    }
    // Files that went away are forgotten.
    for (auto it = m_parsed.begin(); it != m_parsed.end();) {
        if (present.contains(it.key()))
            ++it;
        else
            it = m_parsed.erase(it);
    }
    return files;
}

std::vector<LocalCalendar> ICalendarFolderBackend::calendars()
{
    std::lock_guard lock(m_mutex);
    std::vector<LocalCalendar> calendars;
    for (CalendarFile &file : files())
        calendars.push_back(std::move(file.calendar));
    return calendars;
}

namespace {

// Leaves color, start and end to the caller, since they depend on the file and the instance. It
// must run under the lock while the record's tree is alive.
CalendarItem itemOf(const EventRecord &record, const QString &calendar, const QStringList &addresses)
{
    icalcomponent *event = record.component;
    CalendarItem item;
    item.calendarIdentifier = calendar;
    item.uid = text(icalcomponent_get_uid(event));
    item.title = text(icalcomponent_get_summary(event));
    item.notes = optionalText(icalcomponent_get_description(event));
    item.allDay = record.allDay;
    if (icalproperty *modified = icalcomponent_get_first_property(event, ICAL_LASTMODIFIED_PROPERTY)) {
        const icaltimetype time = icalproperty_get_lastmodified(modified);
        // LAST-MODIFIED is read as UTC whatever its form, except a bare date, which becomes local
        // midnight.
        const QDateTime moment = momentOf(time, time.is_date ? Zone(ZoneKind::date) : Zone(ZoneKind::utc));
        if (moment.isValid())
            item.lastModified = moment;
    }
    for (icalproperty *property = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); property;
         property = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
        CalendarAttendee attendee;
        if (icalparameter *cn = icalproperty_get_first_parameter(property, ICAL_CN_PARAMETER))
            attendee.name = optionalText(icalparameter_get_cn(cn));
        const QString value = text(icalproperty_get_attendee(property)).trimmed();
        if (!value.isEmpty())
            attendee.url = QUrl(value);
        // The seven characters cut off are "mailto:"; the rest is trimmed and lower-cased to match
        // the form currentAddresses() produces. An attendee with another scheme is never marked as
        // the user.
        if (value.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            attendee.isCurrentUser = addresses.contains(value.mid(7).trimmed().toLower());
        item.attendees.push_back(std::move(attendee));
    }
    return item;
}

// The signed-in user's addresses, trimmed and lower-cased.
QStringList currentAddresses(const std::function<QStringList()> &source)
{
    QStringList addresses;
    for (const QString &address : source ? source() : QStringList()) {
        if (!address.trimmed().isEmpty())
            addresses.append(address.trimmed().toLower());
    }
    return addresses;
}

QDateTime endOf(const EventRecord &record, const QDateTime &start)
{
    // Days are added on the calendar, not as 86400 seconds each, so the end stays at local
    // midnight over a clock change. A start of 3 May with two days ends at 00:00 on 5 May.
    if (record.allDay)
        return QDateTime(start.toLocalTime().date().addDays(record.durationDays), QTime(0, 0), Qt::LocalTime);
    return start.addSecs(record.durationSeconds);
}

} // namespace

std::vector<CalendarItem> ICalendarFolderBackend::events(
    const QDateTime &start, const QDateTime &end, const std::optional<std::vector<LocalCalendar>> &calendars)
{
    // No list and an empty list differ: nullopt means all calendars, while an empty set returns
    // before the folder is read.
    std::optional<QSet<QString>> wanted;
    if (calendars) {
        wanted.emplace();
        for (const LocalCalendar &calendar : *calendars)
            wanted->insert(calendar.calendarIdentifier);
        if (wanted->isEmpty())
            return {};
    }
    // The callback runs before the lock is taken, so it may call this backend without deadlocking
    // on the mutex.
    const QStringList addresses = currentAddresses(m_currentAddresses);

    std::lock_guard lock(m_mutex);
    std::vector<CalendarItem> items;
    for (const CalendarFile &file : files()) {
        if (wanted && !wanted->contains(file.calendar.calendarIdentifier))
            continue;
        const ParsedFile &parsed = *file.parsed;
        // The budget is per file and counts candidates, including those outside the range,
        // excluded or replaced. It bounds the walk of a rule without an end. With a budget of 3,
        // three single events use it up and a fourth is not looked at.
        int budget = m_limits.maxInstances;
        const auto add = [&](const EventRecord &record, const QDateTime &instance) {
            const QDateTime instanceEnd = endOf(record, instance);
            if (!overlaps(instance, instanceEnd, start, end))
                return;
            CalendarItem item = itemOf(record, file.calendar.calendarIdentifier, addresses);
            item.color = file.calendar.color;
            item.start = instance;
            item.end = instanceEnd;
            items.push_back(std::move(item));
        };
        // Whether a master's instance at that moment stands, neither excluded
        // nor replaced by an event of its own.
        const auto stands = [&](const EventRecord &record, const QDateTime &instance) {
            const qint64 moment = instance.toMSecsSinceEpoch();
            return !record.excluded.contains(moment) && !parsed.replaced.contains(replacementKey(record.uid, moment));
        };

        for (const EventRecord &record : parsed.events) {
            if (budget <= 0)
                break;
            if (!record.rule && record.extraStarts.empty()) {
                --budget;
                add(record, record.firstStart);
                continue;
            }
            if (record.replaces) { // an instance of its own, never a series
                --budget;
                add(record, record.firstStart);
                continue;
            }
            // Without a rule the first start must be added here; with one it is left to the
            // iterator, and adding it here as well would list it twice.
            if (!record.rule && stands(record, record.firstStart)) {
                --budget;
                add(record, record.firstStart);
            }
            for (const QDateTime &extra : record.extraStarts) {
                if (--budget < 0)
                    break;
                if (stands(record, extra))
                    add(record, extra);
            }
            if (!record.rule)
                continue;
            // The iterator works on wall times, so a meeting at 09:00 stays at 09:00 over a clock
            // change; momentOf() turns each into a moment afterwards.
            icalrecur_iterator *iterator = icalrecur_iterator_new(*record.rule, record.start);
            if (!iterator)
                continue;
            // Without a count, instances long before the range need not be
            // walked: start at the earliest one that can reach into it, with
            // room for a clock change (a day for dates read as local ones).
            const qint64 slack = record.allDay ? 86400 * (record.durationDays + 1) : record.durationSeconds + 7200;
            // A one-hour event has a slack of 3600 + 7200 seconds, so the walk can begin three
            // hours before the range. A one-day all-day event gets 86400 * 2, two days.
            const QDateTime reach = start.addSecs(-slack);
            // A rule with a COUNT is walked from its first start, since each instance on the way
            // uses up the count.
            if (record.rule->count == 0 && reach > record.firstStart)
                icalrecur_iterator_set_start(iterator, wallTimeOf(reach, record.zone, record.start));
            for (icaltimetype next = icalrecur_iterator_next(iterator); !icaltime_is_null_time(next);
                 next = icalrecur_iterator_next(iterator)) {
                if (--budget < 0)
                    break;
                const QDateTime instance = momentOf(next, record.zone);
                // The iterator goes forward in time, so nothing after this instance can start
                // before the range ends. A moment out of range also stops the series.
                if (!instance.isValid() || instance >= end)
                    break;
                if (stands(record, instance))
                    add(record, instance);
            }
            // The loop is left by a break or at its own end, so the iterator is freed on each
            // path; a return inside the loop would leak it.
            icalrecur_iterator_free(iterator);
        }
    }
    return items;
}

std::vector<CalendarItem> ICalendarFolderBackend::itemsWithExternalIdentifier(const QString &uid)
{
    const QStringList addresses = currentAddresses(m_currentAddresses);
    std::lock_guard lock(m_mutex);
    std::vector<CalendarItem> items;
    for (const CalendarFile &file : files()) {
        for (const EventRecord &record : file.parsed->events) {
            // Replacing instances share the UID and would otherwise appear beside their master.
            // The UID is read from the component because record.uid is left empty for single
            // events.
            if (record.replaces || text(icalcomponent_get_uid(record.component)) != uid)
                continue;
            CalendarItem item = itemOf(record, file.calendar.calendarIdentifier, addresses);
            item.color = file.calendar.color;
            item.start = record.firstStart;
            item.end = endOf(record, record.firstStart);
            items.push_back(std::move(item));
        }
    }
    return items;
}

} // namespace orvanta
