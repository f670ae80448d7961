/*
 * Shows a controller's view in a frame laid over the anchor's window and closes it again by the
 * chosen behaviour. show() makes a frame for that window or keeps the one it has, and place()
 * picks edge, position and arrow, which the frame turns into margins and an outline. While it is
 * shown, an event filter on the application watches for a new content size and for what should
 * close it; close() takes the filter out and runs the callback. Frame and anchor can go with their
 * window, so both are held by pointers that then turn null.
 */
#include "kit/Popover.h"

#include "kit/PopoverOwner.h"
#include "kit/ViewController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

class Popover::Frame final : public QWidget {
public:
    explicit Frame(QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setSpacing(0);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    void setEdge(Edge edge, int arrowAt)
    {
        m_edge = edge;
        m_arrowAt = arrowAt;
        const int a = arrowSize;
        const int m = 6;
        // The arrow takes room on the side that faces the anchor.
        layout()->setContentsMargins(m + (edge == Edge::right ? a : 0), m + (edge == Edge::bottom ? a : 0),
            m + (edge == Edge::left ? a : 0), m + (edge == Edge::top ? a : 0));
        update();
    }

protected:
    // A click on the popover stays there; it never reaches the window below.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int a = arrowSize;
        // Half a pixel in on each side, so that the one-pixel outline falls on whole pixels and is
        // not cut at the widget's edge.
        QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPolygonF arrow;
        switch (m_edge) {
        case Edge::top: // popover above the anchor: arrow at its bottom
            body.adjust(0, 0, 0, -a);
            arrow << QPointF(m_arrowAt - a, body.bottom()) << QPointF(m_arrowAt, body.bottom() + a)
                  << QPointF(m_arrowAt + a, body.bottom());
            break;
        case Edge::bottom:
            body.adjust(0, a, 0, 0);
            arrow << QPointF(m_arrowAt - a, body.top()) << QPointF(m_arrowAt, body.top() - a)
                  << QPointF(m_arrowAt + a, body.top());
            break;
        case Edge::left:
            body.adjust(0, 0, -a, 0);
            arrow << QPointF(body.right(), m_arrowAt - a) << QPointF(body.right() + a, m_arrowAt)
                  << QPointF(body.right(), m_arrowAt + a);
            break;
        case Edge::right:
            body.adjust(a, 0, 0, 0);
            arrow << QPointF(body.left(), m_arrowAt - a) << QPointF(body.left() - a, m_arrowAt)
                  << QPointF(body.left(), m_arrowAt + a);
            break;
        }
        QPainterPath path;
        path.addRoundedRect(body, 6, 6);
        QPainterPath tip;
        tip.addPolygon(arrow);
        // United before stroking, so that no line is drawn between body and arrow.
        path = path.united(tip);
        painter.fillPath(path, palette().base());
        painter.strokePath(path, QPen(QColor(0, 0, 0, 40), 1));
    }

private:
    Edge m_edge = Edge::top;
    int m_arrowAt = 0;
};

Popover::Popover(QObject *parent)
    : QObject(PopoverOwner::parentFor(parent))
{
}

Popover::~Popover()
{
    // The application object may already be gone when a popover is destroyed late.
    if (qApp)
        qApp->removeEventFilter(this);
    delete m_frame.data();
    delete m_content;
}

void Popover::setContentViewController(ViewController *controller)
{
    if (m_content) {
        if (QWidget *old = m_content->view())
            old->setParent(nullptr); // freed with its controller
        delete m_content;
    }
    m_content = controller;
    if (!controller)
        return;
    controller->setParent(this);
    if (m_frame && controller->view()) {
        m_frame->layout()->addWidget(controller->view());
        if (isShown())
            place();
    }
}

