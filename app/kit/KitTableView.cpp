/*
 * Shows the rows of a data source as widgets that exist for the rows in view and go to pools for
 * reuse when they leave it. A change first updates the heights and the map of rows, then the
 * scroll range, and then layoutRows() asks the delegate for what is missing and places it. Between
 * beginUpdates() and the outermost endUpdates() that layout mostly waits, and the end compares the
 * row count with the data source and animates the batch. Selection, anchor and rows in view are
 * all held by row number, so insertRange() and removeRange() must shift them together.
 */
#include "kit/KitTableView.h"

#include "Base/Dispatch/TimeSource.h"

#include "SupportingFiles/SystemLog.h"

#include <QApplication>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDrag>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// The dynamic property that names the pool a cell or row view returns to. A cell without it is
// deleted when its row leaves the view, and so is a row view unless it is a PlainRowView.
const char *const identifierProperty = "orvanta-cell-identifier";
// Typed letters are one type-select text while they come within this time.
constexpr std::chrono::milliseconds typeSelectPause { 1000 };

// Draws a batch's removed rows over the table as they fade and slide up, and
// fades the new rows in, then goes.
class BatchOverlay final : public QWidget {
public:
    // A removed row's picture and the place it had in the viewport, both taken before the row was
    // recycled, since its widgets may already serve another row when the overlay paints.
    struct Grab {
        QPixmap image;
        QRect rect;
        TableAnimation animation;
    };

    BatchOverlay(QWidget *viewport, std::vector<Grab> grabs, std::vector<QPointer<QWidget>> inserted)
        : QWidget(viewport)
        , m_grabs(std::move(grabs))
    {
        // The overlay covers the whole viewport while it runs, so without this clicks would stop
        // at it instead of reaching the rows.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(viewport->rect());
        for (const QPointer<QWidget> &row : inserted) {
            // The row owns its effect. The overlay holds it by QPointer, so a row that is deleted
            // or loses its effect during the fade is simply skipped from then on.
            auto *effect = new QGraphicsOpacityEffect(row);
            effect->setOpacity(0);
            row->setGraphicsEffect(effect);
            m_fading.emplace_back(effect);
        }
        auto *animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(int(KitTableView::updateAnimationSeconds * 1000));
        // One progress value from 0 to 1 serves both directions: the new rows take it as their
        // opacity, and paintEvent() uses 1 minus it for the pictures of removed rows.
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_progress = value.toDouble();
            for (const QPointer<QGraphicsOpacityEffect> &effect : m_fading) {
                if (effect)
                    effect->setOpacity(m_progress);
            }
            update();
        });
        connect(animation, &QVariantAnimation::finished, this, [this] {
            for (const QPointer<QGraphicsOpacityEffect> &effect : m_fading) {
                // The parent is the row given to the effect in the constructor, which is why the
                // static cast holds. Taking the effect off also deletes it, and its QPointer
                // clears itself.
                if (effect && effect->parent())
                    static_cast<QWidget *>(effect->parent())->setGraphicsEffect(nullptr);
            }
            hide();
            // The animation is a child of this overlay and is still emitting, so an immediate
            // delete would destroy the sender in the middle of its own signal.
            deleteLater();
        });
        raise();
        show();
        animation->start();
    }

    // A batch replaced before its end leaves its rows opaque, never halfway.
    ~BatchOverlay() override
    {
        for (const QPointer<QGraphicsOpacityEffect> &effect : m_fading) {
            if (effect && effect->parent())
                static_cast<QWidget *>(effect->parent())->setGraphicsEffect(nullptr);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (const Grab &grab : m_grabs) {
            const bool fade = hasFlag(grab.animation, TableAnimation::effectFade);
            const bool slideUp = hasFlag(grab.animation, TableAnimation::slideUp);
            painter.setOpacity(fade ? 1.0 - m_progress : 1.0);
            // At progress 0.25 the picture of a 40 pixel row that fades and slides is drawn with
            // opacity 0.75 and 10 pixels higher. A picture with neither flag stays as it was until
            // the overlay goes.
            const int lift = slideUp ? int(std::lround(grab.rect.height() * m_progress)) : 0;
            painter.drawPixmap(grab.rect.topLeft() - QPoint(0, lift), grab.image);
        }
    }

private:
    std::vector<Grab> m_grabs;
    std::vector<QPointer<QGraphicsOpacityEffect>> m_fading;
    double m_progress = 0;
};

