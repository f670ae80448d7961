#pragma once

#include "Base/Dispatch/CancelHandle.h"
#include "controls/ScrollViews.h"

#include <QPointer>

#include <chrono>
#include <concepts>
#include <cstddef>

namespace orvanta {

// The direction of the current gesture over a row.
enum class ScrollDirection { horizontal, vertical, none };
// How far a swipe went; the row decides, the view does not use it.
enum class SwipeLength { short_, long_ };

// Asked whether a swipe may start, and told when a gesture ends.
class SwipeScrollViewDelegate {
public:
    virtual ~SwipeScrollViewDelegate() = default;
    // held: more than 0.2 s passed between the start and the end of the last
    // horizontal gesture.
    virtual void swipeEnded(bool held) = 0;
    // Whether a swipe with a negative (positive) horizontal delta may start
    // with the row at rest.
    virtual bool shouldSwipeLeft() = 0;
    virtual bool shouldSwipeRight() = 0;
};

// The sideways-scrolling container inside a thread row. Two fingers moving
// sideways slide the row's content, with a resistance that grows as it moves
// away from where the gesture began; up-and-down movement goes on to the
// enclosing list unchanged, so the list scrolls over its rows.
//
// Vertical events are handed to the enclosing widgets in turn until one takes
// them: Qt keeps the rest of a gesture with the widget that took its first
// event, so the list would otherwise never see them. Gestures follow the
// events' phases. Qt begins a gesture with an event that
// has not moved yet, so the gesture's direction is then taken from its first
// moving event. Where the window system sends no phases (X11), horizontal-only
// pixel scrolls form a gesture that ends 150 ms after the last one; other
// phase-less events (a mouse wheel, momentum after the fingers lift) reach the
// list when purely vertical and are dropped otherwise, so a row never coasts.
// Natural scrolling is taken from QWheelEvent::inverted() where the platform
// reports it; elsewhere deltas are taken as they come.
//
// The content may move a view's width either way from its rest position (0).
class SwipeScrollView : public ScrollView {
public:
    static constexpr std::chrono::milliseconds phaselessSwipeEnd { 150 };
    static constexpr double heldSeconds = 0.2;

    explicit SwipeScrollView(QWidget *parent = nullptr);
    ~SwipeScrollView() override;

    // Held weakly: a delegate that goes is forgotten.
    template<class D>
    requires std::derived_from<D, QObject> && std::derived_from<D, SwipeScrollViewDelegate>
    void setDelegate(D *delegate)
    {
        m_delegateObject = delegate;
        m_delegate = delegate;
    }
    void setDelegate(std::nullptr_t)
    {
        m_delegateObject = nullptr;
        m_delegate = nullptr;
    }
    SwipeScrollViewDelegate *delegate() const { return m_delegateObject ? m_delegate : nullptr; }

    bool swipingEnabled() const { return m_swipingEnabled; }
    void setSwipingEnabled(bool enabled) { m_swipingEnabled = enabled; }
    ScrollDirection scrollDirection() const { return m_scrollDirection; }
    double initialContentX() const { return m_initialContentX; }
    // Seconds, from the event timestamps.
    double timeBegan() const { return m_timeBegan; }
    void setTimeBegan(double seconds) { m_timeBegan = seconds; }

    // The x of the visible part of the content: 0 at rest, negative with the
    // content moved right.
    int contentX() const;
    Scroller *horizontalScroller() const { return m_horizontalScroller; }

    // Whether the window system's events say if natural scrolling is on; by
    // default from the platform (Wayland and macOS do).
    void setPlatformReportsInversion(bool reports) { m_reportsInversion = reports; }

    // For a row being reused: the content back at rest.
    void prepareForReuse();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Deltas {
        double x = 0;
        double y = 0;
    };
    static Deltas scrollingDeltas(const QWheelEvent &event);
    static ScrollDirection directionOf(const Deltas &deltas);

    void began(const QWheelEvent &event);
    void changed(const QWheelEvent &event);
    void ended(double timestamp);
    void route(QWheelEvent *event);
    void passToList(const QWheelEvent &event);
    void swipe(QWheelEvent *event, double delta);
    void phaseless(QWheelEvent *event);
    void widenRange();
    void placeHorizontalScroller();

    QPointer<QObject> m_delegateObject;
    SwipeScrollViewDelegate *m_delegate = nullptr;
    bool m_swipingEnabled = true;
    ScrollDirection m_scrollDirection = ScrollDirection::none;
    double m_initialContentX = 0;
    double m_timeBegan = 0;
    // A gesture that began without moving: where and when, until its first
    // moving event tells its direction.
    bool m_startPending = false;
    double m_pendingContentX = 0;
    double m_pendingTime = 0;

    Scroller *m_horizontalScroller;
    bool m_reportsInversion;
    bool m_widening = false;
    bool m_phaselessSwipe = false;
    double m_lastPhaselessTime = 0;
    CancelHandle m_phaselessEnd;
};

} // namespace orvanta
