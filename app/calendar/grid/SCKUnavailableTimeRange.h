#pragma once

#include <QCborMap>
#include <QtGlobal>

namespace orvanta {

// A stretch of one shown day drawn as unavailable: weekday is the day column
// (0 the first shown day), the times are stored as given, without checks.
class SCKUnavailableTimeRange {
public:
    SCKUnavailableTimeRange() = default;
    SCKUnavailableTimeRange(qint64 weekday, qint64 startHour, qint64 startMinute, qint64 endHour, qint64 endMinute);

    // The archive under the keys "BreakWeekday", "BreakSH", "BreakSM",
    // "BreakEH" and "BreakEM"; a key that is missing or holds no integer reads
    // as 0, so a range read from an empty archive has weekday 0, not -1.
    static SCKUnavailableTimeRange fromArchive(const QCborMap &archive);
    QCborMap archive() const;

    qint64 weekday() const { return m_weekday; }
    qint64 startHour() const { return m_startHour; }
    qint64 startMinute() const { return m_startMinute; }
    qint64 endHour() const { return m_endHour; }
    qint64 endMinute() const { return m_endMinute; }
    void setWeekday(qint64 value) { m_weekday = value; }
    void setStartHour(qint64 value) { m_startHour = value; }
    void setStartMinute(qint64 value) { m_startMinute = value; }
    void setEndHour(qint64 value) { m_endHour = value; }
    void setEndMinute(qint64 value) { m_endMinute = value; }

    bool operator==(const SCKUnavailableTimeRange &other) const;
    bool operator!=(const SCKUnavailableTimeRange &other) const { return !(*this == other); }

private:
    qint64 m_weekday = -1;
    qint64 m_startHour = 0;
    qint64 m_startMinute = 0;
    qint64 m_endHour = 0;
    qint64 m_endMinute = 0;
};

size_t qHash(const SCKUnavailableTimeRange &range, size_t seed = 0);

} // namespace orvanta
