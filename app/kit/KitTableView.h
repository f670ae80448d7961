#pragma once

#include "kit/RowHeights.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace orvanta {

class KitTableView;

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

class TableDataSource {
public:
    virtual ~TableDataSource() = default;
    virtual int numberOfRows(KitTableView *table) = 0;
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
};

// A view-based table: each row is a row view holding a cell widget per
// column, made only for the rows in view and reused by identifier as rows
// scroll out. Rows may have varied heights. Selection follows clicks and the
// arrow keys (Shift extends when multiple selection is allowed), each asked of
// the delegate's shouldSelectRow.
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
    // takes the rest. One unnamed column until columns are added.
    void addColumn(const QString &identifier, int width);
    int columnCount() const { return std::max<int>(1, int(m_columns.size())); }

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height) { m_rowHeight = height; }
    HighlightStyle selectionHighlightStyle() const { return m_highlightStyle; }
    void setSelectionHighlightStyle(HighlightStyle style);
    bool allowsMultipleSelection() const { return m_multiple; }
    void setAllowsMultipleSelection(bool allows) { m_multiple = allows; }

    int numberOfRows() const { return m_heights.count(); }
    void reloadData();
    // Heights asked again for these rows.
    void noteHeightOfRowsChanged(const std::vector<int> &rows);
    void insertRows(int row, int count = 1);
    void removeRows(int row, int count = 1);
    void reloadRow(int row);

    // The row at a point of the viewport (contents scrolled), or -1.
    int rowAt(QPoint viewportPoint) const;
    // The row's rectangle in content coordinates (unscrolled).
    QRect rectOfRow(int row) const;
    void scrollRowToVisible(int row);

    // A cell widget of this identifier that scrolled out (a KitCellView is
    // told prepareForReuse()), or null: make one and give it the identifier
    // with setIdentifier().
    QWidget *makeView(const QString &identifier);
    static void setIdentifier(QWidget *cell, const QString &identifier);
    // The cell and row view of a row in view; null otherwise.
    QWidget *viewAt(int column, int row) const;
    KitRowView *rowViewAt(int row) const;
    // How many cell widgets exist, in view or waiting for reuse.
    int cellCount() const;

    // The last row selected, or -1.
    int selectedRow() const { return m_lastSelected; }
    const std::set<int> &selectedRowIndexes() const { return m_selection; }
    // Selects by code, without asking the delegate; rows outside the table
    // are ignored.
    void selectRowIndexes(const std::set<int> &rows, bool extend);
    void deselectAll();

Q_SIGNALS:
    void selectionDidChange();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;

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
    void recycle(int row);
    void dropAllRows();
    void updateScrollRange();
    void applySelection();
    void typeSelect(const QString &text);

    TableDataSource *m_dataSource = nullptr;
    TableDelegate *m_delegate = nullptr;
    std::vector<std::pair<QString, int>> m_columns;
    double m_rowHeight = 24;
    HighlightStyle m_highlightStyle = HighlightStyle::regular;
    bool m_multiple = false;
    kit::RowHeights m_heights;
    std::map<int, Row> m_rows; // rows in view
    QHash<QString, std::vector<QPointer<QWidget>>> m_reuse;
    std::set<int> m_selection;
    int m_lastSelected = -1;
    int m_anchor = -1;
    QString m_typed;
    qint64 m_typedAt = 0;
};

} // namespace orvanta
