#pragma once

#include "calendar/grid/SCKDayPoint.h"
#include "calendar/grid/SCKGridView.h"

namespace orvanta {

class SCKWeekViewDelegate;

// Several days as columns (seven by default) with the same hours in each,
// the hours and the number of days asked of its delegate. Its interval covers
// whole days; a box's column is the whole calendar days from the first shown
// day to its start, and a point stands for its column's day at the row's
// time of day, so a week with a change of the clocks places as any other.
class SCKWeekView : public SCKGridView {
    Q_OBJECT

public:
    static SCKWeekView *create(QWidget *parent = nullptr);

    void setStartDate(const QDateTime &date) override;
    void setEndDate(const QDateTime &date) override;
    void readDefaultsFromDelegate() override;

    SCKDayPoint dayStartPoint() const { return m_dayStartPoint; }
    SCKDayPoint dayEndPoint() const { return m_dayEndPoint; }

    // The y of a time of day; not a number without rows.
    double yForHour(qint64 hour, qint64 minute) const;
    QRectF rectForUnavailableTimeRange(const SCKUnavailableTimeRange &range) const override;
    void relayoutEventView(SCKEventView *box, bool animated) override;
    SCKRelativeTimeLocation relativeTimeLocationForPoint(const QPointF &point) const override;

    void increaseWeekOffset();
    void decreaseWeekOffset();
    // The week that holds now, from the locale's first weekday, for the
    // delegate's number of days or a week.
    void resetWeekOffset();

protected:
    explicit SCKWeekView(QWidget *parent);
    void customInit() override;
    QString zoomName() const override { return QStringLiteral("SCKWeekView"); }

private:
    SCKWeekViewDelegate *weekDelegate() const;
    void countDays();

    SCKDayPoint m_dayStartPoint;
    SCKDayPoint m_dayEndPoint { 21, 0, 0 };
};

} // namespace orvanta