// The target of a valid drop: a frame round the row, or a line above it.
class DropHighlight final : public QWidget {
public:
    explicit DropHighlight(QWidget *viewport)
        : QWidget(viewport)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void showAt(const QRect &rect, bool line)
    {
        m_line = line;
        // The line is three pixels high and starts one pixel above the row, so for a row at 100 it
        // covers 99 to 101 and straddles the border between two rows.
        setGeometry(line ? QRect(rect.left(), rect.top() - 1, rect.width(), 3) : rect);
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor accent = palette().color(QPalette::Highlight);
        if (m_line) {
            painter.fillRect(rect(), accent);
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(accent, 2));
        // A pen two pixels wide reaches one pixel to either side of its path; the inset keeps the
        // outer half from being clipped at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }

private:
    bool m_line = false;
};

// A row view the table makes when the delegate has none; kept for reuse.
class PlainRowView final : public KitRowView {
public:
    using KitRowView::KitRowView;
};

// The kit drag under way in this process, while its loop runs.
QPointer<KitTableView> g_draggingTable;
QPointer<QMimeData> g_draggingData;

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
    // Set again for every row in view at each relayout: only a change paints.
    if (highlights == m_highlights)
        return;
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

KitTableHeaderCell::KitTableHeaderCell(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
{
}

void KitTableHeaderCell::setTitle(const QString &title)
{
    m_title = title;
    update();
}

void KitTableHeaderCell::draw(QPainter &painter, const QRect &rect, bool highlighted)
{
    painter.fillRect(rect, palette().window());
    painter.setPen(palette().color(highlighted ? QPalette::Highlight : QPalette::WindowText));
    // Six pixels of padding on both sides leave rect.width() - 12 for the text. A cell narrower
    // than the padding elides to width 0 instead of a negative one.
    painter.drawText(rect.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
        fontMetrics().elidedText(m_title, Qt::ElideRight, std::max(0, rect.width() - 12)));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

void KitTableHeaderCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    draw(painter, rect(), m_highlighted);
}

void KitTableHeaderCell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_highlighted = true;
    update();
    // Without a header view the cell's parent is the table itself, so the cast fails and nobody is
    // told of the press.
    if (auto *header = dynamic_cast<KitTableHeaderView *>(parentWidget())) {
        if (KitTableView *table = header->tableView())
            table->headerCellPressed(this);
    }
}

void KitTableHeaderCell::mouseReleaseEvent(QMouseEvent *)
{
    m_highlighted = false;
    update();
}

KitTableHeaderView::KitTableHeaderView(QWidget *parent)
    : QWidget(parent)
{
}

KitTableView *KitTableHeaderView::tableView() const
{
    // setHeaderView() makes the table the parent, and this relies on it; a header that was not put
    // into a table gives null.
    return qobject_cast<KitTableView *>(parentWidget());
}

void KitTableView::addColumn(const QString &identifier, int width, const QString &title)
{
    // m_columns and m_headerCells run in parallel by index, so a column is added to both. The
    // header cell is made even without a header view and waits hidden under the table until
    // setHeaderView() moves it. Rows already in view get their cell for the column in
    // layoutRows().
    m_columns.emplace_back(identifier, width);
    auto *cell = new KitTableHeaderCell(title, m_header ? static_cast<QWidget *>(m_header) : this);
    cell->setVisible(bool(m_header));
    m_headerCells.emplace_back(cell);
    columnsChanged();
}

void KitTableView::columnsChanged()
{
    layoutHeader();
    // The header is laid out at once, while the rows wait for the end of a batch. The flag makes
    // endUpdates() run the full layout even if the batch otherwise only reloaded cells.
    if (m_updateDepth == 0)
        layoutRows();
    else
        m_batchLayout = true;
}

void KitTableView::setHeaderView(KitTableHeaderView *header)
{
    if (header == m_header)
        return;
    if (m_header) {
        // Its cells stay the table's.
        for (const QPointer<KitTableHeaderCell> &cell : m_headerCells) {
            if (cell) {
                cell->hide();
                cell->setParent(this);
            }
        }
        // Deleted only after its cells have moved out: a widget deletes its children, so cells
        // still inside would go with it.
        delete m_header.data();
    }
    m_header = header;
    if (m_header) {
        m_header->setParent(this);
        for (const QPointer<KitTableHeaderCell> &cell : m_headerCells) {
            if (cell)
                cell->setParent(m_header);
        }
        m_header->show();
    }
    // The margin opens a strip above the viewport, into which layoutHeader() puts the header. With
    // no header it goes back to 0.
    setViewportMargins(0, m_header ? m_header->sizeHint().height() : 0, 0, 0);
    layoutHeader();
}

KitTableHeaderCell *KitTableView::headerCell(int column) const
{
    if (column < 0 || column >= int(m_headerCells.size()))
        return nullptr;
    return m_headerCells[size_t(column)];
}

void KitTableView::setHeaderCell(int column, KitTableHeaderCell *cell)
{
    // An index out of range, a null cell or the cell already in place changes nothing, and the
    // table then takes no ownership of what was passed. Otherwise the old cell is deleted and the
    // new one becomes a child of the header or the table.
    if (column < 0 || column >= int(m_headerCells.size()) || !cell || cell == m_headerCells[size_t(column)])
        return;
    delete m_headerCells[size_t(column)].data();
    m_headerCells[size_t(column)] = cell;
    cell->setParent(m_header ? static_cast<QWidget *>(m_header) : this);
    cell->setVisible(bool(m_header));
    layoutHeader();
}

void KitTableView::layoutHeader()
{
    if (!m_header)
        return;
    const QRect area = viewport()->geometry();
    const int height = m_header->sizeHint().height();
    m_header->setGeometry(area.left(), area.top() - height, area.width(), height);
    int x = 0;
    for (size_t column = 0; column < m_headerCells.size(); ++column) {
        const bool lastColumn = column + 1 == m_headerCells.size();
        // The last column takes what is left, whatever its own width says: columns of 80, 120 and
        // 50 in an area of 300 come out as 80, 120 and 100. Where the others already fill the
        // area, the rest is negative and is clamped to 0 below. placeCells() uses the same rule,
        // which keeps cells under their headers.
        const int width = lastColumn ? area.width() - x : m_columns[column].second;
        if (KitTableHeaderCell *cell = m_headerCells[column]) {
            cell->setGeometry(x, 0, std::max(0, width), height);
            cell->show();
        }
        x += width;
    }
}

void KitTableView::headerCellPressed(const KitTableHeaderCell *cell)
{
    for (size_t column = 0; column < m_headerCells.size(); ++column) {
        if (m_headerCells[column] == cell && m_delegate)
            m_delegate->mouseDownInHeaderOfTableColumn(this, int(column));
    }
}

void KitTableView::removeColumn(int column)
{
    if (column < 0 || column >= int(m_columns.size()))
        return;
    m_columns.erase(m_columns.begin() + column);
    delete m_headerCells[size_t(column)].data();
    m_headerCells.erase(m_headerCells.begin() + column);
    // The cell has to leave each row at this very index. layoutRows() evens out the number of
    // cells at the end of the list only, so left to it the rows would lose their last cell and
    // show the others under the wrong columns.
    for (auto &[row, entry] : m_rows) {
        if (column < int(entry.cells.size())) {
            recycleCell(entry.cells[size_t(column)]);
            entry.cells.erase(entry.cells.begin() + column);
        }
    }
    columnsChanged();
}

void KitTableView::setColumnWidth(int column, int width)
{
    if (column < 0 || column >= int(m_columns.size()))
        return;
    m_columns[size_t(column)].second = std::max(0, width);
    columnsChanged();
}

int KitTableView::columnWidth(int column) const
{
    if (column < 0 || column >= int(m_columns.size()))
        return 0;
    return m_columns[size_t(column)].second;
}

int KitTableView::columnIndex(const QString &identifier) const
{
    for (size_t column = 0; column < m_columns.size(); ++column) {
        if (m_columns[column].first == identifier)
            return int(column);
    }
    return -1;
}

void KitTableView::layoutSubtreeIfNeeded()
{
    updateScrollRange();
    layoutRows();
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
    // The delegate's answer goes before the table's own row height. NaN, infinity, zero and
    // negative heights all become 0, so the summed row positions stay finite and do not run
    // backwards.
    const std::optional<double> asked = m_delegate ? m_delegate->heightOfRow(this, row) : std::nullopt;
    const double height = asked.value_or(m_rowHeight);
    return std::isfinite(height) && height > 0 ? height : 0.0;
}

void KitTableView::reloadData()
{
    // Inside a batch the rows are still rebuilt right here. The flag only makes endUpdates()
    // choose the full layout over the one for single reloaded rows.
    if (m_updateDepth > 0)
        m_batchLayout = true;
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
    // The selection is kept by row number, not by content. With rows 2 and 7 selected and 5 rows
    // after the reload, 7 drops out and 2 becomes the last selected row; with nothing left it is
    // -1.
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
    rowsChanged();
}

void KitTableView::insertRows(int row, int count)
{
    if (row < 0 || row > numberOfRows() || count <= 0)
        return;
    insertRange(row, count);
    rowsChanged();
}

void KitTableView::removeRows(int row, int count)
{
    if (row < 0 || count <= 0 || row + count > numberOfRows())
        return;
    removeRange(row, count);
    rowsChanged();
}

void KitTableView::insertRange(int row, int count)
{
    // Makes room for count rows at row, without laying anything out; the callers do that through
    // rowsChanged(). The delegate is asked for heights under the new numbers, so its own data must
    // already contain the new rows.
    if (count == 1) {
        m_heights.insert(row, heightOf(row));
    } else {
        // One rebuild for the whole run of rows.
        std::vector<double> heights;
        heights.reserve(size_t(m_heights.count() + count));
        for (int i = 0; i < row; ++i)
            heights.push_back(m_heights.height(i));
        for (int i = 0; i < count; ++i)
            heights.push_back(heightOf(row + i));
        for (int i = row; i < m_heights.count(); ++i)
            heights.push_back(m_heights.height(i));
        m_heights.reset(std::move(heights));
    }
    // Rows in view below keep their cells, one place further down.
    std::map<int, Row> shiftedRows;
    for (auto &[at, entry] : m_rows)
        shiftedRows.emplace(at >= row ? at + count : at, std::move(entry));
    m_rows = std::move(shiftedRows);
    // Numbers at or below the insertion point move by count and the others stay: with two rows
    // inserted at 3, selected rows 1 and 4 become 1 and 6. The selected rows themselves are the
    // same, so no selection change is noted.
    std::set<int> shifted;
    for (int selected : m_selection)
        shifted.insert(selected >= row ? selected + count : selected);
    m_selection = shifted;
    if (m_lastSelected >= row)
        m_lastSelected += count;
    if (m_anchor >= row)
        m_anchor += count;
}

void KitTableView::removeRange(int row, int count, TableAnimation animation)
{
    // Pictures are worth taking only in a batch, since animateBatch() at its end is what shows
    // them. They must be taken now, because recycle() below hides the row views and takes their
    // cells out.
    const bool grabbing = m_updateDepth > 0 && animation != TableAnimation::none && isVisible();
    std::vector<QWidget *> leaving;
    for (int at = row; grabbing && at < row + count; ++at) {
        const auto found = m_rows.find(at);
        if (found != m_rows.end() && found->second.rowView)
            leaving.push_back(found->second.rowView);
    }
    std::vector<QPixmap> pictures = grabChildren(viewport(), leaving);
    size_t picture = 0;
    // This loop meets the row views in the same order and under the same conditions as the one
    // that filled `leaving`, so the running index `picture` finds the right image. The two
    // conditions must be changed together.
    for (int at = row; at < row + count; ++at) {
        const auto found = m_rows.find(at);
        if (found == m_rows.end())
            continue;
        if (grabbing && found->second.rowView)
            m_removedGrabs.push_back({ std::move(pictures[picture++]), found->second.rowView->geometry(), animation });
        recycle(at);
    }
    if (count == 1) {
        m_heights.remove(row);
    } else {
        std::vector<double> heights;
        heights.reserve(size_t(std::max(0, m_heights.count() - count)));
        for (int i = 0; i < m_heights.count(); ++i) {
            if (i < row || i >= row + count)
                heights.push_back(m_heights.height(i));
        }
        m_heights.reset(std::move(heights));
    }
    // recycle() has already erased the entries of the removed range, so no two entries meet on one
    // number: with rows 3 and 4 gone, row 5 becomes 3 and keeps its widgets.
    std::map<int, Row> shiftedRows;
    for (auto &[at, entry] : m_rows)
        shiftedRows.emplace(at >= row + count ? at - count : at, std::move(entry));
    m_rows = std::move(shiftedRows);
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
    // A last selected row that was removed gives way to the highest row still selected, or -1. It
    // is settled before the anchor, which takes over this new value when its own row was removed.
    if (m_lastSelected >= row + count)
        m_lastSelected -= count;
    else if (m_lastSelected >= row)
        m_lastSelected = m_selection.empty() ? -1 : *m_selection.rbegin();
    if (m_anchor >= row + count)
        m_anchor -= count;
    else if (m_anchor >= row)
        m_anchor = m_lastSelected;
    // The signal is not sent from here, where heights and widgets are not laid out yet;
    // rowsChanged() or endUpdates() sends it. Rows that merely got a new number do not count as a
    // change.
    if (removedSelected)
        m_selectionChanged = true;
}

// Returns one picture per child, in the order given. To avoid a separate grab for each row, the
// parent is rendered once and the result cut into pieces; wherever that could look different from
// the children's own grabs, each child is grabbed by itself.
std::vector<QPixmap> KitTableView::grabChildren(QWidget *parent, const std::vector<QWidget *> &children)
{
    std::vector<QPixmap> pictures;
    pictures.reserve(children.size());
    const auto eachOnItsOwn = [&] {
        for (QWidget *child : children)
            pictures.push_back(child->grab());
        return pictures;
    };
    if (children.size() < 2 || !parent)
        return eachOnItsOwn();
    QRegion region;
    for (QWidget *child : children) {
        // A child of another parent is not in this parent's render, a hidden one would be missing
        // from it, and one with a graphics effect would be drawn through that effect.
        if (child->parentWidget() != parent || child->isHidden() || child->graphicsEffect())
            return eachOnItsOwn();
        region += child->geometry();
    }
    // Another child over or between them would be in the picture.
    for (QObject *object : parent->children()) {
        auto *other = qobject_cast<QWidget *>(object);
        if (other && !other->isHidden() && !other->isWindow()
            && std::find(children.begin(), children.end(), other) == children.end()
            && region.intersects(other->geometry()))
            return eachOnItsOwn();
    }
    // A grab fills a child's see-through parts with its window brush; the
    // parent's render has its own fill (if any) there.
    const bool parentFills = parent->autoFillBackground();
    const QBrush parentBrush = parent->palette().brush(parent->backgroundRole());
    for (QWidget *child : children) {
        const QBrush own = child->palette().brush(child->backgroundRole());
        // A child that fills itself with an opaque brush hides whatever the parent has beneath it,
        // so brushes need comparing only for the other children.
        const bool opaque = child->autoFillBackground() && own.isOpaque();
        if (!opaque && parentFills && child->palette().brush(QPalette::Window) != parentBrush)
            return eachOnItsOwn();
    }
    const QRect bounds = region.boundingRect();
    const qreal ratio = parent->devicePixelRatioF();
    QPixmap whole(bounds.size() * ratio);
    whole.setDevicePixelRatio(ratio);
    whole.fill(Qt::transparent);
    // With no fill from the parent, each child's window brush is laid down first, as its own grab
    // would do. Source mode writes a half transparent brush as it is instead of blending it with
    // what is there.
    if (!parentFills) {
        QPainter painter(&whole);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (QWidget *child : children)
            painter.fillRect(child->geometry().translated(-bounds.topLeft()), child->palette().brush(QPalette::Window));
    }
    parent->render(&whole, QPoint(), region, QWidget::DrawChildren | QWidget::IgnoreMask);
    for (QWidget *child : children) {
        const QRect rect = child->geometry().translated(-bounds.topLeft());
        // copy() counts device pixels while geometry is in logical ones. With bounds starting at y
        // 40 and a ratio of 2, a child at y 60 is cut out from pixel row 40.
        QPixmap piece = whole.copy(QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio).toRect());
        piece.setDevicePixelRatio(ratio);
        pictures.push_back(std::move(piece));
    }
    return pictures;
}

