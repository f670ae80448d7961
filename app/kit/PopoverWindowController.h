#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <optional>

class QWidget;

namespace orvanta {

class PopoverWindow;
class ViewController;

namespace detail {
class PopoverCloseTracker;
}

// What a left press means to a tracking popover.
enum class PopoverClick {
    passOn, // nothing to do; the press goes where it was aimed
    close, // the popover closes; the press still goes where it was aimed
    inside, // the content's rules see it first
};

// The facts about one left press that decide it.
struct PopoverClickFacts {
    bool popoverVisible = false;
    // The press landed in this popover's own panel.
    bool inside = false;
    // The press landed in some window or panel of the application.
    bool hasTarget = false;
    // The panel it landed in has content that keeps its opener open.
    bool targetKeepsOpenerOpen = false;
    // That window or panel is in front of this popover.
    bool targetInFront = false;
};

PopoverClick decidePopoverClick(const PopoverClickFacts &facts);

// Shows a view controller as a floating popover: one PopoverWindow, placed in
// a top-level window (centred, in its corner, under or over a rectangle),
// faded in and out with the kit alpha, and closed on a click elsewhere when
// tracking. Coordinates are the window's, y down.
//
// Made in code by its owner, which keeps it; a tracking controller's click
// filter belongs to it and goes with it.
class PopoverWindowController : public QObject {
public:
    explicit PopoverWindowController(
        bool clearOnClose = false, bool trackCloseEvents = false, double borderWidth = 2.0, QObject *parent = nullptr);
    // Takes ownership of content.
    explicit PopoverWindowController(ViewController *content, bool trackCloseEvents = true, double borderWidth = 2.0,
        bool clearOnClose = false, QObject *parent = nullptr);
    ~PopoverWindowController() override;

    PopoverWindow *window() const;
    ViewController *contentViewController() const { return m_content; }
    // Takes ownership; the previous content and its view go.
    void setContentViewController(ViewController *content);
    // Gives the content back to the caller, who owns it from now on; its view
    // stays where it is.
    ViewController *takeContentViewController();

    bool clearOnClose() const { return m_clearOnClose; }
    void setClearOnClose(bool clear) { m_clearOnClose = clear; }
    // Visible, the 0.3 s fade-out included.
    bool isShown() const;
    // Whether a close is pending (fading out).
    bool isClosing() const { return m_closing; }

    // Centred on at (a point of the window) or on the window's centre.
    void show(QWidget *in, std::optional<QPoint> at, int width, int height);
    // 10 from the window's right edge and 20 from its bottom, at the current size.
    void showInCornerOfWindow(QWidget *in);
    // Under the rectangle r of view v, left edges aligned, 2 below its bottom;
    // or, with below false, the popover's bottom edge at r's bottom + 2 − v's
    // height. Sizes default to r's. Kept inside the window.
    void showRelativeTo(const QRect &r, QWidget *v, QWidget *in, std::optional<int> height = std::nullopt,
        std::optional<int> width = std::nullopt, bool below = true);
    // The same for an anchor view's frame in its parent; nothing without one.
    void showRelativeTo(QWidget *anchor, QWidget *in, std::optional<int> height = std::nullopt,
        std::optional<int> width = std::nullopt, bool below = true);

    // Resizes, keeping the top edge.
    void updateHeight(int height);
    // Fades out and closes 0.3 s later; a show in between cancels it.
    void close();
    // Closes at once, without the fade.
    void closeNow();
    // Closes on a left press elsewhere; a second call adds nothing.
    void trackForCloseEvents();
    bool isTrackingCloseEvents() const { return m_tracker != nullptr; }
    // Gives the keyboard to the popover's content.
    void makeKey();

    // The popover's frame in its window (empty before the first show).
    QRect frame() const;

    static constexpr double fadeInSeconds = 0.2;
    static constexpr double closeSeconds = 0.3;

    // Click filters alive in the process, for leak checks.
    static int liveTrackerCount();

private:
    friend class detail::PopoverCloseTracker;
    bool place(QWidget *in, QRect frame);
    void fadeIn(QWidget *in);
    bool handlePress(QWidget *target, QPoint globalPos);

    double m_borderWidth = 2.0;
    // Goes with the window it is shown in; made again for the next show.
    QPointer<PopoverWindow> m_window;
    ViewController *m_content = nullptr;
    detail::PopoverCloseTracker *m_tracker = nullptr;
    bool m_clearOnClose = false;
    bool m_closing = false;
    quint64 m_closeGeneration = 0;
};

} // namespace orvanta
