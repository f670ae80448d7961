#pragma once

#include "calendar/grid/SCKUnavailableTimeRange.h"
#include "calendar/grid/SCKView.h"

#include "Base/Dispatch/CancelHandle.h"

#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

class SCKGridViewDelegate;

// The calendar as a grid: a column per day under a band of day labels, a row
// per hour beside a margin of hour labels, shaded unavailable stretches, a
// red line at the current time of day and, while a box is dragged, guides to
// where it lands. It owns the vertical scale (hourHeight), zoomed by the user
// and kept per view class in the user defaults under "MEKZoom." and the
// class's name. After every relayout batch it pushes aside boxes that still
// overlap. Where a box or a range goes is its subclasses' business.
// Redrawn every minute on the time source. Main thread only.
class SCKGridView : public SCKView {
    Q_OBJECT

public:
    static constexpr double hourMarginWidth = 56;
    static constexpr double dayBandHeight = 36;
    static constexpr double defaultHourHeight = 60;
    // The most a stored or zoomed hour may take.
    static constexpr double largestHourHeight = 10000;

    ~SCKGridView() override;

    // Right of the hour labels, below the day labels.
    QRectF contentRect() const override;

    double hourHeight() const { return m_hourHeight; }
    // Stores a changed value in the user defaults and announces a new size.
    void setHourHeight(double height);

    qint64 dayCount() const { return m_dayCount; }
    qint64 hourCount() const { return m_hourCount; }
    qint64 firstHour() const { return m_firstHour; }

    SCKGridViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(SCKGridViewDelegate *delegate);
    virtual void readDefaultsFromDelegate();
    void invalidateUserDefaults() { readDefaultsFromDelegate(); }
    const std::vector<SCKUnavailableTimeRange> &unavailableTimeRanges() const { return m_unavailableTimeRanges; }
    // Nothing here: the day and week views know where a range goes.
    virtual QRectF rectForUnavailableTimeRange(const SCKUnavailableTimeRange &range) const;

    // "12 am", "9:30 am", "12 pm", "1:05 pm".
    static QString timestampForHour(qint64 hour, qint64 minutes);

    void increaseZoomFactor();
    void decreaseZoomFactor();
    // A pinch: the magnification times 16 points, never below the least height.
    void magnify(double magnification);
    // (visible height − 36) / hourCount: the rows reach the visible bottom.
    double leastHourHeight() const;

    // One pass pushing a box one width aside where it still overlaps another.
    void redistributeOverlappingEvents();
    void endRelayout() override;

    QSize sizeHint() const override;
    // The hour and minute labels of the last paint, top to bottom.
    const std::vector<QString> &drawnHourLabels() const { return m_drawnHourLabels; }
    // The day and month labels of the last paint, left to right.
    const std::vector<QString> &drawnDayLabels() const { return m_drawnDayLabels; }

protected:
    explicit SCKGridView(QWidget *parent);
    void customInit() override;
    // The name the stored zoom is kept under; each view class gives its own.
    virtual QString zoomName() const { return QStringLiteral("SCKGridView"); }
    void setDayCount(qint64 count) { m_dayCount = count; }
    void setHourCount(qint64 count) { m_hourCount = count; }
    void setFirstHour(qint64 hour) { m_firstHour = hour; }
    // The height the rows fill at least: the scroll view's visible height, or
    // the parent's; none without a parent.
    std::optional<double> visibleHeight() const;
    // The event manager's events afresh.
    void reload();
    // The interval moved by that many days, then the events afresh.
    void shiftDays(int days);
    // The box to its frame, animated or at once; left alone when it is there.
    static void placeEventView(SCKEventView *box, const QRectF &frame, bool animated);

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void scheduleMinuteTimer();
    void drawUnavailableTimeRanges(QPainter &painter);
    void drawDayLabels(QPainter &painter);
    void drawHourDelimiters(QPainter &painter);
    void drawHourLabels(QPainter &painter);
    void drawCurrentTimeLine(QPainter &painter);
    void drawDraggingGuides(QPainter &painter);
    void enforceLeastHourHeight();

    std::vector<SCKUnavailableTimeRange> m_unavailableTimeRanges;
    qint64 m_dayCount = 1;
    qint64 m_hourCount = 1;
    qint64 m_firstHour = 1;
    double m_hourHeight = defaultHourHeight;
    SCKGridViewDelegate *m_delegate = nullptr;
    CancelHandle m_minuteTimer;
    std::vector<QString> m_drawnHourLabels;
    std::vector<QString> m_drawnDayLabels;
};

} // namespace orvanta
