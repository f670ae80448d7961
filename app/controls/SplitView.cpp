#include "controls/SplitView.h"

#include "controls/ColorPalette.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

constexpr float looselyHeld = 750;

class Divider final : public QSplitterHandle {
public:
    Divider(Qt::Orientation orientation, SplitView *parent)
        : QSplitterHandle(orientation, parent)
        , m_view(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), SplitView::dividerColor());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QSplitterHandle::mouseReleaseEvent(event);
        m_view->pressEnded();
    }

private:
    SplitView *m_view;
};

} // namespace

SplitView::SplitView(QWidget *parent)
    : SplitView(Qt::Horizontal, parent)
{
}

SplitView::SplitView(Qt::Orientation orientation, QWidget *parent)
    : QSplitter(orientation, parent)
{
    setChildrenCollapsible(false);
    setHandleWidth(0);
}

void SplitView::setDividerWidth(double width)
{
    m_dividerWidth = width;
    setHandleWidth(int(std::lround(std::max(0.0, width))));
}

QColor SplitView::dividerColor()
{
    return ColorPalette::lightGray();
}

float SplitView::holdingPriority(int pane) const
{
    return pane >= 0 && pane < int(m_priorities.size()) ? m_priorities[size_t(pane)] : defaultHoldingPriority;
}

void SplitView::setHoldingPriority(int pane, float priority)
{
    if (pane < 0)
        return;
    if (pane >= int(m_priorities.size()))
        m_priorities.resize(size_t(pane) + 1, defaultHoldingPriority);
    m_priorities[size_t(pane)] = priority;
    applyPriorities();
}

void SplitView::pressEnded()
{
    if (holdingPriority(0) < looselyHeld || holdingPriority(1) < looselyHeld) {
        if (m_delegate)
            m_delegate->splitViewDidFinishDraggingDivider(this);
    }
}

QSplitterHandle *SplitView::createHandle()
{
    return new Divider(orientation(), this);
}

void SplitView::childEvent(QChildEvent *event)
{
    QSplitter::childEvent(event);
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
        applyPriorities();
}

void SplitView::applyPriorities()
{
    // On a resize only the panes held most loosely change size.
    float lowest = defaultHoldingPriority;
    for (int pane = 0; pane < count(); ++pane)
        lowest = pane == 0 ? holdingPriority(0) : std::min(lowest, holdingPriority(pane));
    for (int pane = 0; pane < count(); ++pane)
        setStretchFactor(pane, holdingPriority(pane) <= lowest ? 1 : 0);
}

} // namespace orvanta
