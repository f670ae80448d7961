#pragma once

#include "kit/KitTableView.h"

class QCheckBox;

namespace orvanta {

class DesignableView;
class ElidedLabel;

// One calendar in the calendar chooser: a swatch of its colour, a check box
// that is on while its events are shown, and its title as one plain-text
// line cut with an ellipsis. The box takes no clicks of its own: a click
// anywhere on the row is the table's, which flips it.
class CalendarAccountTableCellView : public KitCellView {
public:
    static const QString &identifier();

    explicit CalendarAccountTableCellView(QWidget *parent = nullptr);

    DesignableView *colorView() const { return m_color; }
    QCheckBox *calendarAccountButton() const { return m_check; }
    ElidedLabel *textField() const { return m_title; }

private:
    DesignableView *m_color = nullptr;
    QCheckBox *m_check = nullptr;
    ElidedLabel *m_title = nullptr;
};

} // namespace orvanta
