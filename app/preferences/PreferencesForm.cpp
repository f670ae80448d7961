/*
 * Makes the two layouts the preferences panes share: the column becomes the layout of the content
 * widget at once, while the grid comes back unattached for the caller to add.
 */
#include "preferences/PreferencesForm.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

QVBoxLayout *preferencesPaneColumn(QWidget *content, const QString &title, int top, int bottom, int spacing)
{
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(40, top, 40, bottom);
    layout->setSpacing(spacing);
    auto *heading = new QLabel(title);
    QFont font = heading->font();
    font.setPointSizeF(18);
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    // Comes on top of the column's own spacing: with a spacing of 6 the gap under the title is 14.
    layout->addSpacing(8);
    return layout;
}

QGridLayout *preferencesFormGrid(int rowSpacing, int stretchingColumn)
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(rowSpacing);
    grid->setColumnStretch(stretchingColumn, 1);
    return grid;
}

} // namespace orvanta
