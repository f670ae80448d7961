#pragma once

#include "controls/ColorPalette.h"
#include "controls/TableRowView.h"
#include "controls/TableView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>
#include <vector>

namespace orvanta::test {

// A list of rows shown as labels, with row views in the palette's row colours,
// recording what the table asks of it.
class ListSource final : public TableDataSource, public TableDelegate {
public:
    int rows = 5;
    std::function<double(int)> height;
    bool decides = false;
    bool answer = true;
    bool hasSay = true;
    QColor selectedColor = ColorPalette::mist();
    QColor mouseoverColor = ColorPalette::translucentMist();
    QColor defaultColor = Qt::transparent;
    std::vector<int> asked; // shouldSelectRow calls
    int cellsMade = 0;
    // How row views come: new ones, reused under an identifier, or the
    // table's own.
    enum class RowViews { made, reused, plain } rowViews = RowViews::made;
    QString text = QStringLiteral("Row %1");

    int numberOfRows(KitTableView *) override { return rows; }
    QWidget *viewFor(KitTableView *table, int, int row) override
    {
        auto *label = static_cast<QLabel *>(table->makeView(QStringLiteral("label")));
        if (!label) {
            label = new QLabel;
            KitTableView::setIdentifier(label, QStringLiteral("label"));
            ++cellsMade;
        }
        label->setText(text.arg(row));
        return label;
    }
    KitRowView *rowViewForRow(KitTableView *table, int row) override
    {
        if (rowViews == RowViews::plain)
            return nullptr;
        if (rowViews == RowViews::reused) {
            if (KitRowView *waiting = table->makeRowView(QStringLiteral("row")))
                return waiting;
        }
        auto *made = new TableRowView(row, table, selectedColor, mouseoverColor, defaultColor);
        if (rowViews == RowViews::reused)
            KitTableView::setIdentifier(made, QStringLiteral("row"));
        return made;
    }
    std::optional<double> heightOfRow(KitTableView *, int row) override
    {
        return height ? std::optional(height(row)) : std::nullopt;
    }
    std::optional<bool> shouldSelectRow(KitTableView *, int row) override
    {
        if (!hasSay)
            return std::nullopt;
        asked.push_back(row);
        return answer;
    }
    QString typeSelectString(KitTableView *, int, int row) override { return QStringLiteral("Row %1").arg(row); }
    bool decidesSelection() const override { return decides; }
};

// A shown window whose only content is a table over a ListSource, the table
// in focus; the window records the keys the table passes on.
class TableWindow : public QWidget {
public:
    TableWindow()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        table = new TableView;
        layout->addWidget(table);
        table->setDataSource(&source);
        table->setDelegate(&source);
        resize(300, 240);
    }

    std::vector<int> keysPassedOn;
    ListSource source;
    TableView *table = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override { keysPassedOn.push_back(event->key()); }
};

} // namespace orvanta::test
