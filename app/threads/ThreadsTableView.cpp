#include "threads/ThreadsTableView.h"

#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "rows/ThreadTableCellView.h"

#include <QDragMoveEvent>
#include <QPainter>

namespace orvanta {

namespace {

void giveCardLook(ThreadTableCellView *cell)
{
    cell->backgroundView()->setBackgroundColor(Qt::white);
    cell->backgroundView()->setCornerRadius(ThreadsTableView::cardCornerRadius);
}

} // namespace

ThreadsTableView::ThreadsTableView(QWidget *parent)
    : TableView(parent)
{
    // Drag events go to the viewport; the table follows its own drags there.
    viewport()->setAcceptDrops(true);
}

std::vector<ThreadTableCellView *> ThreadsTableView::draggingCells() const
{
    std::vector<ThreadTableCellView *> cells;
    for (const QPointer<ThreadTableCellView> &cell : m_draggingCells) {
        if (cell)
            cells.push_back(cell);
    }
    return cells;
}

void ThreadsTableView::addDraggingCell(ThreadTableCellView *cell)
{
    if (!cell)
        return;
    giveCardLook(cell);
    m_draggingCells.emplace_back(cell);
}

QPixmap ThreadsTableView::dragImageForRows(const std::set<int> &rows)
{
    m_draggingCells.clear();
    QRect bounds;
    std::vector<std::pair<int, ThreadTableCellView *>> shown;
    for (int row : rows) {
        auto *cell = dynamic_cast<ThreadTableCellView *>(viewAt(0, row));
        if (!cell)
            continue;
        m_draggingCells.emplace_back(cell);
        giveCardLook(cell);
        shown.emplace_back(row, cell);
        bounds |= rectOfRow(row);
    }
    if (shown.empty())
        return {};
    // The rows as they are laid out, each drawn on its own after the restyle.
    QPixmap image(bounds.size());
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (const auto &[row, cell] : shown) {
        const QPoint at = rectOfRow(row).topLeft() - bounds.topLeft() + cell->pos();
        cell->render(&painter, at, QRegion(), QWidget::DrawChildren);
    }
    return image;
}

void ThreadsTableView::draggingUpdated()
{
    for (const QPointer<ThreadTableCellView> &cell : m_draggingCells) {
        // A cell coloured otherwise meanwhile (reconfigured) is left alone.
        if (!cell || cell->backgroundView()->backgroundColor() != QColor(Qt::white))
            continue;
        cell->backgroundView()->setBackgroundColor(ColorPalette::clear());
        cell->backgroundView()->setCornerRadius(0);
    }
}

void ThreadsTableView::draggingEnded()
{
    m_draggingCells = {};
}

void ThreadsTableView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only our own drags are followed (nothing is dropped here): one whose
    // rows are listed, or that this table started.
    QWidget *source = qobject_cast<QWidget *>(event->source());
    if (!m_draggingCells.empty() || source == this || isAncestorOf(source))
        event->accept();
    else
        TableView::dragEnterEvent(event);
}

void ThreadsTableView::dragMoveEvent(QDragMoveEvent *event)
{
    draggingUpdated();
    TableView::dragMoveEvent(event);
    event->ignore();
}

} // namespace orvanta
