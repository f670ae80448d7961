// The message table of the reading pane: which rows show collapsed, which
// cell each row gets, row heights from the heights cached on the messages,
// and the cells' reports of clicks and measured heights.
#include "reading/ThreadDetailViewController.h"

#include "reading/ComposeDraftTableCellView.h"
#include "reading/MessagePreviewTableCellView.h"
#include "reading/MessageTableCellView.h"
#include "state/AppGlobals.h"

#include "Drafts/Draft.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

const QString composeDraftIdentifier = QStringLiteral("composeDraftCell");
const QString previewIdentifier = QStringLiteral("messagePreviewCell");
const QString messageIdentifier = QStringLiteral("messageCell");

bool threadDetailRowListed(const std::vector<int> &rows, int row)
{
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// A height a cell reported, as it counts: none unless finite.
std::optional<double> countedHeight(double height)
{
    // Tested before the clamp, as a NaN would pass through std::clamp unchanged and end up in the
    // row heights.
    if (!std::isfinite(height))
        return std::nullopt;
    return std::clamp(height, 0.0, ThreadDetailViewController::maxContentHeight);
}

} // namespace

// Built anew each time, so rows opened or collapsed by click are forgotten. The last message is
// never listed, and a row without a summary in m_thread stays full, as its read state is unknown.
// Example: four messages, with summaries read, unread, read, give rows 0 and 2. Messages and
// summaries are matched by position, so both must be in the same order.
void ThreadDetailViewController::identifyMessagePreviewRows()
{
    showMessagePreviewRows.clear();
    if (messages.empty())
        return;
    const qsizetype summaries = m_thread ? m_thread->messages.size() : 0;
    for (int row = 0; row + 1 < int(messages.size()); ++row) {
        if (row >= summaries || !m_thread)
            continue;
        if (m_thread->messages[row].read)
            showMessagePreviewRows.push_back(row);
    }
}

// With an inline draft shown this is the draft's cell, not a message's; replyFrom tells them apart
// by type. Null for an empty table or a last row without such a cell.
KitCellView *ThreadDetailViewController::lastMessageCell()
{
    KitTableView *table = tableView();
    if (table->numberOfRows() == 0)
        return nullptr;
    return dynamic_cast<KitCellView *>(table->viewAt(0, table->numberOfRows() - 1));
}

int ThreadDetailViewController::numberOfRows(KitTableView *)
{
    // The draft takes the row after the messages: three messages and a draft make four rows, the
    // draft at row 3.
    return int(messages.size()) + (draftMessage ? 1 : 0);
}

QWidget *ThreadDetailViewController::viewFor(KitTableView *, int, int row)
{
    return cellView(row);
}

QWidget *ThreadDetailViewController::cellView(int row)
{
    KitTableView *table = tableView();
    const int count = int(messages.size());
    if (row == count) {
        // One draft cell is kept and handed out at each request, unlike message cells, which are
        // asked of the table anew.
        if (!composeDraftTableCellView) {
            QWidget *made = table->makeView(composeDraftIdentifier);
            composeDraftTableCellView = dynamic_cast<ComposeDraftTableCellView *>(made);
            if (!composeDraftTableCellView)
                table->recycleView(made);
        }
        // A draft without an account leaves the cell as it was last configured.
        if (composeDraftTableCellView && draftMessage && draftMessage->accountId)
            composeDraftTableCellView->configure(draftMessage);
        return composeDraftTableCellView;
    }
    if (threadDetailRowListed(showMessagePreviewRows, row)) {
        auto *cell = dynamic_cast<MessagePreviewTableCellView *>(table->makeView(previewIdentifier));
        if (cell && row >= 0 && row < count && messages[size_t(row)])
            cell->configure(*messages[size_t(row)], this);
        return cell;
    }
    auto *cell = dynamic_cast<MessageTableCellView *>(table->makeView(messageIdentifier));
    if (cell && row >= 0 && row < count)
        cell->configure(messages[size_t(row)], this, threadDetailRowListed(showParticipantsRows, row),
            threadDetailRowListed(showMessageHistoryRows, row));
    return cell;
}

double ThreadDetailViewController::fittingHeightOfSizingCell() const
{
    return messageCell->fittingHeight(messageCell->width());
}

std::optional<double> ThreadDetailViewController::heightOfRow(KitTableView *table, int row)
{
    // The order of the checks matters: the draft row is one past the messages and must leave
    // before messages is indexed, and a collapsed row ignores its cached heights.
    const int count = int(messages.size());
    if (row == count)
        return draftRowHeight();
    if (threadDetailRowListed(showMessagePreviewRows, row))
        return collapsedRowHeight;
    if (row < 0 || row > count)
        return 0.0;
    if (!messageCell) {
        // Kept out of the table and out of every window.
        QWidget *made = table->makeView(messageIdentifier);
        if (auto *cell = dynamic_cast<MessageTableCellView *>(made)) {
            cell->setParent(nullptr);
            cell->setMakesBodyView(false);
            messageCell.reset(cell);
        } else {
            table->recycleView(made);
            return 500.0;
        }
    }
    // Measured at the column's width.
    messageCell->resize(std::max(1, table->viewport()->width()), messageCell->height());
    const std::shared_ptr<Message> &message = messages[size_t(row)];
    const double header = std::max(fittingHeightOfSizingCell(), minimumHeaderHeight);
    // The full height counts only while the row shows its participants or history. With a header
    // of 80, a body height of 300 and a full height of 900, such a row is 980 high and a plain one
    // 380. Without a full height it falls back on the body's.
    if (message && message->fullContentHeight
        && (threadDetailRowListed(showParticipantsRows, row) || threadDetailRowListed(showMessageHistoryRows, row)))
        return *message->fullContentHeight + header;
    if (message && message->bodyContentHeight)
        return *message->bodyContentHeight + header;
    messageCell->clearWebView();
    // Nothing usable is cached, so the message itself is laid out in the sizing cell. The body's
    // height comes later through messageTableCellViewDidGetMessageContentHeight.
    messageCell->configure(message, this, threadDetailRowListed(showParticipantsRows, row),
        threadDetailRowListed(showMessageHistoryRows, row));
    return fittingHeightOfSizingCell();
}