void KitTableView::reloadRow(int row)
{
    if (row < 0 || row >= numberOfRows())
        return;
    // The whole row goes back to the pools, row view included, and its height is asked again. The
    // overload of reloadData() that takes rows and columns is lighter: it keeps the row view and
    // the height and changes only cells.
    recycle(row);
    m_heights.setHeight(row, heightOf(row));
    rowsChanged();
}

void KitTableView::rowsChanged()
{
    // The common end of changes to rows: in a batch it just notes that a full layout is due, so a
    // hundred changes cost one layout.
    if (m_updateDepth > 0) {
        m_batchLayout = true;
        return;
    }
    updateScrollRange();
    layoutRows();
    // The flag is cleared before the signal goes out, so a receiver that changes the table again
    // does not cause a second report of the same change. Coming after the layout, the signal finds
    // the rows in place.
    if (std::exchange(m_selectionChanged, false))
        Q_EMIT selectionDidChange();
}

void KitTableView::beginUpdates()
{
    ++m_updateDepth;
}

void KitTableView::endUpdates()
{
    // A call without a matching beginUpdates() is ignored, and the end of an inner batch only
    // counts down; the work below belongs to the outermost one.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth > 0)
        return;
    // Without a data source the table's own count stands in, so the check passes. Otherwise the
    // two counts must agree once all insertions and removals are in.
    const int expected = m_dataSource ? std::max(0, m_dataSource->numberOfRows(this)) : numberOfRows();
    if (expected != numberOfRows()) {
        if (!std::exchange(m_loggedMismatch, true))
            qCWarning(systemLog()) << "table batch left" << numberOfRows() << "rows where the data source has"
                                   << expected << "; reloading all rows";
        // What the batch gathered refers to row numbers that turned out wrong, so all of it is
        // dropped and the reload happens without animation. The mismatch is logged once per table.
        m_removedGrabs.clear();
        m_insertedRows.clear();
        m_batchLayout = false;
        m_batchReloads = false;
        m_batchReloaded.clear();
        reloadData();
        // reloadData() reports the rows it drops from the selection itself; this reports selected
        // rows that were removed during the batch.
        if (std::exchange(m_selectionChanged, false))
            Q_EMIT selectionDidChange();
        return;
    }
    // A batch that only made cells again leaves every other row where it
    // is: only the rows it named are laid out (an empty batch lays out all).
    const bool reloadsOnly = !std::exchange(m_batchLayout, false) && std::exchange(m_batchReloads, false);
    // The && above stops at its first half when a full layout is due, which leaves this flag set;
    // without the reset it would leak into the next batch.
    m_batchReloads = false;
    const std::set<int> reloaded = std::exchange(m_batchReloaded, {});
    if (reloadsOnly)
        layoutRows(reloaded);
    else
        rowsChanged();
    // Comes after the layout because the fade needs the row views of the inserted rows, which the
    // layout makes.
    animateBatch();
}

