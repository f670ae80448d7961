#pragma once

#include "calendar/grid/SCKRelativeTimeLocation.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <cstdint>

namespace orvanta {

class SCKEventManager;
class SCKEventView;

// The base of every calendar view: the interval it shows (startDate to
// endDate, UTC; the absolute fields in seconds since 2001-01-01 00:00 UTC),
// the conversions between dates and relative time locations, the list of
// event boxes (its children), the selected box and the box being dragged. It
// reports clicks and drags on empty space and selection changes to its event
// manager's delegate and runs every relayout of boxes as one batch, with the
// holders locked. Where a box goes is its subclasses' business: here a box is
// placed nowhere and a point has no location. Paints white, opaque.
//
// Views are made by create(), which constructs and then runs customInit, so
// that a subclass's customInit (each override calling its base's first) sees
// the whole object. Main thread only.
class SCKView : public QWidget {
    Q_OBJECT

public:
    static SCKView *create(QWidget *parent = nullptr);
    ~SCKView() override;

    QDateTime startDate() const { return m_startDate; }
    QDateTime endDate() const { return m_endDate; }
    virtual void setStartDate(const QDateTime &date);
    virtual void setEndDate(const QDateTime &date);
    double absoluteStartTimeRef() const { return m_absoluteStartTimeRef; }
    double absoluteEndTimeRef() const { return m_absoluteEndTimeRef; }
    // The interval's length in seconds.
    virtual double absoluteTimeInterval() const;

    // 0: boxes coloured by event type; other values: by their user's colour.
    std::uint64_t colorMode() const { return m_colorMode; }
    virtual void setColorMode(std::uint64_t mode);

    SCKEventView *selectedEventView() const { return m_selectedEventView; }
    // Clearing a selection reports it; selecting a box reports the new one
    // (only that, when another was selected). Every box is redrawn.
    virtual void setSelectedEventView(SCKEventView *box);

    SCKEventManager *eventManager() const { return m_eventManager; }
    void setEventManager(SCKEventManager *manager) { m_eventManager = manager; }

    // The boxes in the order they were added; the list, not the children.
    QList<SCKEventView *> eventViews() const;
    virtual void addEventView(SCKEventView *box);
    virtual void removeEventView(SCKEventView *box);

    // The start plus that share of the interval, cut to whole seconds and
    // then towards zero to a multiple of 900 seconds since the reference
    // date; invalid for not found or a location beyond any date.
    virtual QDateTime calculateDateForRelativeTimeLocation(SCKRelativeTimeLocation location) const;
    // 0 at the start, 1 at the end (both inside); not found outside, for an
    // invalid date, and while the interval is empty.
    virtual SCKRelativeTimeLocation calculateRelativeTimeLocationForDate(const QDateTime &date) const;
    // Not found here: the grid views know where their content lies.
    virtual SCKRelativeTimeLocation relativeTimeLocationForPoint(const QPointF &point) const;
    // Where the boxes may stand; a box reaching past it is drawn faded. The
    // whole view here; the hour grid's leaves out its labels.
    virtual QRectF contentRect() const { return QRectF(rect()); }

    // A drag of a box, called by the box: its holder stays locked from begin
    // to end, and relayouts meanwhile move only the other boxes.
    virtual void beginDraggingEventView(SCKEventView *box);
    virtual void continueDraggingEventView(SCKEventView *box);
    virtual void endDraggingEventView(SCKEventView *box);
    SCKEventView *eventViewBeingDragged() const { return m_eventViewBeingDragged; }
    QList<SCKEventView *> otherEventViews() const;

    bool relayoutInProgress() const { return m_relayoutInProgress; }
    virtual void beginRelayout();
    virtual void endRelayout();
    // Places one box; nothing here.
    virtual void relayoutEventView(SCKEventView *box, bool animated);
    // One batch: the holders locked (during a drag, only the other boxes'),
    // each box of the list placed in order, the holders unlocked and their
    // recorded changes replayed.
    virtual void triggerRelayoutForEventViews(const QList<SCKEventView *> &boxes, bool animated);
    void triggerRelayoutForAllEventViews();

Q_SIGNALS:
    void relayoutInProgressChanged(bool inProgress);
    // The start or end date changed.
    void absoluteTimeIntervalChanged();

protected:
    explicit SCKView(QWidget *parent);

    // Runs once, right after construction, from create().
    virtual void customInit();
    template<class View> static View *initialised(View *view)
    {
        static_cast<SCKView *>(view)->customInit();
        return view;
    }

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void markBoxesForRedraw();

    QDateTime m_startDate;
    QDateTime m_endDate;
    double m_absoluteStartTimeRef = 0;
    double m_absoluteEndTimeRef = 0;
    std::uint64_t m_colorMode = 0;
    bool m_relayoutInProgress = false;
    QList<QPointer<SCKEventView>> m_eventViews;
    QPointer<SCKEventView> m_eventViewBeingDragged;
    QList<QPointer<SCKEventView>> m_otherEventViews;
    QPointer<SCKEventView> m_selectedEventView;
    QPointer<SCKEventManager> m_eventManager;
};

// Seconds since 2001-01-01 00:00 UTC, the grid's reference date; NaN for an
// invalid date.
double secondsSinceReferenceDate(const QDateTime &date);

} // namespace orvanta
