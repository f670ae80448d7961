#pragma once

#include "kit/RowHeights.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QDrag;
class QVariantAnimation;
class QMimeData;

namespace orvanta {

class KitTableView;
class KitTableHeaderView;

// The row view a table puts each row's cells in. The table sets its selected
// state and asks it to take its hover state from the pointer after scrolls,
// resizes and relayouts.
class KitRowView : public QWidget {
public:
    explicit KitRowView(QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The table's highlight style, for drawing the selection.
    bool highlightsSelection() const { return m_highlights; }
    void setHighlightsSelection(bool highlights);

    virtual void refreshHover() { }

private:
    bool m_selected = false;
    bool m_highlights = true;
};

// A cell that sets itself back when the table hands it out for reuse.
class KitCellView : public QWidget {
public:
    using QWidget::QWidget;
    virtual void prepareForReuse() { }
};

// How a batch of row changes is drawn; the values of the platform's options.
// The rows are laid out at once whatever the animation.
enum class TableAnimation : unsigned {
    none = 0,
    effectFade = 1,
    effectGap = 2,
    slideUp = 16,
    slideDown = 32,
};
constexpr TableAnimation operator|(TableAnimation a, TableAnimation b)
{
    return TableAnimation(unsigned(a) | unsigned(b));
}
constexpr bool hasFlag(TableAnimation animation, TableAnimation flag)
{
    return (unsigned(animation) & unsigned(flag)) != 0;
}

// One dragged row's data: representations by type.
using PasteboardItem = QMap<QString, QByteArray>;

// A drag over a table that registered for some of its items' types.
struct DraggingInfo {
    std::vector<PasteboardItem> items;
    // The widget that started the drag; drags from other programs never
    // reach a data source.
    QObject *source = nullptr;
    // In the table's viewport.
    QPoint position;
};

// Where a drop lands: on a row, or above it (above numberOfRows(): after
// the last row).
enum class TableDropOperation { on, above };

class TableDataSource {
public:
    virtual ~TableDataSource() = default;
    virtual int numberOfRows(KitTableView *table) = 0;
    // The dragged row's data; none: the row is not dragged.
    virtual std::optional<PasteboardItem> pasteboardWriterForRow(KitTableView *, int) { return std::nullopt; }
    // Whether a drop at row may happen; asked as the drag moves.
    virtual bool validateDrop(KitTableView *, const DraggingInfo &, int /*row*/, TableDropOperation) { return false; }
    // Takes the drop; false: refused.
    virtual bool acceptDrop(KitTableView *, const DraggingInfo &, int /*row*/, TableDropOperation) { return false; }
};

// What a table asks of its delegate. Cells are widgets: viewFor() makes or
// reuses one (KitTableView::makeView) for the row in view.
class TableDelegate {
public:
    virtual ~TableDelegate() = default;
    virtual QWidget *viewFor(KitTableView *table, int column, int row) = 0;
    // Null: a plain row view.
    virtual KitRowView *rowViewForRow(KitTableView *, int) { return nullptr; }
    // None: every row has the table's rowHeight.
    virtual std::optional<double> heightOfRow(KitTableView *, int) { return std::nullopt; }
    // None: the delegate has no say, every row may be selected.
    virtual std::optional<bool> shouldSelectRow(KitTableView *, int) { return std::nullopt; }
    // The text type-select matches typed letters against; empty: none.
    virtual QString typeSelectString(KitTableView *, int, int) { return {}; }
    // A delegate that carries out selections itself (and says which row may
    // show as selected): the application's table asks it on every selection
    // by code; selectRowIndexes() never does.
    virtual bool decidesSelection() const { return false; }
    // A row view was put into the table with its cells, laid out: a row
    // coming into view, made again by a reload, or new.
    virtual void didAddRowView(KitTableView *, KitRowView *, int /*row*/) { }
    // A press on the header cell of a column.
    virtual void mouseDownInHeaderOfTableColumn(KitTableView *, int /*column*/) { }
};

// The title of one column in a table's header. draw() paints it, highlighted
// while the pointer holds it pressed; a press tells the table's delegate.
class KitTableHeaderCell : public QWidget {
public:
    explicit KitTableHeaderCell(const QString &title = QString(), QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    bool isHighlighted() const { return m_highlighted; }

protected:
    // The cell's look in rect: by default the title on the window colour
    // with a line below.
    virtual void draw(QPainter &painter, const QRect &rect, bool highlighted);

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_title;
    bool m_highlighted = false;
};

// The strip above a table's rows holding a header cell per column, each as
// wide as its column. It sorts nothing.
class KitTableHeaderView : public QWidget {
public:
    explicit KitTableHeaderView(QWidget *parent = nullptr);

