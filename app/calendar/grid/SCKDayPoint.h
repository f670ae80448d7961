#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace orvanta {

// A time of day: the first and last shown hour of a week, the start and end
// of an event box. Hours are never wrapped at 24; minutes and seconds made by
// the normalising constructor lie between -59 and 59 (a negative value in that
// band borrows nothing). The setters store what they are given.
class SCKDayPoint {
public:
    SCKDayPoint() = default;
    // Carries whole minutes out of the seconds and whole hours out of the
    // minutes, in either direction.
    SCKDayPoint(qint64 hour, qint64 minute, qint64 second);
    // The wall time of the date in the user's calendar and zone.
    explicit SCKDayPoint(const QDateTime &date);

    static SCKDayPoint zeroPoint() { return {}; }
    // The wall time now, from the time source.
    static SCKDayPoint now();

    qint64 hour() const { return m_hour; }
    qint64 minute() const { return m_minute; }
    qint64 second() const { return m_second; }
    void setHour(qint64 hour) { m_hour = hour; }
    void setMinute(qint64 minute) { m_minute = minute; }
    void setSecond(qint64 second) { m_second = second; }

    // Seconds since the start of the day; in double so that no value of the
    // fields overflows.
    double dayOffset() const;

    bool isEarlierThan(const SCKDayPoint &other) const { return dayOffset() < other.dayOffset(); }
    bool isLaterThan(const SCKDayPoint &other) const { return dayOffset() > other.dayOffset(); }
    // Equal by day offset: 0:60:00 set through the setters equals 1:00:00.
    bool operator==(const SCKDayPoint &other) const { return dayOffset() == other.dayOffset(); }
    bool operator!=(const SCKDayPoint &other) const { return !(*this == other); }

private:
    qint64 m_hour = 0;
    qint64 m_minute = 0;
    qint64 m_second = 0;
};

// Equal points hash alike.
size_t qHash(const SCKDayPoint &point, size_t seed = 0);

} // namespace orvanta
