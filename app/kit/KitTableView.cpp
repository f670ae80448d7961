#include "kit/KitTableView.h"

#include "Base/Dispatch/TimeSource.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

const char *const identifierProperty = "orvanta-cell-identifier";
// Typed letters are one type-select text while they come within this time.
constexpr std::chrono::milliseconds typeSelectPause { 1000 };

} // namespace

KitRowView::KitRowView(QWidget *parent)
    : QWidget(parent)
{
}

void KitRowView::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void KitRowView::setHighlightsSelection(bool highlights)
{
    m_highlights = highlights;
    update();
}

KitTableView::KitTableView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(20);
}

KitTableView::~KitTableView() = default;

void KitTableView::addColumn(const QString &identifier, int width)
{
    m_columns.emplace_back(identifier, width);
}

void KitTableView::setSelectionHighlightStyle(HighlightStyle style)
{
    m_highlightStyle = style;
    for (auto &[row, entry] : m_rows) {
        if (entry.rowView)
            entry.rowView->setHighlightsSelection(style == HighlightStyle::regular);
    }
}

double KitTableView::heightOf(int row)
{
    const std::optional<double> asked = m_delegate ? m_delegate->heightOfRow(this, row) : std::nullopt;
    const double height = asked.value_or(m_rowHeight);
    return std::isfinite(height) && height > 0 ? height : 0.0;
}

void KitTableView::reloadData()
{
    dropAllRows();
    const int count = m_dataSource ? std::max(0, m_dataSource->numberOfRows(this)) : 0;
    std::vector<double> heights(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row)
        heights[size_t(row)] = heightOf(row);
    m_heights.reset(std::move(heights));
    // Rows that are gone leave the selection.
    std::set<int> kept;
    for (int row : m_selection) {
        if (row < count)
            kept.insert(row);
    }
    const bool changed = kept != m_selection;
    m_selection = kept;
    if (m_lastSelected >= count)
        m_lastSelected = m_selection.empty() ? -1 : *m_selection.rbegin();
    updateScrollRange();
    layoutRows();
    if (changed)
        Q_EMIT selectionDidChange();
}

void KitTableView::noteHeightOfRowsChanged(const std::vector<int> &rows)
{
    for (int row : rows) {
        if (row >= 0 && row < numberOfRows())
            m_heights.setHeight(row, heightOf(row));
    }
    updateScrollRange();
    layoutRows();
}

void KitTableView::insertRows(int row, int count)
{
    if (row < 0 || row > numberOfRows() || count <= 0)
        return;
    dropAllRows();
    for (int i = 0; i < count; ++i)
        m_heights.insert(row + i, heightOf(row + i));
    std::set<int> shifted;
    for (int selected : m_selection)
        shifted.insert(selected >= row ? selected + count : selected);
    m_selection = shifted;
    if (m_lastSelected >= row)
        m_lastSelected += count;
    updateScrollRange();
    layoutRows();
}

void KitTableView::removeRows(int row, int count)
{
    if (row < 0 || count <= 0 || row + count > numberOfRows())
        return;
    dropAllRows();
    for (int i = 0; i < count; ++i)
        m_heights.remove(row);
    std::set<int> shifted;
    bool removedSelected = false;
    for (int selected : m_selection) {
        if (selected < row)
            shifted.insert(selected);
        else if (selected >= row + count)
            shifted.insert(selected - count);
        else
            removedSelected = true;
    }
    m_selection = shifted;
    if (m_lastSelected >= row + count)
        m_lastSelected -= count;
    else if (m_lastSelected >= row)
        m_lastSelected = m_selection.empty() ? -1 : *m_selection.rbegin();
    updateScrollRange();
    layoutRows();
    if (removedSelected)
        Q_EMIT selectionDidChange();
}

void KitTableView::reloadRow(int row)
{
    if (row < 0 || row >= numberOfRows())
        return;
    recycle(row);
    m_heights.setHeight(row, heightOf(row));
    updateScrollRange();
    layoutRows();
}

int KitTableView::rowAt(QPoint viewportPoint) const
{
    if (viewportPoint.x() < 0 || viewportPoint.x() >= viewport()->width())
        return -1;
    return m_heights.rowAt(viewportPoint.y() + verticalScrollBar()->value());
}

