#pragma once

#include <QString>

class QGridLayout;
class QVBoxLayout;
class QWidget;

namespace orvanta {

// The column of a preferences pane laid on content: the margins (left and
// right 40), the spacing, and the pane's bold 18-point title with 8 below it.
QVBoxLayout *preferencesPaneColumn(QWidget *content, const QString &title, int top, int bottom, int spacing);

// A pane's form grid: 14 between columns, rowSpacing between rows, the
// stretching column taking what is left.
QGridLayout *preferencesFormGrid(int rowSpacing, int stretchingColumn);

} // namespace orvanta
