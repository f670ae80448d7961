/*
 * Draws a popover panel inside a wider widget whose outer margin holds the shadow. The content
 * view sits in a clip widget, which resizeEvent() keeps to the inner rectangle and masks to round
 * corners, while paintEvent() draws shadow and background beneath it. Escape is put to the
 * content's rules and closes through the controller.
 */
#include "kit/PopoverWindow.h"

#include "kit/Hotkey.h"
#include "kit/PopoverContentRules.h"
#include "kit/PopoverWindowController.h"
#include "kit/ViewController.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvanta {

namespace {

QRegion roundedRegion(QSize size, int radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

PopoverWindow::PopoverWindow(PopoverWindowController *controller, double borderWidth)
    : m_controller(controller)
    , m_borderWidth(borderWidth)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // The panel takes no focus itself; widgets in the content still can.
    setFocusPolicy(Qt::NoFocus);
    m_clip = new QWidget(this);
    auto *layout = new QVBoxLayout(m_clip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    hide();
}

void PopoverWindow::setContentView(QWidget *view)
{
    // Null leaves the present view in place, and the same view again is not taken out and put
    // back.
    if (!view || view == m_content)
        return;
    if (m_content) {
        m_content->hide();
        m_content->setParent(nullptr); // its controller frees it
    }
    m_content = view;
    m_clip->layout()->addWidget(view);
    view->show();
}

QRect PopoverWindow::contentRect() const
{
    return geometry().marginsRemoved(QMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin));
}

void PopoverWindow::setContentRect(const QRect &rect)
{
    // The inverse of contentRect(): callers give the visible panel, in the parent's coordinates,
    // and the shadow's margin is added around it.
    setGeometry(rect.marginsAdded(QMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin)));
}

void PopoverWindow::resizeEvent(QResizeEvent *)
{
    const QRect inner = rect().marginsRemoved(QMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin));
    m_clip->setGeometry(inner);
    if (!inner.isEmpty())
        m_clip->setMask(roundedRegion(inner.size(), cornerRadius));
}

void PopoverWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A soft shadow: rings fading outwards, a little lower than the panel.
    const QRectF inner
        = QRectF(rect()).marginsRemoved(QMarginsF(shadowMargin, shadowMargin, shadowMargin, shadowMargin));
    // The rings are filled shapes drawn from the largest inwards, so their faint blacks add up
    // towards the panel and the shadow is darkest at its edge.
    for (int ring = shadowMargin; ring >= 1; --ring) {
        QPainterPath path;
        path.addRoundedRect(inner.adjusted(-ring, -ring + 2, ring, ring), cornerRadius + ring, cornerRadius + ring);
        painter.setBrush(QColor(0, 0, 0, 6));
        painter.drawPath(path);
    }
    // The background is painted here, not by an opaque child, so the window
    // behind shows through while the panel fades.
    QPainterPath body;
    body.addRoundedRect(inner, cornerRadius, cornerRadius);
    painter.fillPath(body, palette().base());
}

void PopoverWindow::keyPressEvent(QKeyEvent *event)
{
    const std::optional<Hotkey> hotkey = Hotkey::fromEvent(*event);
    if (hotkey && *hotkey == Hotkey(Key::escape) && m_controller) {
        // Content that does not implement the rules gives null here and closes on Escape, as the
        // interface's default does.
        auto *rules = dynamic_cast<PopoverContentRules *>(m_controller->contentViewController());
        if (!rules || rules->escapeCloses()) {
            m_controller->close();
            event->accept();
            return;
        }
    }
    // Left to the window the panel is shown in.
    event->ignore();
}

} // namespace orvanta
