/*
 * Turns a range of five integers into a CBOR map and back, and compares and hashes ranges by
 * value. Writing and reading share one set of keys, so an archived range reads back equal to the
 * one it came from.
 */
#include "calendar/grid/SCKUnavailableTimeRange.h"

#include <QHashFunctions>
#include <QString>

namespace orvanta {

namespace {

// These strings are the stored format: after renaming one, archives written earlier would read
// that field as 0.
const QString weekdayKey = QStringLiteral("BreakWeekday");
const QString startHourKey = QStringLiteral("BreakSH");
const QString startMinuteKey = QStringLiteral("BreakSM");
const QString endHourKey = QStringLiteral("BreakEH");
const QString endMinuteKey = QStringLiteral("BreakEM");

} // namespace

SCKUnavailableTimeRange::SCKUnavailableTimeRange(
    qint64 weekday, qint64 startHour, qint64 startMinute, qint64 endHour, qint64 endMinute)
    : m_weekday(weekday)
    , m_startHour(startHour)
    , m_startMinute(startMinute)
    , m_endHour(endHour)
    , m_endMinute(endMinute)
{
}

SCKUnavailableTimeRange SCKUnavailableTimeRange::fromArchive(const QCborMap &archive)
{
    return SCKUnavailableTimeRange(archive.value(weekdayKey).toInteger(), archive.value(startHourKey).toInteger(),
        archive.value(startMinuteKey).toInteger(), archive.value(endHourKey).toInteger(),
        archive.value(endMinuteKey).toInteger());
}

QCborMap SCKUnavailableTimeRange::archive() const
{
    QCborMap map;
    map.insert(weekdayKey, m_weekday);
    map.insert(startHourKey, m_startHour);
    map.insert(startMinuteKey, m_startMinute);
    map.insert(endHourKey, m_endHour);
    map.insert(endMinuteKey, m_endMinute);
    return map;
}

bool SCKUnavailableTimeRange::operator==(const SCKUnavailableTimeRange &other) const
{
    return m_weekday == other.m_weekday && m_startHour == other.m_startHour && m_startMinute == other.m_startMinute
        && m_endHour == other.m_endHour && m_endMinute == other.m_endMinute;
}

// Uses the same five fields as operator==, so equal ranges hash alike. XOR ignores order: 9:00 to
// 17:00 and 17:00 to 9:00 on one weekday collide, and operator== has to tell them apart.
size_t qHash(const SCKUnavailableTimeRange &range, size_t seed)
{
    return seed
        ^ (::qHash(range.weekday()) ^ ::qHash(range.startHour()) ^ ::qHash(range.startMinute())
            ^ ::qHash(range.endHour()) ^ ::qHash(range.endMinute()));
}

} // namespace orvanta