void KitTableView::insertRows(const std::set<int> &rows, TableAnimation animation)
{
    // The positions are those the rows have after the insertion, which is why they are taken in
    // ascending order. For {2, 3, 6} in a table of 5 rows, the run 2 and 3 goes in first and makes
    // 7 rows, and only then is 6 a valid place.
    for (auto it = rows.begin(); it != rows.end();) {
        const int row = *it;
        if (row < 0 || row > numberOfRows()) {
            ++it;
            continue;
        }
        // A run of consecutive positions goes in at once.
        int count = 1;
        for (++it; it != rows.end() && *it == row + count; ++it)
            ++count;
        insertRange(row, count);
        if (m_updateDepth > 0 && animation != TableAnimation::none) {
            // Rows inserted earlier in the batch below these move down.
            std::set<int> shifted;
            for (int inserted : m_insertedRows)
                shifted.insert(inserted >= row ? inserted + count : inserted);
            for (int i = 0; i < count; ++i)
                shifted.insert(row + i);
            m_insertedRows = std::move(shifted);
            m_insertAnimation = animation;
        }
    }
    rowsChanged();
}

void KitTableView::removeRows(const std::set<int> &rows, TableAnimation animation)
{
    // The numbers are those from before the removal, so the highest go first and the lower ones
    // stay valid. For {1, 4, 5} the run 4 and 5 is removed in one step, then row 1.
    for (auto it = rows.rbegin(); it != rows.rend();) {
        const int last = *it;
        if (last < 0 || last >= numberOfRows()) {
            ++it;
            continue;
        }
        // A run of consecutive positions goes at once.
        int first = last;
        for (++it; it != rows.rend() && *it == first - 1 && first - 1 >= 0; ++it)
            --first;
        const int count = last - first + 1;
        std::set<int> shifted;
        // A row inserted and removed in the same batch drops out of the rows to fade in, and those
        // below the removed run move up with their rows.
        for (int inserted : m_insertedRows) {
            if (inserted < first || inserted > last)
                shifted.insert(inserted > last ? inserted - count : inserted);
        }
        m_insertedRows = std::move(shifted);
        removeRange(first, count, animation);
    }
    rowsChanged();
}

void KitTableView::reloadData(const std::set<int> &rows, const std::set<int> &columns)
{
    std::set<int> reloaded;
    for (int row : rows) {
        const auto found = m_rows.find(row);
        if (found == m_rows.end() || !found->second.rowView)
            continue;
        Row &entry = found->second;
        for (int column : columns) {
            if (column < 0 || column >= int(entry.cells.size()))
                continue;
            // The old cell goes to its pool before the delegate is asked, so makeView() can hand
            // the very same widget back. recycleCell() hid it; layoutRows() shows it again once it
            // has its place.
            recycleCell(entry.cells[size_t(column)]);
            QWidget *cell = m_delegate ? m_delegate->viewFor(this, column, row) : nullptr;
            if (cell) {
                adoptCell(cell);
                cell->setParent(entry.rowView);
            }
            entry.cells[size_t(column)] = cell;
        }
        reloaded.insert(row);
    }
    // Only the named rows in view are laid out again; the others keep their
    // place, and rows out of view are made when they scroll in.
    if (m_updateDepth == 0) {
        layoutRows(reloaded);
        return;
    }
    // The numbers collected here go stale if rows are inserted or removed later in the batch, but
    // such a change also asks for the full layout, which does not use them.
    m_batchReloads = true;
    m_batchReloaded.merge(reloaded);
}

