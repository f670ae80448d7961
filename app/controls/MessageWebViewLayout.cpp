/*
 * Places the view, an optional strip and a corner widget by plain arithmetic on the container's
 * rectangle. The item list serves Qt's enumeration and ownership, while positions go through
 * guarded widget pointers, so a destroyed widget is skipped. A changed gap or strip height
 * repositions everything immediately; attaching a strip waits for the next layout pass.
 */
#include "controls/MessageWebViewLayout.h"

#include <QWidget>

#include <cmath>

namespace orvanta {

MessageWebViewLayout::MessageWebViewLayout(QWidget *container, QWidget *view, double padding)
    : QLayout(container)
    , m_view(view)
    , m_padding(padding)
{
    setContentsMargins(0, 0, 0, 0);
    // Keeps the zero minimumSize() and the hint from constraining the container.
    setSizeConstraint(QLayout::SetNoConstraint);
    addWidget(view);
}

MessageWebViewLayout::~MessageWebViewLayout()
{
    // Frees the layout items, not the widgets they wrap.
    qDeleteAll(m_items);
}

void MessageWebViewLayout::setStrip(QWidget *strip, QWidget *corner)
{
    m_strip = strip;
    m_corner = corner;
    if (strip)
        addWidget(strip);
    if (corner) {
        addWidget(corner);
        // The corner square has no inset and can overlap the strip, so it must be stacked on top.
        corner->raise();
    }
    invalidate();
}

void MessageWebViewLayout::setGap(double gap)
{
    change(m_gap, gap);
}

void MessageWebViewLayout::setStripHeight(double height)
{
    change(m_stripHeight, height);
}

void MessageWebViewLayout::change(double &field, double value)
{
    if (field == value)
        return;
    field = value;
    invalidate();
    // At once: the constants animate frame by frame.
    if (QWidget *container = parentWidget())
        setGeometry(container->rect());
}

void MessageWebViewLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *MessageWebViewLayout::itemAt(int index) const
{
    // value() gives null past the end, which Qt's item loops rely on to stop.
    return m_items.value(index);
}

QLayoutItem *MessageWebViewLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int MessageWebViewLayout::count() const
{
    return int(m_items.size());
}

QSize MessageWebViewLayout::sizeHint() const
{
    if (QWidget *container = parentWidget())
        return container->size();
    return {};
}

QSize MessageWebViewLayout::minimumSize() const
{
    return { 0, 0 };
}

void MessageWebViewLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const int pad = int(std::lround(m_padding));
    const int width = std::max(0, rect.width() - 2 * pad);
    int viewTop = rect.top() + pad;
    if (m_strip) {
        const int height = std::max(0, int(std::lround(m_stripHeight)));
        m_strip->setGeometry(rect.left() + pad, rect.top() + pad, width, height);
        viewTop = rect.top() + pad + height + int(std::lround(m_gap));
    }
    // QRect::bottom() is top + height - 1, hence the + 1. In a 400x300 container at the origin
    // with padding 5, strip height 30 and gap 5, the view starts at 40 and is 255 high.
    if (m_view)
        m_view->setGeometry(rect.left() + pad, viewTop, width, std::max(0, rect.bottom() + 1 - pad - viewTop));
    if (m_corner)
        m_corner->setGeometry(rect.right() + 1 - cornerSide, rect.top(), cornerSide, cornerSide);
}

} // namespace orvanta