double ThreadDetailViewController::draftRowHeight() const
{
    const double wanted = draftHeight.value_or(defaultDraftHeight);
    const int shown = m_tableView ? m_tableView->viewport()->height() : 0;
    // Never taller than the viewport: 700 wanted in a viewport of 500 gives 500. Without a table,
    // or while its viewport has no height, the wanted height stands.
    return shown > 0 ? std::min(wanted, double(shown)) : wanted;
}

void ThreadDetailViewController::fitDraftRow()
{
    const int row = int(messages.size());
    // The draft may be set while the table has not been reloaded with its row yet, as after
    // replyFrom.
    if (!draftMessage || !m_tableView || row >= m_tableView->numberOfRows())
        return;
    // Row rectangles are whole pixels, so 240.6 is compared as 241. An unchanged height needs no
    // new layout.
    if (m_tableView->rectOfRow(row).height() == int(std::lround(draftRowHeight())))
        return;
    noteRowHeightsChanged({ row });
}

void ThreadDetailViewController::noteRowHeightsChanged(const std::vector<int> &rows)
{
    KitTableView *table = tableView();
    QScrollBar *bar = table->verticalScrollBar();
    // Read before the heights change, since that can move the maximum and the old position would
    // no longer be at the end.
    const bool keepEnd = draftMessage && bar->value() >= bar->maximum();
    table->noteHeightOfRowsChanged(rows);
    if (keepEnd)
        bar->setValue(bar->maximum());
}

std::optional<bool> ThreadDetailViewController::shouldSelectRow(KitTableView *, int)
{
    return false;
}

void ThreadDetailViewController::didAddRowView(KitTableView *table, KitRowView *, int row)
{
    if (!dynamic_cast<ComposeDraftTableCellView *>(table->viewAt(0, row)))
        return;
    QPointer<KitTableView> scrolled(table);
    app::delay(draftScrollDelay, [scrolled] {
        if (scrolled)
            scrolled->scrollToEnd();
    });
}

int ThreadDetailViewController::messageRowOf(const QWidget *cell) const
{
    if (!m_tableView || !cell)
        return -1;
    const int row = m_tableView->rowForView(cell);
    // The draft row gives -1 too, so callers may index messages with a result of 0 or more.
    return row >= 0 && row < int(messages.size()) ? row : -1;
}

void ThreadDetailViewController::messagePreviewCellClicked(MessagePreviewTableCellView *cell)
{
    const int row = messageRowOf(cell);
    if (row < 0)
        return;
    // Changed first, as both the height and the cell asked for next depend on this list.
    std::erase(showMessagePreviewRows, row);
    m_tableView->noteHeightOfRowsChanged({ row });
    m_tableView->reloadRow(row);
}

void ThreadDetailViewController::messageTableCellViewCollapseCellClicked(MessageTableCellView *cell)
{
    const int row = messageRowOf(cell);
    // The last message always stays full.
    if (row < 0 || row == int(messages.size()) - 1)
        return;
    showMessagePreviewRows.push_back(row);
    m_tableView->noteHeightOfRowsChanged({ row });
    m_tableView->reloadRow(row);
}

void ThreadDetailViewController::messageTableCellViewDidUpdateHeight(
    MessageTableCellView *cell, bool showAllParticipants, bool showMessageHistory)
{
    const int row = messageRowOf(cell);
    if (row < 0)
        return;
    // Repeated reports may list a row twice; std::erase removes every copy, so one report to the
    // contrary is enough.
    if (showAllParticipants)
        showParticipantsRows.push_back(row);
    else
        std::erase(showParticipantsRows, row);
    if (showMessageHistory)
        showMessageHistoryRows.push_back(row);
    else
        std::erase(showMessageHistoryRows, row);
    if (const std::shared_ptr<Message> &message = messages[size_t(row)]) {
        if (const std::optional<double> height = countedHeight(cell->fittingHeight(cell->width())))
            message->fullContentHeight = *height;
    }
    m_tableView->reloadData();
}

void ThreadDetailViewController::messageTableCellViewDidGetMessageContentHeight(
    MessageTableCellView *cell, double height, bool forFullContent)
{
    const int row = messageRowOf(cell);
    const std::optional<double> counted = countedHeight(height);
    if (row < 0 || !counted)
        return;
    const std::shared_ptr<Message> message = messages[size_t(row)];
    if (!message)
        return;
    (forFullContent ? message->fullContentHeight : message->bodyContentHeight) = *counted;
    // The height is stored first because heightOfRow, asked again for this row, reads it from the
    // message.
    noteRowHeightsChanged({ row });
    // The new height may have moved the row out of view: a cell back in the
    // pool is not made again.
    if (m_tableView->rowForView(cell) != row)
        return;
    // The body shown stays: a new view would fetch its images again.
    cell->setWebViewContainerHeight(*counted);
}

} // namespace orvanta