bool KitTableView::isAnimatingUpdates() const
{
    return m_batchOverlay && !m_batchOverlay->isHidden();
}

void KitTableView::animateBatch()
{
    std::vector<BatchOverlay::Grab> grabs;
    for (RemovedGrab &grab : m_removedGrabs)
        grabs.push_back({ std::move(grab.image), grab.rect, grab.animation });
    m_removedGrabs.clear();
    std::vector<QPointer<QWidget>> inserted;
    // Only inserted rows in view have a row view to fade. One kind of insert animation holds for
    // the whole batch: the one given last.
    if (hasFlag(m_insertAnimation, TableAnimation::effectFade) && isVisible()) {
        for (int row : m_insertedRows) {
            if (KitRowView *rowView = rowViewAt(row))
                inserted.emplace_back(rowView);
        }
    }
    m_insertedRows.clear();
    m_insertAnimation = TableAnimation::none;
    if (grabs.empty() && inserted.empty())
        return;
    // Overlays do not run side by side. The old one's destructor makes the rows it was fading
    // fully opaque before the new one starts.
    delete m_batchOverlay.data();
    m_batchOverlay = new BatchOverlay(viewport(), std::move(grabs), std::move(inserted));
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
    // In content coordinates, without the scroll offset. Both edges are rounded, not the height,
    // so neighbours share an edge: two rows of 20.5 cover 0 to 21 and 21 to 41, with no gap or
    // overlap between them.
    const int top = int(std::lround(m_heights.y(row)));
    const int bottom = int(std::lround(m_heights.y(row + 1)));
    return QRect(0, top, viewport()->width(), bottom - top);
}

void KitTableView::scrollToEnd()
{
    delete m_scrollToEnd.data();
    QScrollBar *bar = verticalScrollBar();
    const int start = bar->value();
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(int(std::lround(scrollToEndSeconds * 1000)));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, bar, start](const QVariant &value) {
        // The end is read again at each step, so rows added while the animation runs are followed
        // too. From 100 towards a maximum of 500, progress 0.5 gives 300.
        const int end = bar->maximum();
        // setValue() calls scrollContentsBy() before it returns. The flag tells it that the
        // animation itself is scrolling; otherwise it would delete the animation that is running
        // this very handler.
        m_scrollingByAnimation = true;
        bar->setValue(start + int(std::lround((end - start) * value.toDouble())));
        m_scrollingByAnimation = false;
    });
    connect(animation, &QVariantAnimation::finished, this, [this, bar] {
        m_scrollingByAnimation = true;
        bar->setValue(bar->maximum());
        m_scrollingByAnimation = false;
    });
    m_scrollToEnd = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool KitTableView::isScrollingToEnd() const
{
    return m_scrollToEnd && m_scrollToEnd->state() == QAbstractAnimation::Running;
}

void KitTableView::scrollRowToVisible(int row)
{
    const QRect rect = rectOfRow(row);
    if (rect.isNull())
        return;
    QScrollBar *bar = verticalScrollBar();
    // Scrolls by the least that shows the row, and not at all if it is in view. With a viewport
    // 100 high at offset 0, a row from 120 to 139 moves the bar to 40, which puts its last pixel
    // on the viewport's last line.
    if (rect.top() < bar->value())
        bar->setValue(rect.top());
    else if (rect.bottom() >= bar->value() + viewport()->height())
        bar->setValue(rect.bottom() + 1 - viewport()->height());
}

QWidget *KitTableView::makeView(const QString &identifier)
{
    auto found = m_reuse.find(identifier);
    // Waiting cells come before new ones. The pool holds guarded pointers, so a cell deleted
    // elsewhere in the meantime reads as null and is passed over. With the pool empty and no
    // factory registered the result is null.
    while (found != m_reuse.end() && !found->empty()) {
        QPointer<QWidget> cell = found->back();
        found->pop_back();
        if (!cell)
            continue;
        if (auto *reusable = dynamic_cast<KitCellView *>(cell.data()))
            reusable->prepareForReuse();
        return cell;
    }
    const auto factory = m_factories.constFind(identifier);
    if (factory == m_factories.constEnd() || !*factory)
        return nullptr;
    QWidget *cell = (*factory)();
    // The stamp decides what happens later: recycleCell() files the cell under this name, and
    // would delete it if the name were missing.
    if (cell)
        setIdentifier(cell, identifier);
    return cell;
}

KitRowView *KitTableView::makeRowView(const QString &identifier)
{
    const auto found = m_rowViewReuse.find(identifier);
    // Row views have no factories, so an empty pool gives null and the caller has to make one and
    // name it if it is to be reused.
    while (found != m_rowViewReuse.end() && !found->empty()) {
        QPointer<KitRowView> rowView = found->back();
        found->pop_back();
        if (rowView)
            return rowView;
    }
    return nullptr;
}

void KitTableView::registerCell(const QString &identifier, std::function<QWidget *()> factory)
{
    m_factories.insert(identifier, std::move(factory));
}

QString KitTableView::identifier(const QWidget *cell)
{
    return cell ? cell->property(identifierProperty).toString() : QString();
}

int KitTableView::rowForView(const QWidget *widget) const
{
    if (!widget)
        return -1;
    for (const auto &[row, entry] : m_rows) {
        if (entry.rowView && (widget == entry.rowView || entry.rowView->isAncestorOf(widget)))
            return row;
    }
    return -1;
}

void KitTableView::setIdentifier(QWidget *cell, const QString &identifier)
{
    cell->setProperty(identifierProperty, identifier);
}

QWidget *KitTableView::viewAt(int column, int row) const
{
    // A row out of view has no widgets, so null can also mean an existing row that is scrolled
    // away.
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
    // Counts the living cells in rows and in pools. None is counted twice, as makeView() and
    // adoptCell() take a cell out of its pool when a row gets it.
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
    // Numbers out of range are dropped. A set runs in ascending order, so the highest valid row
    // becomes the last selected one. The delegate is not asked here; callers acting for the user
    // do that first.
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
    // Extending leaves the anchor where it is, so a later Shift press still spans from the row
    // where the selection began.
    if (!extend)
        m_anchor = last;
    applySelection();
    Q_EMIT selectionDidChange();
}

void KitTableView::deselectRow(int row)
{
    if (!m_selection.erase(row))
        return;
    if (m_lastSelected == row)
        m_lastSelected = m_selection.empty() ? -1 : *m_selection.rbegin();
    if (m_anchor == row)
        m_anchor = m_lastSelected;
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
    // Only rows in view have something to update; others get their state in layoutRows() when they
    // scroll in.
    for (auto &[row, entry] : m_rows) {
        if (entry.rowView)
            entry.rowView->setSelected(m_selection.count(row) > 0);
    }
}

