#pragma once

#include "kit/KitTableView.h"

namespace orvanta {

// The application's table: J and K move the selection as the arrow keys do
// (Shift extends), backspace goes to the parent widget, every other key bound
// to a keyboard command goes to the keyboard bus instead of the table, and a
// click on the selected row is reported to the delegate once more.
class TableView : public KitTableView {
public:
    using KitTableView::KitTableView;

    // Selects exactly this row (nothing for a row outside the table). A
    // delegate that decides selection itself is asked first and always;
    // otherwise the row is selected and then, with triggerDelegate, the
    // delegate is told (its answer changes nothing). No scrolling.
    void selectRow(int row, bool triggerDelegate);
    // Select the row above or below the selected one if there is one; return
    // the row aimed at either way. Neither wraps.
    int selectPreviousRow();
    int selectNextRow();

    // Off: a click on the selected row is asked of the delegate once, as on
    // any other row (for a delegate that acts on every ask).
    void setReportsSelectedRowClicks(bool reports) { m_reportsSelectedRowClicks = reports; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_reportsSelectedRowClicks = true;
};

} // namespace orvanta