    // The table it heads, once the table has taken it.
    KitTableView *tableView() const;
    static constexpr int defaultHeight = 28;
    QSize sizeHint() const override { return QSize(0, defaultHeight); }
};

// A view-based table: each row is a row view holding a cell widget per
// column, made only for the rows in view and reused by identifier as rows
// scroll out. Rows may have varied heights. Selection follows clicks and the
// arrow keys (Shift extends when multiple selection is allowed), each asked of
// the delegate's shouldSelectRow. A click takes the keyboard focus only
// under a focus policy that accepts clicks.
class KitTableView : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class HighlightStyle { none, regular };

    explicit KitTableView(QWidget *parent = nullptr);
    ~KitTableView() override;

    void setDataSource(TableDataSource *dataSource) { m_dataSource = dataSource; }
    TableDataSource *dataSource() const { return m_dataSource; }
    void setDelegate(TableDelegate *delegate) { m_delegate = delegate; }
    TableDelegate *delegate() const { return m_delegate; }

    // Columns by identifier; widths of all but the last are fixed, the last
    // takes the rest. One unnamed column until columns are added. A change of
    // columns gives the rows in view their cells for the new columns at once
    // (asked of the delegate) and lets go of the cells of removed ones.
    // The column's header cell shows title (a plain KitTableHeaderCell
    // until setHeaderCell() replaces it).
    void addColumn(const QString &identifier, int width, const QString &title = QString());
    int columnCount() const { return std::max<int>(1, int(m_columns.size())); }
    // Removes the column at that index (none outside the columns); removing
    // the only one leaves the table its one unnamed column.
    void removeColumn(int column);
    // The column's width (none outside the columns); the last column still
    // takes what the others leave.
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;
    // The index of the first column of that identifier, or -1.
    int columnIndex(const QString &identifier) const;
    // Lays the rows in view out now instead of at the next change.
    void layoutSubtreeIfNeeded();

    // The header above the rows, taken by the table (null: none, the
    // default; the one before is deleted). Its height is its size hint's.
    void setHeaderView(KitTableHeaderView *header);
    KitTableHeaderView *headerView() const { return m_header; }
    // The column's header cell; null outside the columns. A new one is taken
    // by the table, the one before deleted.
    KitTableHeaderCell *headerCell(int column) const;
    void setHeaderCell(int column, KitTableHeaderCell *cell);

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height) { m_rowHeight = height; }
    HighlightStyle selectionHighlightStyle() const { return m_highlightStyle; }
    void setSelectionHighlightStyle(HighlightStyle style);
    bool allowsMultipleSelection() const { return m_multiple; }
    void setAllowsMultipleSelection(bool allows) { m_multiple = allows; }
    // Whether the user can empty the selection (a click below the rows, a
    // Ctrl+click on the one selected row); true by default. Code still can.
    bool allowsEmptySelection() const { return m_allowsEmpty; }
    void setAllowsEmptySelection(bool allows) { m_allowsEmpty = allows; }

    int numberOfRows() const { return m_heights.count(); }
    void reloadData();
    // Heights asked again for these rows.
    void noteHeightOfRowsChanged(const std::vector<int> &rows);
    void insertRows(int row, int count = 1);
    void removeRows(int row, int count = 1);
    void reloadRow(int row);

