#pragma once

#include "kit/KitTableView.h"
#include "kit/MessageBodyProfile.h"
#include "reading/MessagePreviewTableCellView.h"
#include "reading/MessageTableCellView.h"
#include "shell/ShellStores.h"

#include "Mail/Records/Message.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

namespace orvanta::bench {

// The bare reference of the reading pane's benchmarks: a kit table whose
// plain data source hands out the same collapsed and full message cells by
// the same identifiers, configured with the same messages, at the heights
// given.
class BareMessageRows final : public TableDataSource, public TableDelegate {
public:
    std::vector<std::shared_ptr<Message>> messages;
    std::vector<double> heights;
    std::vector<bool> collapsed;

    int numberOfRows(KitTableView *) override { return int(messages.size()); }
    QWidget *viewFor(KitTableView *table, int, int row) override
    {
        if (collapsed[size_t(row)]) {
            auto *cell
                = static_cast<MessagePreviewTableCellView *>(table->makeView(QStringLiteral("messagePreviewCell")));
            cell->configure(*messages[size_t(row)], nullptr);
            return cell;
        }
        auto *cell = static_cast<MessageTableCellView *>(table->makeView(QStringLiteral("messageCell")));
        cell->configure(messages[size_t(row)], nullptr, false, false);
        return cell;
    }
    std::optional<double> heightOfRow(KitTableView *, int row) override { return heights[size_t(row)]; }
    std::optional<bool> shouldSelectRow(KitTableView *, int) override { return false; }
};

// The table set up as the pane sets up its own: no frame, focus or
// highlight, the two message cells registered, the rows as its source.
inline void setUpBareMessageTable(KitTableView &bare, BareMessageRows &rows)
{
    bare.setFrameShape(QFrame::NoFrame);
    bare.setFocusPolicy(Qt::NoFocus);
    bare.setSelectionHighlightStyle(KitTableView::HighlightStyle::none);
    const LibraryStores &stores = shellStores();
    bare.registerCell(QStringLiteral("messageCell"), [&stores] {
        return new MessageTableCellView(stores.userStore(), stores.messageStore(), stores.contactStore());
    });
    bare.registerCell(QStringLiteral("messagePreviewCell"),
        [&stores] { return new MessagePreviewTableCellView(stores.contactStore()); });
    bare.setDataSource(&rows);
    bare.setDelegate(&rows);
}

// Laid out and painted into the canvas, as a frame of the window would be.
inline void paintMessageTable(KitTableView *table, QImage &canvas)
{
    table->layoutSubtreeIfNeeded();
    QPainter painter(&canvas);
    table->viewport()->render(&painter);
    painter.end();
    QCoreApplication::processEvents();
}

// Outside the timing: the body views in view finish loading (and, for at
// least minimumMs, animations end) and the ones let go are deleted, so that
// neither side's pages load during the other's measurement.
inline void settleMessageTable(KitTableView *table, qint64 minimumMs = 0)
{
    QElapsedTimer timer;
    timer.start();
    const auto loaded = [table] {
        for (int row = 0; row < table->numberOfRows(); ++row) {
            auto *cell = dynamic_cast<MessageTableCellView *>(table->viewAt(0, row));
            if (cell && !cell->bodyLoaded())
                return false;
        }
        return true;
    };
    while ((!loaded() || timer.elapsed() < minimumMs) && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    MessageBodyProfile::deleteRetired();
    QCoreApplication::processEvents();
}

} // namespace orvanta::bench