QRect KitTableView::rectOfRow(int row) const
{
    if (row < 0 || row >= numberOfRows())
        return {};
    const int top = int(std::lround(m_heights.y(row)));
    const int bottom = int(std::lround(m_heights.y(row + 1)));
    return QRect(0, top, viewport()->width(), bottom - top);
}

void KitTableView::scrollRowToVisible(int row)
{
    const QRect rect = rectOfRow(row);
    if (rect.isNull())
        return;
    QScrollBar *bar = verticalScrollBar();
    if (rect.top() < bar->value())
        bar->setValue(rect.top());
    else if (rect.bottom() >= bar->value() + viewport()->height())
        bar->setValue(rect.bottom() + 1 - viewport()->height());
}

QWidget *KitTableView::makeView(const QString &identifier)
{
    auto found = m_reuse.find(identifier);
    while (found != m_reuse.end() && !found->empty()) {
        QPointer<QWidget> cell = found->back();
        found->pop_back();
        if (cell)
            return cell;
    }
    return nullptr;
}

void KitTableView::setIdentifier(QWidget *cell, const QString &identifier)
{
    cell->setProperty(identifierProperty, identifier);
}

QWidget *KitTableView::viewAt(int column, int row) const
{
    const auto found = m_rows.find(row);
    if (found == m_rows.end() || column < 0 || column >= int(found->second.cells.size()))
        return nullptr;
    return found->second.cells[size_t(column)];
}

KitRowView *KitTableView::rowViewAt(int row) const
{
    const auto found = m_rows.find(row);
    return found == m_rows.end() ? nullptr : found->second.rowView.data();
}

int KitTableView::cellCount() const
{
    int count = 0;
    for (const auto &[row, entry] : m_rows)
        count += int(std::count_if(entry.cells.begin(), entry.cells.end(), [](const auto &c) { return !c.isNull(); }));
    for (const auto &pool : m_reuse)
        count += int(std::count_if(pool.begin(), pool.end(), [](const auto &c) { return !c.isNull(); }));
    return count;
}

void KitTableView::selectRowIndexes(const std::set<int> &rows, bool extend)
{
    std::set<int> next = extend ? m_selection : std::set<int>();
    int last = m_lastSelected;
    for (int row : rows) {
        if (row >= 0 && row < numberOfRows()) {
            next.insert(row);
            last = row;
        }
    }
    if (next.empty())
        last = -1;
    if (next == m_selection && last == m_lastSelected)
        return;
    m_selection = next;
    m_lastSelected = last;
    if (!extend)
        m_anchor = last;
    applySelection();
    Q_EMIT selectionDidChange();
}

void KitTableView::deselectAll()
{
    if (m_selection.empty())
        return;
    m_selection.clear();
    m_lastSelected = -1;
    m_anchor = -1;
    applySelection();
    Q_EMIT selectionDidChange();
}

void KitTableView::applySelection()
{
    for (auto &[row, entry] : m_rows) {
        if (entry.rowView)
            entry.rowView->setSelected(m_selection.count(row) > 0);
    }
}

bool KitTableView::delegateAllowsSelection(int row)
{
    if (!m_delegate)
        return true;
    return m_delegate->shouldSelectRow(this, row).value_or(true);
}

void KitTableView::moveSelection(int step, bool extend)
{
    const int count = numberOfRows();
    if (count == 0)
        return;
    const int target = m_lastSelected < 0 ? (step > 0 ? 0 : count - 1) : m_lastSelected + step;
    if (target < 0 || target >= count)
        return;
    if (!delegateAllowsSelection(target))
        return;
    selectRowIndexes({ target }, extend && m_multiple);
    scrollRowToVisible(target);
}

void KitTableView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    layoutRows();
}

void KitTableView::scrollContentsBy(int, int)
{
    layoutRows();
}

bool KitTableView::viewportEvent(QEvent *event)
{
    return QAbstractScrollArea::viewportEvent(event);
}

void KitTableView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const int row = rowAt(event->position().toPoint());
    if (row < 0) {
        deselectAll();
        return;
    }
    if (!delegateAllowsSelection(row))
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (m_multiple && modifiers.testFlag(Qt::ShiftModifier) && m_anchor >= 0) {
        std::set<int> range;
        for (int r = std::min(m_anchor, row); r <= std::max(m_anchor, row); ++r)
            range.insert(r);
        const int anchor = m_anchor;
        selectRowIndexes(range, false);
        m_anchor = anchor;
        m_lastSelected = row;
    } else if (m_multiple && modifiers.testFlag(Qt::ControlModifier)) {
        std::set<int> next = m_selection;
        if (!next.erase(row))
            next.insert(row);
        m_selection.clear();
        selectRowIndexes(next, false);
    } else {
        selectRowIndexes({ row }, false);
    }
}

