/*
 * Normalises a time of day by carrying surplus seconds into minutes and minutes into hours, and
 * reduces it to one number of seconds that both comparison and hashing use.
 */
#include "calendar/grid/SCKDayPoint.h"

#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/CalendarDates.h"

#include <QHashFunctions>

#include <limits>

namespace orvanta {

namespace {

qint64 saturatedDayPointAdd(qint64 value, qint64 amount)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(value, amount, &sum))
        return sum;
    // A sum can only overflow in the direction of `amount`, so its sign picks the limit.
    return amount > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// Moves whole units of 60 from value into next, as a loop of single steps
// would, in one step so that a huge value costs nothing.
void carrySixties(qint64 &value, qint64 &next)
{
    if (value >= 60) {
        const qint64 units = value / 60;
        value -= units * 60;
        next = saturatedDayPointAdd(next, units);
    } else if (value <= -60) {
        // Division truncates towards zero: -125 gives 2 units, leaving -5 in value and taking 2
        // from next.
        const qint64 units = -(value / 60);
        value += units * 60;
        next = saturatedDayPointAdd(next, -units);
    }
}

} // namespace

SCKDayPoint::SCKDayPoint(qint64 hour, qint64 minute, qint64 second)
    : m_hour(hour)
    , m_minute(minute)
    , m_second(second)
{
    // Seconds go first because their carry can fill the minutes: 0:59:60 becomes 0:60:00, then
    // 1:00:00.
    carrySixties(m_second, m_minute);
    carrySixties(m_minute, m_hour);
}

SCKDayPoint::SCKDayPoint(const QDateTime &date)
{
    const ClockTime time = clockTimeOf(date);
    *this = SCKDayPoint(time.hour, time.minute, time.second);
}

SCKDayPoint SCKDayPoint::now()
{
    return SCKDayPoint(TimeSource::instance().currentDateTime());
}

double SCKDayPoint::dayOffset() const
{
    return double(m_hour) * 3600 + double(m_minute) * 60 + double(m_second);
}

size_t qHash(const SCKDayPoint &point, size_t seed)
{
    // Hashing the fields separately would set 0:60:00 and 1:00:00 apart although they compare
    // equal.
    return ::qHash(point.dayOffset(), seed);
}

} // namespace orvanta