bool KitTableView::delegateAllowsSelection(int row)
{
    if (!m_delegate)
        return true;
    // A delegate that gives no answer lets the row be selected, just as having no delegate does.
    return m_delegate->shouldSelectRow(this, row).value_or(true);
}

void KitTableView::moveSelection(int step, bool extend)
{
    const int count = numberOfRows();
    if (count == 0)
        return;
    // With nothing selected, Down begins at the first row and Up at the last. At either end of the
    // table the key does nothing, and a row the delegate refuses stops the move instead of being
    // jumped over.
    const int target = m_lastSelected < 0 ? (step > 0 ? 0 : count - 1) : m_lastSelected + step;
    if (target < 0 || target >= count)
        return;
    if (!delegateAllowsSelection(target))
        return;
    // Extending only adds the target: going back over rows that are already selected moves the
    // last selected row but takes none of them out.
    selectRowIndexes({ target }, extend && m_multiple);
    scrollRowToVisible(target);
}

void KitTableView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutHeader();
    // The range comes before the rows, because a taller viewport can lower the bar's value, and
    // layoutRows() reads its top from there.
    updateScrollRange();
    layoutRows();
}

void KitTableView::scrollContentsBy(int, int)
{
    // Any other scroll takes over from the animation.
    if (!m_scrollingByAnimation && m_scrollToEnd)
        delete m_scrollToEnd.data();
    // The distance passed in is not used: rows are placed anew from the bar's value, which also
    // brings in those that just became visible.
    layoutRows();
}

bool KitTableView::viewportEvent(QEvent *event)
{
    return QAbstractScrollArea::viewportEvent(event);
}

