/*
 * Supplies the building blocks of a filter field above a table: styled widgets, the mapping of
 * keys to commands, and the row arithmetic. A picker passes a key through commandOf, and an arrow
 * command then goes to movedRow with the count that rowCount gave. Nothing is kept between calls.
 */
#include "popovers/FilterPickerParts.h"

#include "controls/ColorPalette.h"
#include "controls/TableRowView.h"
#include "controls/TableView.h"
#include "controls/TextField.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta::filterpicker {

std::optional<Command> commandOf(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return Command::moveUp;
    case Qt::Key_Down:
        return Command::moveDown;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Command::insertNewline;
    default:
        return std::nullopt;
    }
}

TextField *makeFilterField(const QString &placeholder)
{
    auto *field = new TextField;
    field->setUsesSingleLineMode(true);
    field->setFrameShape(QFrame::NoFrame);
    field->setPlaceholderText(placeholder);
    field->setPlaceholderTextColor(QColor(255, 255, 255, 128));
    QPalette fieldColors = field->palette();
    // The transparent base lets the panel's colour show through behind the white text.
    fieldColors.setColor(QPalette::Base, Qt::transparent);
    fieldColors.setColor(QPalette::Text, ColorPalette::white());
    field->setPalette(fieldColors);
    field->setTextColor(ColorPalette::white());
    field->setInsertionPointColor(ColorPalette::white());
    field->setFixedHeight(30);
    return field;
}

void addFieldRow(QVBoxLayout &layout, TextField *field)
{
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(8, 0, 8, 0);
    fieldRow->addWidget(field);
    layout.addLayout(fieldRow);
    auto *rule = new QWidget;
    rule->setFixedHeight(1);
    // A plain child widget does not paint its Window colour by itself; without the fill the rule
    // would be invisible.
    rule->setAutoFillBackground(true);
    QPalette ruleColors = rule->palette();
    ruleColors.setColor(QPalette::Window, QColor(255, 255, 255, 70));
    rule->setPalette(ruleColors);
    layout.addWidget(rule);
}

TableView *makeTable(const QColor &background, double rowHeight, const QString &column, int width)
{
    auto *table = new TableView;
    table->setFrameShape(QFrame::NoFrame);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport paints the area behind the rows, so the colour goes into its palette and not
    // the table's.
    QPalette tableColors = table->viewport()->palette();
    tableColors.setColor(QPalette::Window, background);
    tableColors.setColor(QPalette::Base, background);
    table->viewport()->setPalette(tableColors);
    table->viewport()->setAutoFillBackground(true);
    table->setRowHeight(rowHeight);
    table->addColumn(column, width);
    return table;
}

KitRowView *rowView(KitTableView *table, int row)
{
    QColor selected = ColorPalette::translucentMist();
    selected.setAlphaF(0.5);
    return new TableRowView(row, table, selected, ColorPalette::translucentMist(), Qt::transparent);
}

int rowCount(int count, bool filtered)
{
    // With 3 items, filtering gives 4 rows and no filter gives 3; with 0 items both give 1.
    return filtered ? count + 1 : std::max(count, 1);
}

int movedRow(Command command, int highlighted, int rows)
{
    // With no highlight (-1), up and down both lead to row 0. Of 3 rows, down from row 2 stays at
    // 2. Every command but moveUp counts as a step down, so insertNewline has to be handled before
    // this call.
    if (command == Command::moveUp)
        return std::max(highlighted - 1, 0);
    return highlighted + 1 < rows ? highlighted + 1 : rows - 1;
}

} // namespace orvanta::filterpicker
