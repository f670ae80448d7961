/*
 * Settles a row pick in two steps. pick() finds the row under a point, asks the table's delegate
 * at once and keeps the answer. The filter on the viewport spends that answer on the next press,
 * selecting the row if allowed and swallowing the event; a press with no stored pick passes
 * through.
 */
#include "popovers/RowPickOnPress.h"

#include "kit/KitTableView.h"

#include <QEvent>
#include <QWidget>

namespace orvanta {

RowPickOnPress::RowPickOnPress(KitTableView *table)
    : QObject(table)
    , m_table(table)
{
    table->viewport()->installEventFilter(this);
}

void RowPickOnPress::pick(QWidget *from, QPoint at)
{
    // Drops an unspent earlier pick, so a failed lookup leaves nothing for the next press.
    m_picked.reset();
    if (!m_table || !from || !m_table->delegate())
        return;
    QWidget *viewport = m_table->viewport();
    const QPoint inViewport = viewport->mapFromGlobal(from->mapToGlobal(at));
    if (!viewport->rect().contains(inViewport))
        return;
    const int row = m_table->rowAt(inViewport);
    if (row < 0)
        return;
    const bool selectable = m_table->delegate()->shouldSelectRow(m_table, row).value_or(true);
    // The pick may have closed the popover and dropped the table.
    if (m_table)
        m_picked = Picked { row, selectable };
}

bool RowPickOnPress::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || !m_table || watched != m_table->viewport())
        return false;
    if (!m_picked)
        return false;
    const Picked picked = *m_picked;
    m_picked.reset();
    // The row is checked again, as the table may have fewer rows since pick().
    if (picked.selectable && picked.row < m_table->numberOfRows())
        m_table->selectRowIndexes({ picked.row }, false);
    return true;
}

} // namespace orvanta
