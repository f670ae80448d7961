#pragma once

#include <QPointF>
#include <QRectF>
#include <QScrollArea>
#include <QScrollBar>

namespace orvanta {

// An overlay scroller: draws only its knob on a clear track and takes no room
// from the content.
class Scroller : public QScrollBar {
public:
    explicit Scroller(Qt::Orientation orientation, QWidget *parent = nullptr);
    static constexpr int knobThickness = 7;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A scroll view whose vertical scroller is a Scroller laid over the content.
class ScrollView : public QScrollArea {
public:
    explicit ScrollView(QWidget *parent = nullptr);
    Scroller *scroller() const { return m_scroller; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeScroller();
    Scroller *m_scroller;
};

// A scroll view that never scrolls by the wheel or trackpad itself: those go
// on to the widget around it.
class PassiveScrollView : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent *event) override;
    bool viewportEvent(QEvent *event) override;
};

// The centre of a rectangle.
inline QPointF center(const QRectF &rect)
{
    return QPointF(rect.x() + rect.width() / 2, rect.y() + rect.height() / 2);
}

// The login window: white, in the window manager's own frame.
class LoginWindow : public QWidget {
public:
    explicit LoginWindow(QWidget *parent = nullptr);
};

} // namespace orvanta
