#pragma once

#include "Base/Dispatch/CancelHandle.h"
#include "controls/SwipeDirection.h"

#include <QScrollArea>

#include <functional>
#include <optional>

namespace orvanta {

// The scroll view around the week calendar: it scrolls vertically as usual,
// and reports each horizontal two-finger swipe once, at its end, with its
// direction; while a swipe is in progress the content does not move.
//
// A swipe's direction follows the fingers: where the window system reports
// natural scrolling (QWheelEvent::inverted()) its deltas are taken as they
// come, and reversed when it is off; where it never reports it (X11), the
// deltas are taken as they come. Scrolls without phases (X11) form a swipe of
// horizontal-only pixel deltas that ends 150 ms after the last one; wheel
// turns in angle steps always scroll.
class CalendarScrollView : public QScrollArea {
public:
    static constexpr std::chrono::milliseconds phaselessSwipeEnd { 150 };

    explicit CalendarScrollView(QWidget *parent = nullptr);
    ~CalendarScrollView() override;

    std::optional<SwipeDirection> swipingDirection() const { return m_direction; }
    void onSwipe(std::function<void(SwipeDirection)> completion);

    // Whether the window system's events say if natural scrolling is on; by
    // default from the platform (Wayland and macOS do).
    void setPlatformReportsInversion(bool reports) { m_reportsInversion = reports; }

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void begin(const QWheelEvent &event, QPoint delta);
    void end();

    std::optional<SwipeDirection> m_direction;
    std::function<void(SwipeDirection)> m_completion;
    bool m_reportsInversion;
    bool m_phaselessSwipe = false;
    CancelHandle m_phaselessEnd;
};

} // namespace orvanta