    // Batches: between beginUpdates() and the matching endUpdates() the
    // changes apply in order and the rows are laid out once, at the end.
    // Then the row count must equal the data source's; a table that does not
    // reloads all its data (logged once). Positions that fall outside the
    // table at their turn are skipped (and so end in that reload).
    void beginUpdates();
    void endUpdates();
    // Positions in the table as it is after the insertion, applied ascending.
    void insertRows(const std::set<int> &rows, TableAnimation animation);
    // Positions in the table before the removal, applied descending.
    void removeRows(const std::set<int> &rows, TableAnimation animation);
    // The cells of these columns of these rows made again (rows out of view
    // have none); heights are kept. Positions the table does not have are
    // left out. Only these rows are laid out again (now, or at the end of a
    // batch that changes nothing else); the other rows stay as they are.
    void reloadData(const std::set<int> &rows, const std::set<int> &columns);
    // Whether a batch's drawing (removed rows fading, new ones coming in)
    // is still running.
    bool isAnimatingUpdates() const;
    static constexpr double updateAnimationSeconds = 0.2;

    // The row at a point of the viewport (contents scrolled), or -1.
    int rowAt(QPoint viewportPoint) const;
    // The row's rectangle in content coordinates (unscrolled).
    QRect rectOfRow(int row) const;
    void scrollRowToVisible(int row);
    // Scrolls to the end of the rows, animated over scrollToEndSeconds on the
    // animation driver; the end is taken afresh at each step, so rows that
    // change meanwhile are followed. A scroll by the user or by code stops it.
    void scrollToEnd();
    bool isScrollingToEnd() const;
    static constexpr double scrollToEndSeconds = 0.25;

    // A cell widget of this identifier that scrolled out (a KitCellView is
    // told prepareForReuse()), or null: make one and give it the identifier
    // with setIdentifier().
    // A registered identifier is made by its factory when none waits.
    QWidget *makeView(const QString &identifier);
    void registerCell(const QString &identifier, std::function<QWidget *()> factory);
    // A cell from makeView() that was not used, back to wait for reuse. A
    // cell the delegate hands out again while it waits leaves the pool.
    void recycleView(QWidget *cell) { recycleCell(cell); }
    // A row view of this identifier that scrolled out, or null: a delegate
    // whose row views carry an identifier (setIdentifier()) gets them back
    // here instead of having them deleted; it sets what differs by row.
    KitRowView *makeRowView(const QString &identifier);
    static void setIdentifier(QWidget *cell, const QString &identifier);
    // Pictures of children of parent, each as its own grab() paints it; when
    // nothing else of parent's is among them and what parent fills under a
    // see-through child is what that child's grab fills, one render of
    // parent makes them all (each grab walks the whole window first).
    static std::vector<QPixmap> grabChildren(QWidget *parent, const std::vector<QWidget *> &children);
    static QString identifier(const QWidget *cell);
    // The cell and row view of a row in view; null otherwise.
    QWidget *viewAt(int column, int row) const;
    KitRowView *rowViewAt(int row) const;
    // The row whose row view holds the widget, or -1.
    int rowForView(const QWidget *widget) const;
    // How many cell widgets exist, in view or waiting for reuse.
    int cellCount() const;

    // The last row selected, or -1.
    int selectedRow() const { return m_lastSelected; }
    const std::set<int> &selectedRowIndexes() const { return m_selection; }
    // Selects by code, without asking the delegate; rows outside the table
    // are ignored.
    void selectRowIndexes(const std::set<int> &rows, bool extend);
    void deselectRow(int row);
    void deselectAll();

    // Dragging rows out: a press that moves past the start distance drags
    // the selected rows (or the pressed row alone when the press did not
    // select it), with one item per row the data source writes, in
    // ascending order, all packed under kitRowsType. Nothing is dragged when
    // it writes none.
    static QString kitRowsType();
    // The drag's data for these rows; null when no row is written.
    QMimeData *mimeDataForRows(const std::set<int> &rows);
    // The items packed in a drag's data; entries of another shape are left
    // out.
    static std::vector<PasteboardItem> pasteboardItems(const QMimeData *data);
    void beginDraggingRows(const std::set<int> &rows);

    // Drops: drags started in this process whose items hold one of these
    // types go to the data source.
    void registerForDraggedTypes(const QStringList &types);
    const QStringList &registeredDraggedTypes() const { return m_draggedTypes; }
    // Where a drop at a viewport point lands: on a row in its middle 60 %,
    // else above it, or above numberOfRows() below the last row.
    std::pair<int, TableDropOperation> dropTargetAt(QPoint viewportPoint) const;
    // The row the highlight of a valid drop shows, or -1.
    int dropHighlightRow() const { return m_dropRow; }

Q_SIGNALS:
    void selectionDidChange();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // The drag image of the dragged rows; the rows in view as they are drawn
    // by default.
    virtual QPixmap dragImage(const std::set<int> &rows);
    // The drag is over (dropped or not).
    virtual void draggingEnded() { }
    // Runs the drag; the platform's loop unless replaced.
    virtual void execDrag(QDrag *drag);

