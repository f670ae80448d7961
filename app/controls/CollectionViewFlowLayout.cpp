/*
 * Lays items out in rows in two passes: flow() breaks them into rows and gives each a frame, then
 * packRowsLeft() closes the gaps that flow() widened. setGeometry() uses both passes, while
 * heightForWidth() needs only the first, since packing moves frames sideways and leaves the row
 * breaks alone. The layout owns its QLayoutItems, but deleting one leaves its widget alive.
 */
#include "controls/CollectionViewFlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace orvanta {

CollectionViewFlowLayout::CollectionViewFlowLayout(QWidget *parent)
    : QLayout(parent)
{
}

CollectionViewFlowLayout::~CollectionViewFlowLayout()
{
    for (QLayoutItem *item : m_items)
        delete item;
}

void CollectionViewFlowLayout::setSectionInset(const QMargins &inset)
{
    m_sectionInset = inset;
    invalidate();
}

void CollectionViewFlowLayout::setMinimumInteritemSpacing(int spacing)
{
    m_interitem = spacing;
    invalidate();
}

void CollectionViewFlowLayout::setMinimumLineSpacing(int spacing)
{
    m_line = spacing;
    invalidate();
}

// Rows are told apart by y alone. Frames 30 wide at x 0, 40 and 80 in one row, with spacing 5 and
// no inset, move to 0, 35 and 70.
std::vector<QRect> CollectionViewFlowLayout::packRowsLeft(
    std::vector<QRect> frames, int leftInset, int interitemSpacing)
{
    if (frames.empty())
        return frames;
    int x = leftInset;
    int rowY = frames.front().y();
    for (QRect &frame : frames) {
        if (frame.y() != rowY) {
            x = leftInset;
            rowY = frame.y();
        }
        frame.moveLeft(x);
        x += frame.width() + interitemSpacing;
    }
    return frames;
}

void CollectionViewFlowLayout::addItem(QLayoutItem *item)
{
    m_items.push_back(item);
    invalidate();
}

QLayoutItem *CollectionViewFlowLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until this gives null.
    return index >= 0 && index < count() ? m_items[size_t(index)] : nullptr;
}

QLayoutItem *CollectionViewFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // Ownership passes to the caller, and later items move down one index.
    QLayoutItem *item = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    invalidate();
    return item;
}

std::vector<QRect> CollectionViewFlowLayout::flow(const QRect &rect) const
{
    const int left = rect.left() + m_sectionInset.left();
    const int right = rect.right() - m_sectionInset.right();
    // QRect::right() is left + width - 1, hence the + 1; insets wider than rect give 0.
    const int available = std::max(0, right - left + 1);
    std::vector<QRect> frames;
    frames.reserve(m_items.size());
    int y = rect.top() + m_sectionInset.top();
    size_t first = 0;
    while (first < m_items.size()) {
        // As many items as fit the row at the minimum spacing, at least one.
        size_t end = first;
        int used = 0;
        int rowHeight = 0;
        while (end < m_items.size()) {
            const QSize size = m_items[end]->sizeHint();
            const int needed = used + (end > first ? m_interitem : 0) + size.width();
            // An item wider than the row still gets a row of its own, so the outer loop always
            // moves on.
            if (end > first && needed > available)
                break;
            used = needed;
            rowHeight = std::max(rowHeight, size.height());
            ++end;
        }
        const bool lastRow = end == m_items.size();
        // Three items 30 wide at spacing 5 use 100 of 110; a fourth would need 135, so it wraps
        // and the gap here becomes 5 + 10 / 2 = 10. A lone item must skip that division, which
        // would be by zero.
        const size_t itemsInRow = end - first;
        // Full rows spread their leftover width into the gaps.
        const int gap
            = !lastRow && itemsInRow > 1 ? m_interitem + (available - used) / int(itemsInRow - 1) : m_interitem;
        int x = left;
        for (size_t index = first; index < end; ++index) {
            const QSize size = m_items[index]->sizeHint();
            frames.emplace_back(x, y, size.width(), size.height());
            x += size.width() + gap;
        }
        y += rowHeight + m_line;
        first = end;
    }
    return frames;
}

void CollectionViewFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const std::vector<QRect> frames = packRowsLeft(flow(rect), rect.left() + m_sectionInset.left(), m_interitem);
    for (size_t index = 0; index < frames.size(); ++index)
        m_items[index]->setGeometry(frames[index]);
}

int CollectionViewFlowLayout::heightForWidth(int width) const
{
    const std::vector<QRect> frames = flow(QRect(0, 0, width, 0));
    // Measured from the frames, so the line spacing after the last row is not counted.
    int bottom = 0;
    for (const QRect &frame : frames)
        bottom = std::max(bottom, frame.bottom() + 1);
    return bottom + m_sectionInset.bottom();
}

QSize CollectionViewFlowLayout::sizeHint() const
{
    return minimumSize();
}

// Takes the widest and the tallest minimum: 80 x 20 and 50 x 30 give 80 x 30 plus the inset. The
// height of all rows comes from heightForWidth().
QSize CollectionViewFlowLayout::minimumSize() const
{
    QSize size(0, 0); // an empty layout asks for nothing, not an invalid size
    for (QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size + QSize(m_sectionInset.left() + m_sectionInset.right(), m_sectionInset.top() + m_sectionInset.bottom());
}

} // namespace orvanta
