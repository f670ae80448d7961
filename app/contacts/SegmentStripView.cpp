/*
 * Lays out a row of equally wide items and turns a press and release over one of them into a
 * single selection. reloadData() fills m_items, and the hit test, the queries and the selection
 * calls all address items by their index in it. The selected state lives in the items themselves,
 * so it goes away with them on a reload. A click starts in mousePressEvent(), which stores the
 * index, and ends in mouseReleaseEvent(), which compares, selects and reports.
 */
#include "contacts/SegmentStripView.h"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace orvanta {

SegmentStripView::SegmentStripView(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void SegmentStripView::reloadData(int count)
{
    // Deleting a child widget also takes it out of the layout, so the layout needs no separate
    // clearing.
    for (SegmentStripItem *item : m_items)
        delete item;
    m_items.clear();
    // A press held across the reload would otherwise match its old index against a new item.
    m_pressed = -1;
    for (int index = 0; index < count; ++index) {
        SegmentStripItem *item = m_maker ? m_maker(index) : nullptr;
        if (!item)
            item = new SegmentStripItem;
        item->setParent(this);
        // Equal shares whatever the items' contents ask for.
        item->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_layout->addWidget(item, 1);
        item->show();
        m_items.push_back(item);
    }
}

SegmentStripItem *SegmentStripView::item(int index) const
{
    return index >= 0 && index < numberOfItems() ? m_items[std::size_t(index)] : nullptr;
}

std::vector<int> SegmentStripView::selectedIndexes() const
{
    std::vector<int> selected;
    for (int index = 0; index < numberOfItems(); ++index) {
        if (m_items[std::size_t(index)]->isSelected())
            selected.push_back(index);
    }
    return selected;
}

std::optional<int> SegmentStripView::firstSelectedIndex() const
{
    const std::vector<int> selected = selectedIndexes();
    if (selected.empty())
        return std::nullopt;
    return selected.front();
}

void SegmentStripView::selectItem(int index)
{
    if (SegmentStripItem *chosen = item(index))
        chosen->setSelected(true);
}

void SegmentStripView::deselectAll()
{
    for (SegmentStripItem *item : m_items) {
        if (item->isSelected())
            item->setSelected(false);
    }
}

int SegmentStripView::indexAt(const QPoint &point) const
{
    for (int index = 0; index < numberOfItems(); ++index) {
        if (m_items[std::size_t(index)]->geometry().contains(point))
            return index;
    }
    return -1;
}

void SegmentStripView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = indexAt(event->position().toPoint());
    event->accept();
}

void SegmentStripView::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = m_pressed;
    // Any release uses up the press, whatever the button. Pressing item 1 and releasing over item
    // 2 compares 2 with 1 and leaves the selection as it was.
    m_pressed = -1;
    if (event->button() != Qt::LeftButton || pressed < 0 || indexAt(event->position().toPoint()) != pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    deselectAll();
    selectItem(pressed);
    // Called last, so the callback already finds the new selection.
    if (didSelectItem)
        didSelectItem(pressed);
}

} // namespace orvanta
