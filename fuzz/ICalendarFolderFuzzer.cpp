// Writes arbitrary bytes as the one calendar file of a folder and reads it as
// the calendar store does: the backend ends, lists at most that calendar,
// yields no more instances than its limit and none outside the range asked.
#include "Calendar/ICalendarFolderBackend.h"

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orvanta;
    static QTemporaryDir *const folder = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("orvanta.system.warning=false"));
        return new QTemporaryDir;
    }();
    constexpr int maxInstances = 2000;
    {
        QFile file(folder->filePath(QStringLiteral("fuzz.ics")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    // A new backend each time: its kept files go by size and modification
    // time, which two inputs may share.
    ICalendarFolderBackend backend(folder->path(), [] { return QStringList { QStringLiteral("me@example.test") }; },
        { .maxFileBytes = 1024 * 1024, .maxInstances = maxInstances });
    if (backend.calendars().size() > 1)
        __builtin_trap();
    const QDateTime from(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
    const std::vector<CalendarItem> items = backend.events(from, to, std::nullopt);
    if (items.size() > std::size_t(maxInstances))
        __builtin_trap();
    for (const CalendarItem &item : items) {
        if (!item.start.isValid() || !item.end.isValid() || item.end < item.start || item.start >= to)
            __builtin_trap();
        if (item.end <= from && item.start != item.end)
            __builtin_trap();
    }
    backend.itemsWithExternalIdentifier(items.empty() ? QString() : items.front().uid);
    return 0;
}
