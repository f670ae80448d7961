#include "controls/TableView.h"

#include "kit/Hotkey.h"
#include "state/HotkeyStore.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace orvanta {

void TableView::selectRow(int row, bool triggerDelegate)
{
    if (row < 0 || row >= numberOfRows())
        return;
    TableDelegate *tableDelegate = delegate();
    if (tableDelegate && tableDelegate->decidesSelection()) {
        if (tableDelegate->shouldSelectRow(this, row).value_or(false))
            selectRowIndexes({ row }, false);
        return;
    }
    selectRowIndexes({ row }, false);
    if (triggerDelegate && tableDelegate)
        tableDelegate->shouldSelectRow(this, row);
}

int TableView::selectPreviousRow()
{
    const int target = selectedRow() - 1;
    if (target >= 0 && numberOfRows() > 0)
        selectRow(target, true);
    return target;
}

int TableView::selectNextRow()
{
    const int target = selectedRow() + 1;
    if (numberOfRows() > 0 && target < numberOfRows())
        selectRow(target, true);
    return target;
}

void TableView::mousePressEvent(QMouseEvent *event)
{
    // A click on the selected row is reported once more (not a Ctrl+click,
    // which takes it out of the selection); a click outside every row is
    // never reported as a row.
    const bool deselects = allowsMultipleSelection() && event->modifiers().testFlag(Qt::ControlModifier);
    if (TableDelegate *tableDelegate = delegate(); tableDelegate && !deselects && m_reportsSelectedRowClicks) {
        const int row = rowAt(event->position().toPoint());
        if (row >= 0 && row == selectedRow())
            tableDelegate->shouldSelectRow(this, row);
    }
    KitTableView::mousePressEvent(event);
}

void TableView::keyPressEvent(QKeyEvent *event)
{
    if (const std::optional<Hotkey> hotkey = Hotkey::fromEvent(*event)) {
        if (*hotkey == Hotkey(Key::delete_)) {
            event->ignore(); // to the parent widget
            return;
        }
        const bool plainOrShift
            = hotkey->modifiers == KeyModifiers {} || hotkey->modifiers == KeyModifiers { KeyModifier::shift };
        if ((hotkey->key == Key::k || hotkey->key == Key::j) && plainOrShift) {
            moveSelection(hotkey->key == Key::k ? -1 : 1, hotkey->modifiers.contains(KeyModifier::shift));
            return;
        }
    }
    if (const std::optional<HotkeyStoreAction> action = HotkeyStoreAction::fromEvent(*event)) {
        HotkeyStore::sharedInstance().emit(*action);
        return;
    }
    KitTableView::keyPressEvent(event);
}

} // namespace orvanta
