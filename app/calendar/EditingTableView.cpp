/*
 * A key press is turned into a Hotkey and compared with plain Return; a press that gives no
 * Hotkey, or a cleared callback, falls through to the kit table's handling.
 */
#include "calendar/EditingTableView.h"

#include "kit/Hotkey.h"

#include <QKeyEvent>

namespace orvanta {

EditingTableView::EditingTableView(QWidget *parent)
    : KitTableView(parent)
{
}

void EditingTableView::keyPressEvent(QKeyEvent *event)
{
    const std::optional<Hotkey> hotkey = Hotkey::fromEvent(*event);
    if (hotkey && *hotkey == Hotkey(Key::return_) && m_onReturn) {
        // Copied: the callback may replace itself.
        const std::function<void()> action = m_onReturn;
        action();
        event->accept();
        return;
    }
    KitTableView::keyPressEvent(event);
}

} // namespace orvanta
