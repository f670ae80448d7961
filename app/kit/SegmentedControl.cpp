#include "kit/SegmentedControl.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace orvanta {

SegmentedControl::SegmentedControl(int segmentCount, QWidget *parent)
    : QWidget(parent)
{
    setSegmentCount(segmentCount);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedControl::setSegmentCount(int count)
{
    m_segments.resize(size_t(std::max(0, count)));
    if (!valid(m_selected))
        m_selected = -1;
    m_pressed = -1;
    m_hovered = -1;
    updateGeometry();
    update();
}

void SegmentedControl::setTrackingMode(TrackingMode mode)
{
    m_mode = mode;
    update();
}

QString SegmentedControl::label(int segment) const
{
    return valid(segment) ? m_segments[size_t(segment)].label : QString();
}

void SegmentedControl::setLabel(int segment, const QString &label)
{
    if (!valid(segment))
        return;
    m_segments[size_t(segment)].label = label;
    updateGeometry();
    update();
}

QPixmap SegmentedControl::image(int segment) const
{
    return valid(segment) ? m_segments[size_t(segment)].image : QPixmap();
}

void SegmentedControl::setImage(int segment, const QPixmap &image)
{
    if (!valid(segment))
        return;
    m_segments[size_t(segment)].image = image;
    updateGeometry();
    update();
}

QString SegmentedControl::toolTip(int segment) const
{
    return valid(segment) ? m_segments[size_t(segment)].toolTip : QString();
}

void SegmentedControl::setToolTip(int segment, const QString &toolTip)
{
    if (valid(segment))
        m_segments[size_t(segment)].toolTip = toolTip;
}

void SegmentedControl::setSelectedSegment(int segment)
{
    m_selected = valid(segment) ? segment : -1;
    update();
}

QRect SegmentedControl::segmentRect(int segment) const
{
    if (!valid(segment))
        return {};
    const int count = segmentCount();
    const int left = width() * segment / count;
    const int right = width() * (segment + 1) / count;
    return QRect(left, 0, right - left, height());
}

int SegmentedControl::segmentAt(QPoint point) const
{
    if (!rect().contains(point) || segmentCount() == 0)
        return -1;
    for (int segment = 0; segment < segmentCount(); ++segment) {
        if (segmentRect(segment).contains(point))
            return segment;
    }
    return -1;
}

QSize SegmentedControl::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    int tallest = metrics.height();
    for (const Segment &segment : m_segments) {
        int width = segment.label.isEmpty() ? 0 : metrics.horizontalAdvance(segment.label);
        if (!segment.image.isNull()) {
            const QSize size = segment.image.deviceIndependentSize().toSize();
            width += size.width() + (segment.label.isEmpty() ? 0 : 4);
            tallest = std::max(tallest, size.height());
        }
        widest = std::max(widest, width);
    }
    return QSize((widest + 2 * segmentPadding) * std::max(1, segmentCount()), tallest + 10);
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, frameRadius, frameRadius);
    const QColor border = palette().color(QPalette::Mid);
    const QColor highlight = palette().color(QPalette::Highlight);
    painter.fillPath(outline, palette().color(QPalette::Base));
    painter.save();
    painter.setClipPath(outline);
    for (int segment = 0; segment < segmentCount(); ++segment) {
        const QRect area = segmentRect(segment);
        const bool pressed = segment == m_pressed && m_pressedInside;
        const bool selected = m_mode == TrackingMode::selectOne && segment == m_selected;
        if (pressed)
            painter.fillRect(area, palette().color(QPalette::Midlight));
        else if (selected)
            painter.fillRect(area, highlight);
        else if (segment == m_hovered)
            painter.fillRect(area, palette().color(QPalette::AlternateBase));
        const Segment &content = m_segments[size_t(segment)];
        const QSize imageSize = content.image.isNull() ? QSize() : content.image.deviceIndependentSize().toSize();
        const int textWidth = content.label.isEmpty() ? 0 : fontMetrics().horizontalAdvance(content.label);
        const int gap = !imageSize.isEmpty() && textWidth > 0 ? 4 : 0;
        int x = area.center().x() - (imageSize.width() + gap + textWidth) / 2;
        if (!imageSize.isEmpty()) {
            painter.drawPixmap(QPoint(x, area.center().y() - imageSize.height() / 2), content.image);
            x += imageSize.width() + gap;
        }
        if (textWidth > 0) {
            painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
            painter.drawText(
                QRect(x, area.top(), textWidth + 1, area.height()), Qt::AlignVCenter | Qt::AlignLeft, content.label);
        }
        if (segment > 0) {
            painter.setPen(border);
            painter.drawLine(QPointF(area.left() + 0.5, frame.top()), QPointF(area.left() + 0.5, frame.bottom()));
        }
    }
    painter.restore();
    painter.setPen(border);
    painter.drawPath(outline);
}

void SegmentedControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = segmentAt(event->position().toPoint());
    m_pressedInside = m_pressed >= 0;
    update();
    event->accept();
}

void SegmentedControl::mouseMoveEvent(QMouseEvent *event)
{
    const int under = segmentAt(event->position().toPoint());
    if (m_pressed >= 0) {
        const bool inside = under == m_pressed;
        if (inside != m_pressedInside) {
            m_pressedInside = inside;
            update();
        }
    } else if (under != m_hovered) {
        m_hovered = under;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int pressed = std::exchange(m_pressed, -1);
    m_pressedInside = false;
    update();
    if (pressed < 0 || segmentAt(event->position().toPoint()) != pressed)
        return;
    m_selected = pressed;
    Q_EMIT segmentClicked(pressed);
}

void SegmentedControl::leaveEvent(QEvent *event)
{
    m_hovered = -1;
    update();
    QWidget::leaveEvent(event);
}

bool SegmentedControl::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int segment = segmentAt(help->pos());
        const QString tip = toolTip(segment);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this, segmentRect(segment));
        return true;
    }
    return QWidget::event(event);
}

} // namespace orvanta
