#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <memory>

class QVariantAnimation;

namespace orvanta {

class SCKEventHolder;
class SCKTextField;
class SCKView;

// The state of one press on an event box.
struct SCKActionContext {
    enum Status : qint64 { none = -1, resizing = 1, moving = 2 };
    qint64 status = none;
    bool singleClick = false;
    qint64 oldDuration = 0;
    qint64 lastDuration = 0;
    qint64 newDuration = 0;
    double oldRelativeStart = 0;
    double newRelativeStart = 0;
    // The pointer's distance from the box's top when the move began.
    double internalDelta = 0;
    // The event's start when the move began, in seconds since the grid's
    // reference date.
    double oldDateRef = 0;
};

// The box of one event on a calendar view: a rounded rectangle in the
// colours of the event's type or of its user, with the title in its inner
// label. A press selects it and a single click is reported; a drag that
// starts in its bottom 10 pixels changes the event's length, any other drag
// moves the event, both only while the manager's delegate lets the event be
// edited. The holder's cached values follow the drag; the event itself is
// written at the release, after the delegate agreed. A right click shows the
// delegate's menu. Made by the event manager, placed by the view through
// setFrame. Main thread only.
class SCKEventView : public QWidget {
    Q_OBJECT

public:
    static constexpr double resizeStripHeight = 10;

    explicit SCKEventView(QWidget *parent = nullptr);
    ~SCKEventView() override;

    // The fill and stroke of the four event types; invalid for other types.
    static QColor colorForEventType(std::uint64_t type);
    static QColor strokeColorForEventType(std::uint64_t type);

    const std::shared_ptr<SCKEventHolder> &eventHolder() const { return m_eventHolder; }
    // The label then shows the holder's cached title, or nothing without one.
    void setEventHolder(std::shared_ptr<SCKEventHolder> holder);

    SCKTextField *innerLabel() const { return m_innerLabel; }

    // Where the view puts the box, in doubles; the widget takes it rounded. A
    // frame with a coordinate not finite or beyond ±10^6 hides the box.
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame);
    // Animated over the layout animations' time on the animation driver; a
    // later frame replaces the animation.
    void animateFrame(const QRectF &frame);
    // Whether the frame is one the widget can take.
    bool isPlaced() const;

    // Set once the hour grid's redistribution pass has moved the box.
    bool layoutDone() const { return m_layoutDone; }
    void setLayoutDone(bool done) { m_layoutDone = done; }
    void prepareForRedistribution() { m_layoutDone = false; }

    const SCKActionContext &actionContext() const { return m_actionContext; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    SCKView *rootView() const;
    void applyFrame(const QRectF &frame);
    void press(QMouseEvent *event, bool singleClick);
    void showMenu(QMouseEvent *event);
    void drag(QMouseEvent *event);
    void parseDurationDrag(QMouseEvent *event);
    void parseContentDrag(QMouseEvent *event);
    void release();
    void placeLabel();
    void setLabelColor(const QColor &color);

    std::shared_ptr<SCKEventHolder> m_eventHolder;
    SCKTextField *m_innerLabel = nullptr;
    SCKActionContext m_actionContext;
    QRectF m_frame;
    QPointer<QVariantAnimation> m_frameAnimation;
    QPointF m_pressPosition;
    bool m_pressed = false;
    bool m_layoutDone = false;
};

} // namespace orvanta