void KitTableView::keyPressEvent(QKeyEvent *event)
{
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Up:
        moveSelection(-1, shift);
        return;
    case Qt::Key_Down:
        moveSelection(1, shift);
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        typeSelect(text);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void KitTableView::typeSelect(const QString &text)
{
    if (!m_delegate)
        return;
    const qint64 now
        = std::chrono::duration_cast<std::chrono::milliseconds>(TimeSource::instance().now().time_since_epoch())
              .count();
    if (now - m_typedAt > typeSelectPause.count())
        m_typed.clear();
    m_typedAt = now;
    m_typed += text;
    for (int row = 0; row < numberOfRows(); ++row) {
        if (m_delegate->typeSelectString(this, 0, row).startsWith(m_typed, Qt::CaseInsensitive)) {
            if (delegateAllowsSelection(row)) {
                selectRowIndexes({ row }, false);
                scrollRowToVisible(row);
            }
            return;
        }
    }
}

void KitTableView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, int(std::ceil(m_heights.total())) - viewport()->height()));
}

void KitTableView::recycle(int row)
{
    const auto found = m_rows.find(row);
    if (found == m_rows.end())
        return;
    for (const QPointer<QWidget> &cell : found->second.cells) {
        if (!cell)
            continue;
        const QString identifier = cell->property(identifierProperty).toString();
        if (identifier.isEmpty()) {
            delete cell.data();
            continue;
        }
        cell->hide();
        cell->setParent(viewport());
        m_reuse[identifier].push_back(cell);
    }
    delete found->second.rowView.data();
    m_rows.erase(found);
}

void KitTableView::dropAllRows()
{
    while (!m_rows.empty())
        recycle(m_rows.begin()->first);
}

void KitTableView::layoutRows()
{
    const int count = numberOfRows();
    const int top = verticalScrollBar()->value();
    const int height = viewport()->height();
    int first = count == 0 ? -1 : m_heights.rowAt(top);
    int last = count == 0 ? -1 : m_heights.rowAt(top + std::max(0, height - 1));
    if (first >= 0 && last < 0)
        last = count - 1;

    for (auto it = m_rows.begin(); it != m_rows.end();) {
        const int row = it->first;
        ++it;
        if (first < 0 || row < first || row > last)
            recycle(row);
    }
    if (first < 0)
        return;

    const int width = viewport()->width();
    for (int row = first; row <= last; ++row) {
        Row &entry = m_rows[row];
        if (!entry.rowView) {
            KitRowView *rowView = m_delegate ? m_delegate->rowViewForRow(this, row) : nullptr;
            if (!rowView)
                rowView = new KitRowView;
            rowView->setParent(viewport());
            entry.rowView = rowView;
            entry.cells.clear();
            for (int column = 0; column < columnCount(); ++column) {
                QWidget *cell = m_delegate ? m_delegate->viewFor(this, column, row) : nullptr;
                if (cell)
                    cell->setParent(rowView);
                entry.cells.emplace_back(cell);
            }
        }
        const QRect rect = rectOfRow(row).translated(0, -top);
        entry.rowView->setGeometry(rect);
        entry.rowView->setSelected(m_selection.count(row) > 0);
        entry.rowView->setHighlightsSelection(m_highlightStyle == HighlightStyle::regular);
        int x = 0;
        for (size_t column = 0; column < entry.cells.size(); ++column) {
            const bool lastColumn = column + 1 == entry.cells.size();
            const int columnWidth = lastColumn || m_columns.empty() ? width - x : m_columns[column].second;
            if (QWidget *cell = entry.cells[column]) {
                cell->setGeometry(x, 0, std::max(0, columnWidth), rect.height());
                cell->show();
            }
            x += columnWidth;
        }
        entry.rowView->show();
    }
    for (auto &[row, entry] : m_rows) {
        if (entry.rowView)
            entry.rowView->refreshHover();
    }
}

} // namespace orvanta
