#pragma once

#include "controls/TableView.h"

#include <QPixmap>
#include <QPointer>

#include <set>
#include <vector>

namespace orvanta {

class ThreadTableCellView;

// The thread list's table. While threads are dragged out of it, the dragged
// rows are drawn as white rounded cards, so the drag image shows each thread
// on a card of its own; once the drag moves over the table, the rows in the
// list go back to their plain look.
//
// The table runs the drag: its adaptor lists the cells it puts on the
// pasteboard (addDraggingCell), the image is dragImageForRows, and the end
// comes to draggingEnded. Moves over the table arrive as drag
// events; the table follows only its own drags and accepts no drop.
class ThreadsTableView : public TableView {
public:
    explicit ThreadsTableView(QWidget *parent = nullptr);

    // The cells styled as cards for the current drag, in the order added; a
    // cell deleted meanwhile is left out.
    std::vector<ThreadTableCellView *> draggingCells() const;
    // Gives the cell the card look and lists it (a second time too).
    void addDraggingCell(ThreadTableCellView *cell);

    // The drag image of these rows: only rows on screen are drawn, each
    // styled as a card first; they become the listed cells. Null when none
    // of the rows is on screen.
    QPixmap dragImageForRows(const std::set<int> &rows);
    // A move of the drag over the table: listed cells still white go plain.
    void draggingUpdated();
    // The drag is over: the list is emptied; the cells keep their look.
    void draggingEnded() override;

    static constexpr double cardCornerRadius = 5;

protected:
    QPixmap dragImage(const std::set<int> &rows) override { return dragImageForRows(rows); }
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;

private:
    std::vector<QPointer<ThreadTableCellView>> m_draggingCells;
};

} // namespace orvanta