    // Whether the delegate lets the row be selected (true without a say).
    bool delegateAllowsSelection(int row);
    // Moves the selection by one row, as the arrow keys do; extend with Shift.
    void moveSelection(int step, bool extend);

private:
    struct Row {
        QPointer<KitRowView> rowView;
        std::vector<QPointer<QWidget>> cells;
    };

    double heightOf(int row);
    void layoutRows();
    // Lays out only these rows' cells in their row views, which stay put.
    void layoutRows(const std::set<int> &rows);
    void placeCells(Row &entry, int width, int height);
    // Lays out now, or at the end of the batch.
    void columnsChanged();
    void recycle(int row);
    // A row view that left its row: kept for another when the table made it
    // or it carries an identifier, deleted otherwise.
    void recycleRowView(KitRowView *rowView);
    void recycleCell(QWidget *cell);
    // A cell the delegate gave for a row: out of the pool if it waits there.
    void adoptCell(QWidget *cell);
    void insertRange(int row, int count);
    void removeRange(int row, int count, TableAnimation animation = TableAnimation::none);
    // Lays out now, or at the end of the batch.
    void rowsChanged();
    void animateBatch();
    std::optional<DraggingInfo> draggingInfo(const QDropEvent *event) const;
    void setDropHighlight(int row, TableDropOperation operation);
    void dropAllRows();
    void layoutHeader();
    friend class KitTableHeaderCell;
    void headerCellPressed(const KitTableHeaderCell *cell);
    void updateScrollRange();
    void applySelection();
    void typeSelect(const QString &text);

    TableDataSource *m_dataSource = nullptr;
    TableDelegate *m_delegate = nullptr;
    std::vector<std::pair<QString, int>> m_columns;
    std::vector<QPointer<KitTableHeaderCell>> m_headerCells; // one per column
    QPointer<KitTableHeaderView> m_header;
    double m_rowHeight = 24;
    HighlightStyle m_highlightStyle = HighlightStyle::regular;
    bool m_multiple = false;
    bool m_allowsEmpty = true;
    kit::RowHeights m_heights;
    std::map<int, Row> m_rows; // rows in view
    QHash<QString, std::vector<QPointer<QWidget>>> m_reuse;
    // Row views waiting for reuse, hidden in the viewport: made by the table
    // (plain) or by the delegate under an identifier.
    std::vector<QPointer<KitRowView>> m_plainRowViews;
    QHash<QString, std::vector<QPointer<KitRowView>>> m_rowViewReuse;
    std::set<int> m_selection;
    int m_lastSelected = -1;
    int m_anchor = -1;
    QString m_typed;
    qint64 m_typedAt = 0;

    QHash<QString, std::function<QWidget *()>> m_factories;
    int m_updateDepth = 0;
    // What the current batch changed: rows or columns (all rows in view are
    // laid out at its end), or only cells made again in these rows.
    bool m_batchLayout = false;
    bool m_batchReloads = false;
    std::set<int> m_batchReloaded;
    bool m_selectionChanged = false;
    bool m_loggedMismatch = false;
    // What the current batch draws at its end.
    struct RemovedGrab {
        QPixmap image;
        QRect rect; // in the viewport
        TableAnimation animation;
    };
    std::vector<RemovedGrab> m_removedGrabs;
    std::set<int> m_insertedRows;
    TableAnimation m_insertAnimation = TableAnimation::none;
    QPointer<QWidget> m_batchOverlay;

    QPoint m_pressPosition;
    int m_pressRow = -1;
    int m_narrowOnRelease = -1;
    bool m_dragging = false;
    QStringList m_draggedTypes;
    int m_dropRow = -1;
    TableDropOperation m_dropOperation = TableDropOperation::on;
    QPointer<QWidget> m_dropOverlay;
    QPointer<QVariantAnimation> m_scrollToEnd;
    bool m_scrollingByAnimation = false;
};

} // namespace orvanta
