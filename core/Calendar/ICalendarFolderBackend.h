#pragma once

#include "Calendar/CalendarBackend.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace orvanta {

// The local calendars as iCalendar files in one folder: each
// "<source>/<name>.ics" is a calendar of that source, each "<name>.ics" at
// the top one of "On This Computer". A calendar's title is its
// X-WR-CALNAME, else the file's base name; its identifier a UUID made from
// its path below the folder, so it survives launches.
//
// Events: every VEVENT, floating times in the local zone, TZID times through
// the file's VTIMEZONEs (else the zone database of that name, else local),
// all-day events from local midnight to local midnight. Recurrences (RRULE,
// RDATE, EXDATE, and instances a RECURRENCE-ID replaces) are expanded inside
// the range asked for, up to limits.maxInstances a file in all. An attendee
// is the current user when its address is one that currentAddresses()
// gives, compared without case.
//
// A file that cannot be read (too large, binary, not a calendar) is left out
// and logged once. Parsed files are kept by path, size and modification
// time, so asking again reads only what changed. Thread-safe; every call runs
// on the caller's thread.
class ICalendarFolderBackend : public CalendarBackend {
public:
    struct Limits {
        qint64 maxFileBytes = 16 * 1024 * 1024;
        int maxInstances = 10000;
    };

    // "$XDG_DATA_HOME/Orvanta/Calendars".
    static QString standardFolder();

    ICalendarFolderBackend(QString folder, std::function<QStringList()> currentAddresses);
    ICalendarFolderBackend(QString folder, std::function<QStringList()> currentAddresses, Limits limits);
    ~ICalendarFolderBackend() override;

    const QString &folder() const { return m_folder; }

    // Granted at once, on the calling thread, when the folder exists or can
    // be made and can be read.
    void requestAccess(std::function<void(bool granted)> completion) override;
    std::vector<LocalCalendar> calendars() override;
    std::vector<CalendarItem> events(const QDateTime &start, const QDateTime &end,
        const std::optional<std::vector<LocalCalendar>> &calendars) override;
    std::vector<CalendarItem> itemsWithExternalIdentifier(const QString &uid) override;

    struct ParsedFile;

private:
    struct CalendarFile {
        LocalCalendar calendar;
        std::shared_ptr<const ParsedFile> parsed;
    };
    // The readable calendar files now in the folder, parsed or kept.
    std::vector<CalendarFile> files();
    std::shared_ptr<const ParsedFile> parsedFile(const QString &path, const QString &relative);

    const QString m_folder;
    const std::function<QStringList()> m_currentAddresses;
    const Limits m_limits;

    std::mutex m_mutex; // guards the kept files and every call into the parser
    QHash<QString, std::shared_ptr<const ParsedFile>> m_parsed;
};

} // namespace orvanta