void Popover::show(QWidget *anchor, const QRect &rectInAnchor, Edge preferredEdge)
{
    QWidget *window = anchor->window();
    if (!m_frame || m_frame->parentWidget() != window) {
        // The content moves to the new window's frame; only the old frame goes.
        // A view that went with an earlier window is not made again.
        QWidget *view = m_content ? m_content->view() : nullptr;
        if (view && m_frame && m_frame->isAncestorOf(view))
            view->setParent(nullptr);
        delete m_frame.data();
        m_frame = new Frame(window);
        if (view)
            m_frame->layout()->addWidget(view);
    }
    m_anchor = anchor;
    m_anchorRect = rectInAnchor;
    m_preferredEdge = preferredEdge;
    place();
    m_frame->show();
    m_frame->raise();
    // Taken out and put in afresh at each showing: the filter stands once, and as the latest one
    // it runs before the application's earlier filters.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

void Popover::close()
{
    qApp->removeEventFilter(this);
    if (!isShown())
        return;
    if (m_content)
        m_content->viewWillDisappear();
    // Hidden before the callback runs, so there isShown() is already false and another close()
    // returns early.
    m_frame->hide();
    if (m_didClose) {
        const auto didClose = m_didClose; // may replace itself
        didClose(*this);
    }
}

QWidget *Popover::frame() const
{
    return m_frame.data();
}

bool Popover::isShown() const
{
    // False as well while the window itself is hidden, since isVisible() takes the ancestors into
    // account.
    return m_frame && m_frame->isVisible();
}

void Popover::place()
{
    if (!m_anchor || !m_frame)
        return;
    QWidget *window = m_frame->parentWidget();
    const QRect target(m_anchor->mapTo(window, m_anchorRect.topLeft()), m_anchorRect.size());
    const QRect bounds = window->rect();
    // The hint includes the margins from the last setEdge(). When place() changes them, the layout
    // posts a LayoutRequest, and eventFilter() calls place() again with the new hint.
    QSize size = m_frame->sizeHint();
    // Edge by room: the preferred one unless the opposite has room and it has not.
    const auto roomAt = [&](Edge edge) {
        switch (edge) {
        case Edge::top:
            return target.top() - bounds.top();
        case Edge::bottom:
            return bounds.bottom() - target.bottom();
        case Edge::left:
            return target.left() - bounds.left();
        case Edge::right:
            return bounds.right() - target.right();
        }
        return 0;
    };
    const auto opposite = [](Edge edge) {
        switch (edge) {
        case Edge::top:
            return Edge::bottom;
        case Edge::bottom:
            return Edge::top;
        case Edge::left:
            return Edge::right;
        case Edge::right:
            return Edge::left;
        }
        return edge;
    };
    const bool vertical = m_preferredEdge == Edge::top || m_preferredEdge == Edge::bottom;
    const int needed = vertical ? size.height() : size.width();
    m_edge = m_preferredEdge;
    // With 60 pixels above the anchor, 300 below and a height of 120, top gives way to bottom.
    // With 60 above and 40 below it stays top, and the clamp further down moves it over the
    // anchor.
    if (roomAt(m_edge) < needed && roomAt(opposite(m_edge)) > roomAt(m_edge))
        m_edge = opposite(m_edge);

    // Cut to the window first, as std::clamp needs a lower bound that is not above the upper one.
    size = size.boundedTo(bounds.size());
    QPoint origin;
    switch (m_edge) {
    case Edge::top:
        origin = QPoint(target.center().x() - size.width() / 2, target.top() - size.height());
        break;
    case Edge::bottom:
        origin = QPoint(target.center().x() - size.width() / 2, target.bottom() + 1);
        break;
    case Edge::left:
        origin = QPoint(target.left() - size.width(), target.center().y() - size.height() / 2);
        break;
    case Edge::right:
        origin = QPoint(target.right() + 1, target.center().y() - size.height() / 2);
        break;
    }
    // Inside the window, whatever the content asks for.
    origin.setX(std::clamp(origin.x(), bounds.left(), bounds.right() + 1 - size.width()));
    // bottom() is the last row inside, hence the + 1: in a window 400 high, a popover 150 high
    // gets a y from 0 to 250.
    origin.setY(std::clamp(origin.y(), bounds.top(), bounds.bottom() + 1 - size.height()));
    const QRect frame(origin, size);
    // Measured after the clamp, so the arrow still points at the anchor's centre when the frame
    // was shifted. With a frame 200 wide at x 200, a centre at 380 gives 180; one at 395 would
    // give 195 and is held at 192, which keeps the arrow's base within the frame.
    const int arrowAt = vertical ? std::clamp(target.center().x() - frame.left(), arrowSize, size.width() - arrowSize)
                                 : std::clamp(target.center().y() - frame.top(), arrowSize, size.height() - arrowSize);
    static_cast<Frame *>(m_frame.data())->setEdge(m_edge, arrowAt);
    m_frame->setGeometry(frame);
}

bool Popover::eventFilter(QObject *watched, QEvent *event)
{
    // The popover follows its content's size.
    if (event->type() == QEvent::LayoutRequest && watched == m_frame.data() && isShown())
        place();
    // Comes after the layout step, which applies to all behaviours; what follows only closes.
    if (!isShown() || m_behavior == Behavior::applicationDefined)
        return false;
    QWidget *window = m_frame->parentWidget();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *widget = qobject_cast<QWidget *>(watched);
        // A press also passes through here on its way to the QWindow, which is no widget; the one
        // sent to the widget follows.
        if (!widget)
            break;
        const bool inside = widget == m_frame || m_frame->isAncestorOf(widget);
        const bool inWindow = widget->window() == window;
        // The frame accepts presses, so one inside is not passed up to the window, where it would
        // count as outside. The event is not swallowed: the click that closes the popover still
        // reaches what was clicked.
        if (!inside && (m_behavior == Behavior::transient || inWindow))
            close();
        break;
    }
    case QEvent::KeyPress:
        if (m_behavior == Behavior::transient && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            close();
            // Swallowed, so that the same Escape does not also act on the window below.
            return true;
        }
        break;
    case QEvent::WindowDeactivate:
        if (m_behavior == Behavior::transient && watched == window)
            close();
        break;
    default:
        break;
    }
    return false;
}

} // namespace orvanta
