#pragma once

#include "calendar/grid/SCKGridView.h"

namespace orvanta {

// One stretch of hours as one column: its rows follow from its start and end
// dates, boxes share the column with those they overlap.
class SCKDayView : public SCKGridView {
    Q_OBJECT

public:
    static SCKDayView *create(QWidget *parent = nullptr);

    void setStartDate(const QDateTime &date) override;
    void setEndDate(const QDateTime &date) override;
    // The range's weekday is not used.
    QRectF rectForUnavailableTimeRange(const SCKUnavailableTimeRange &range) const override;
    void relayoutEventView(SCKEventView *box, bool animated) override;
    SCKRelativeTimeLocation relativeTimeLocationForPoint(const QPointF &point) const override;

    void increaseDayOffset();
    void decreaseDayOffset();
    // Today, from the start's hour to the end's (tomorrow when it is earlier).
    void resetDayOffset();

protected:
    explicit SCKDayView(QWidget *parent);
    void customInit() override;
    QString zoomName() const override { return QStringLiteral("SCKDayView"); }

private:
    void countHours();
};

} // namespace orvanta