void KitTableView::mousePressEvent(QMouseEvent *event)
{
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    const int row = rowAt(event->position().toPoint());
    // Only a left press can turn into a drag; -1 tells mouseMoveEvent() that there is none to
    // start.
    m_pressRow = event->button() == Qt::LeftButton ? row : -1;
    m_pressPosition = event->position().toPoint();
    if (row < 0) {
        // A delegate that decides selections itself is told of the click
        // below the rows (row -1) and does what it means.
        if (m_delegate && m_delegate->decidesSelection())
            m_delegate->shouldSelectRow(this, -1);
        else if (m_allowsEmpty)
            deselectAll();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // A plain press inside a selection of several rows may start dragging
    // them all: the selection narrows on the release instead.
    if (m_multiple && m_selection.size() > 1 && m_selection.count(row)
        && !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
        m_narrowOnRelease = row;
        return;
    }
    // Taking a row out of the selection selects nothing: the delegate, which
    // hears of rows about to be selected, is not asked.
    if (m_multiple && modifiers.testFlag(Qt::ControlModifier) && m_selection.count(row)) {
        std::set<int> next = m_selection;
        next.erase(row);
        // Where an empty selection is not allowed, the last selected row cannot be taken out this
        // way.
        if (next.empty() && !m_allowsEmpty)
            return;
        m_selection.clear();
        selectRowIndexes(next, false);
        return;
    }
    if (!delegateAllowsSelection(row))
        return;
    if (m_multiple && modifiers.testFlag(Qt::ShiftModifier) && m_anchor >= 0) {
        std::set<int> range;
        for (int r = std::min(m_anchor, row); r <= std::max(m_anchor, row); ++r)
            range.insert(r);
        // selectRowIndexes() sets both the anchor and the last selected row to the highest row of
        // the range. With anchor 5 and a press on row 2, rows 2 to 5 are selected, then the anchor
        // is put back to 5 for the next Shift press and the last selected row to 2, where the
        // arrow keys go on.
        const int anchor = m_anchor;
        selectRowIndexes(range, false);
        m_anchor = anchor;
        m_lastSelected = row;
    } else if (m_multiple && modifiers.testFlag(Qt::ControlModifier)) {
        std::set<int> next = m_selection;
        next.insert(row);
        m_selection.clear();
        selectRowIndexes(next, false);
    } else {
        selectRowIndexes({ row }, false);
    }
}

void KitTableView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressRow < 0 || m_dragging || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    if ((event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    // Taking the row out of m_pressRow lets one press start at most one drag, and clearing
    // m_narrowOnRelease keeps a drag of several rows from shrinking the selection afterwards.
    const int pressed = std::exchange(m_pressRow, -1);
    m_narrowOnRelease = -1;
    if (pressed >= numberOfRows())
        return;
    // A press inside the selection drags all of it; a press on a row outside, for instance one the
    // delegate would not select, drags that row alone.
    beginDraggingRows(m_selection.count(pressed) ? m_selection : std::set<int> { pressed });
}

void KitTableView::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressRow = -1;
    const int narrow = std::exchange(m_narrowOnRelease, -1);
    if (narrow >= 0 && narrow < numberOfRows() && delegateAllowsSelection(narrow))
        selectRowIndexes({ narrow }, false);
    event->accept();
}

QString KitTableView::kitRowsType()
{
    return QStringLiteral("application/x-orvanta-kit-rows");
}

QMimeData *KitTableView::mimeDataForRows(const std::set<int> &rows)
{
    if (!m_dataSource)
        return nullptr;
    // The rows travel as a CBOR array with one map per row, from type name to bytes, in ascending
    // row order. Rows without an item are left out, and if none has one the result is null and no
    // drag starts. The caller owns the returned data.
    QCborArray items;
    for (int row : rows) {
        if (row < 0 || row >= numberOfRows())
            continue;
        const std::optional<PasteboardItem> item = m_dataSource->pasteboardWriterForRow(this, row);
        if (!item)
            continue;
        QCborMap map;
        for (auto it = item->constBegin(); it != item->constEnd(); ++it)
            map.insert(it.key(), it.value());
        items.append(map);
    }
    if (items.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(kitRowsType(), QCborValue(items).toCbor());
    return data;
}

std::vector<PasteboardItem> KitTableView::pasteboardItems(const QMimeData *data)
{
    std::vector<PasteboardItem> items;
    if (!data || !data->hasFormat(kitRowsType()))
        return items;
    // Reads what mimeDataForRows() wrote. Anything but an array gives no items, and entries of an
    // unexpected kind are skipped one by one instead of spoiling the rest.
    const QCborValue root = QCborValue::fromCbor(data->data(kitRowsType()));
    if (!root.isArray())
        return items;
    for (const QCborValue &entry : root.toArray()) {
        if (!entry.isMap())
            continue;
        PasteboardItem item;
        for (auto it = entry.toMap().constBegin(); it != entry.toMap().constEnd(); ++it) {
            if (it.key().isString() && it.value().isByteArray())
                item.insert(it.key().toString(), it.value().toByteArray());
        }
        items.push_back(std::move(item));
    }
    return items;
}

void KitTableView::beginDraggingRows(const std::set<int> &rows)
{
    QMimeData *data = mimeDataForRows(rows);
    if (!data)
        return;
    // The drag runs an event loop of its own inside execDrag(), and mouse moves that arrive
    // meanwhile must not start a second one.
    m_dragging = true;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const QPixmap image = dragImage(rows);
    if (!image.isNull())
        drag->setPixmap(image);
    // Set just for the time of the loop: draggingInfo() uses the pair to recognise the table's own
    // drag when an event names no source.
    g_draggingTable = this;
    g_draggingData = data;
    execDrag(drag);
    g_draggingTable = nullptr;
    g_draggingData = nullptr;
    drag->deleteLater();
    m_dragging = false;
    // Called however the drag ended, dropped or cancelled, but not when the rows had no data and
    // the function returned early.
    draggingEnded();
}

void KitTableView::execDrag(QDrag *drag)
{
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

QPixmap KitTableView::dragImage(const std::set<int> &rows)
{
    QRect bounds;
    // Only rows in view can be drawn, so the picture spans from the first to the last of these.
    // Rows between them that are not dragged leave transparent gaps.
    for (int row : rows) {
        if (rowViewAt(row))
            bounds |= rectOfRow(row);
    }
    if (bounds.isEmpty())
        return {};
    QPixmap image(bounds.size());
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int row : rows) {
        if (KitRowView *rowView = rowViewAt(row))
            rowView->render(&painter, rectOfRow(row).topLeft() - bounds.topLeft());
    }
    return image;
}

void KitTableView::registerForDraggedTypes(const QStringList &types)
{
    m_draggedTypes = types;
    // An empty list does not switch drops off at the viewport; draggingInfo() turns them away by
    // the empty list instead.
    if (!types.isEmpty())
        viewport()->setAcceptDrops(true);
}

std::optional<DraggingInfo> KitTableView::draggingInfo(const QDropEvent *event) const
{
    // Only drags this process started: outside data is never taken. The
    // platform names the source while its loop runs; a kit drag is known
    // by its data as well.
    QObject *source = event->source();
    if (!source && g_draggingData && event->mimeData() == g_draggingData.data())
        source = g_draggingTable.data();
    if (!source || m_draggedTypes.isEmpty() || !m_dataSource)
        return std::nullopt;
    DraggingInfo info;
    info.items = pasteboardItems(event->mimeData());
    // One item with one registered type is enough, and the result then carries all items,
    // including those without such a type.
    const bool wanted = std::any_of(info.items.begin(), info.items.end(), [this](const PasteboardItem &item) {
        return std::any_of(
            m_draggedTypes.begin(), m_draggedTypes.end(), [&item](const QString &type) { return item.contains(type); });
    });
    if (!wanted)
        return std::nullopt;
    info.source = source;
    info.position = event->position().toPoint();
    return info;
}

std::pair<int, TableDropOperation> KitTableView::dropTargetAt(QPoint viewportPoint) const
{
    const int row = m_heights.rowAt(viewportPoint.y() + verticalScrollBar()->value());
    if (row < 0)
        return { viewportPoint.y() < 0 ? 0 : numberOfRows(), TableDropOperation::above };
    const QRect rect = rectOfRow(row);
    // The top fifth of a row means above it, the bottom fifth above the next, and the rest on it.
    // For row 3, 40 pixels high and starting at 120, a y under 128 gives above 3, 128 to 151 on 3,
    // and from 152 above 4.
    const double fraction
        = rect.height() > 0 ? double(viewportPoint.y() + verticalScrollBar()->value() - rect.top()) / rect.height() : 0;
    if (fraction < 0.2)
        return { row, TableDropOperation::above };
    if (fraction >= 0.8)
        return { row + 1, TableDropOperation::above };
    return { row, TableDropOperation::on };
}

void KitTableView::setDropHighlight(int row, TableDropOperation operation)
{
    m_dropRow = row;
    m_dropOperation = operation;
    if (row < 0) {
        if (m_dropOverlay)
            m_dropOverlay->hide();
        return;
    }
    if (!m_dropOverlay)
        m_dropOverlay = new DropHighlight(viewport());
    // A drop after the last row has the row number numberOfRows(), which has no rect; an empty one
    // at the end of the content gives the line its place. The translation below turns content
    // coordinates into the viewport's.
    QRect rect
        = row < numberOfRows() ? rectOfRow(row) : QRect(0, int(std::lround(m_heights.total())), viewport()->width(), 0);
    rect.translate(0, -verticalScrollBar()->value());
    static_cast<DropHighlight *>(m_dropOverlay.data())->showAt(rect, operation == TableDropOperation::above);
}

void KitTableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (draggingInfo(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void KitTableView::dragMoveEvent(QDragMoveEvent *event)
{
    const std::optional<DraggingInfo> info = draggingInfo(event);
    if (!info) {
        event->ignore();
        return;
    }
    const auto [row, operation] = dropTargetAt(info->position);
    // The data source needs no null check here, since draggingInfo() gives nothing without one.
    if (m_dataSource->validateDrop(this, *info, row, operation)) {
        setDropHighlight(row, operation);
        event->acceptProposedAction();
    } else {
        setDropHighlight(-1, operation);
        event->ignore();
    }
}

void KitTableView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropHighlight(-1, m_dropOperation);
    QAbstractScrollArea::dragLeaveEvent(event);
}

void KitTableView::dropEvent(QDropEvent *event)
{
    setDropHighlight(-1, m_dropOperation);
    const std::optional<DraggingInfo> info = draggingInfo(event);
    if (!info) {
        event->ignore();
        return;
    }
    const auto [row, operation] = dropTargetAt(info->position);
    // Validated again for the position of the drop itself, and acceptDrop() runs only after a yes.
    // The event is accepted only if both agree.
    if (m_dataSource->validateDrop(this, *info, row, operation)
        && m_dataSource->acceptDrop(this, *info, row, operation))
        event->acceptProposedAction();
    else
        event->ignore();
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
    // Letters held with Ctrl, Alt or Meta are shortcuts and go on to the base class; Shift is let
    // through because it belongs to typing capitals.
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
    // The pause is measured from the previous letter, not the first: "r", "e" and "p" at 0, 900
    // and 1800 ms search for "rep", while a letter at 2801 ms starts a new text.
    if (now - m_typedAt > typeSelectPause.count())
        m_typed.clear();
    m_typedAt = now;
    m_typed += text;
    // The search starts at the top for each letter and ends at the first match in column 0, even
    // if the delegate refuses to have that row selected.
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
    // Content of 1000.4 pixels in a viewport of 300 gives a maximum of 701; rounding up keeps the
    // last fraction reachable. setRange() may lower the bar's value and so run scrollContentsBy()
    // and layoutRows() from within, which is why the heights and the map of rows must agree before
    // this is called.
    bar->setRange(0, std::max(0, int(std::ceil(m_heights.total())) - viewport()->height()));
}

void KitTableView::recycle(int row)
{
    const auto found = m_rows.find(row);
    if (found == m_rows.end())
        return;
    // Hidden first: its cells then leave a hidden parent, which is cheaper.
    if (found->second.rowView)
        found->second.rowView->hide();
    // The cells go first, because recycleRowView() may delete the row view, and its children would
    // be deleted with it.
    for (const QPointer<QWidget> &cell : found->second.cells)
        recycleCell(cell);
    recycleRowView(found->second.rowView);
    m_rows.erase(found);
}

void KitTableView::recycleRowView(KitRowView *rowView)
{
    if (!rowView)
        return;
    // Made and deleted for every row scrolled in and out, a row view was
    // most of a plain row's cost; reused, it keeps nothing of its row.
    const QString identifier = rowView->property(identifierProperty).toString();
    const bool plain = dynamic_cast<PlainRowView *>(rowView) != nullptr;
    // A row view of the delegate's own without a name could not be found again by makeRowView(),
    // so it is deleted instead of kept.
    if (!plain && identifier.isEmpty()) {
        delete rowView;
        return;
    }
    // A fade of a batch still running stays with the row it was for.
    rowView->setGraphicsEffect(nullptr);
    rowView->hide();
    rowView->setSelected(false);
    if (plain)
        m_plainRowViews.emplace_back(rowView);
    else
        m_rowViewReuse[identifier].emplace_back(rowView);
}

void KitTableView::recycleCell(QWidget *cell)
{
    if (!cell)
        return;
    const QString identifier = cell->property(identifierProperty).toString();
    if (identifier.isEmpty()) {
        delete cell;
        return;
    }
    cell->hide();
    // A waiting cell hangs hidden under the viewport, so it does not depend on what becomes of the
    // row view it came from.
    cell->setParent(viewport());
    m_reuse[identifier].push_back(cell);
}

void KitTableView::adoptCell(QWidget *cell)
{
    // A delegate may return a cell it kept itself that is also waiting in a pool. Left there,
    // makeView() would hand it out a second time and pull it out of this row.
    const auto pool = m_reuse.find(cell->property(identifierProperty).toString());
    if (pool == m_reuse.end())
        return;
    std::erase_if(*pool, [cell](const QPointer<QWidget> &waiting) { return waiting == cell; });
}

void KitTableView::dropAllRows()
{
    // recycle() erases the entry, so the loop takes the first one anew each time instead of
    // holding an iterator.
    while (!m_rows.empty())
        recycle(m_rows.begin()->first);
}

void KitTableView::placeCells(Row &entry, int width, int height)
{
    int x = 0;
    for (size_t column = 0; column < entry.cells.size(); ++column) {
        const bool lastColumn = column + 1 == entry.cells.size();
        const int columnWidth = lastColumn || column >= m_columns.size() ? width - x : m_columns[column].second;
        if (QWidget *cell = entry.cells[column]) {
            // A column without a cell still moves x on by its width below, so the cells after it
            // stay in their own columns.
            cell->setGeometry(x, 0, std::max(0, columnWidth), height);
            cell->show();
        }
        x += columnWidth;
    }
}

void KitTableView::layoutRows(const std::set<int> &rows)
{
    const int width = viewport()->width();
    for (int row : rows) {
        const auto found = m_rows.find(row);
        if (found == m_rows.end() || !found->second.rowView)
            continue;
        // The row view itself stays where it is; only its cells are given size and place, which is
        // all that a reload of cells needs.
        placeCells(found->second, width, rectOfRow(row).height());
        found->second.rowView->refreshHover();
    }
}

void KitTableView::layoutRows()
{
    const int count = numberOfRows();
    const int top = verticalScrollBar()->value();
    const int height = viewport()->height();
    int first = count == 0 ? -1 : m_heights.rowAt(top);
    int last = count == 0 ? -1 : m_heights.rowAt(top + std::max(0, height - 1));
    // No row at the viewport's bottom edge means the content ends above it, so the last row is the
    // last one in view.
    if (first >= 0 && last < 0)
        last = count - 1;

    for (auto it = m_rows.begin(); it != m_rows.end();) {
        const int row = it->first;
        // The iterator moves on before recycle(), which erases the entry it would otherwise still
        // point to.
        ++it;
        if (first < 0 || row < first || row > last)
            recycle(row);
    }
    if (first < 0)
        return;

    const int width = viewport()->width();
    std::vector<std::pair<int, QPointer<KitRowView>>> added;
    for (int row = first; row <= last; ++row) {
        Row &entry = m_rows[row];
        if (!entry.rowView) {
            // The delegate's row view comes first, then a waiting plain one, then a new one. The
            // loop goes on past waiting ones that were deleted meanwhile and read as null.
            KitRowView *rowView = m_delegate ? m_delegate->rowViewForRow(this, row) : nullptr;
            while (!rowView && !m_plainRowViews.empty()) {
                rowView = m_plainRowViews.back();
                m_plainRowViews.pop_back();
            }
            if (!rowView)
                rowView = new PlainRowView;
            if (rowView->parentWidget() != viewport())
                rowView->setParent(viewport());
            entry.rowView = rowView;
            entry.cells.clear();
            added.emplace_back(row, rowView);
        }
        // Columns added since the row was made get their cells now; those of
        // removed columns went with them.
        while (int(entry.cells.size()) > columnCount()) {
            recycleCell(entry.cells.back());
            entry.cells.pop_back();
        }
        while (int(entry.cells.size()) < columnCount()) {
            // The number of cells so far is the index of the column to make. A null answer is
            // stored as well, since skipping it would shift later cells one column to the left; it
            // also means the delegate is not asked again at each scroll.
            QWidget *cell = m_delegate ? m_delegate->viewFor(this, int(entry.cells.size()), row) : nullptr;
            if (cell) {
                adoptCell(cell);
                cell->setParent(entry.rowView);
            }
            entry.cells.emplace_back(cell);
        }
        const QRect rect = rectOfRow(row).translated(0, -top);
        entry.rowView->setGeometry(rect);
        // Set for rows that were already in view too; a row view fresh from a pool comes
        // unselected and knows nothing of the row it now shows.
        entry.rowView->setSelected(m_selection.count(row) > 0);
        entry.rowView->setHighlightsSelection(m_highlightStyle == HighlightStyle::regular);
        placeCells(entry, width, rect.height());
        entry.rowView->show();
    }
    for (auto &[row, entry] : m_rows) {
        if (entry.rowView)
            entry.rowView->refreshHover();
    }
    // Told once the rows are in place; a delegate that changes the table
    // from here finds it laid out.
    for (const auto &[row, rowView] : added) {
        // An earlier call in this loop may have changed the table, so a row view that was deleted
        // or now stands for another row is not reported. Looping over the separate list `added`
        // lets the delegate alter m_rows meanwhile.
        if (rowView && m_delegate && rowViewAt(row) == rowView)
            m_delegate->didAddRowView(this, rowView, row);
    }
}

} // namespace orvanta
