#pragma once

#include "kit/KitTableView.h"

class QLabel;

namespace orvanta {

// A row of the preferences menu: the category's title, and for a category
// new to the user a "NEW" badge after it.
class PreferencesCategoryTableCellView : public KitCellView {
public:
    explicit PreferencesCategoryTableCellView(bool markedNew, QWidget *parent = nullptr);

    QLabel *textField() const { return m_text; }
    // Null for a cell without the badge.
    QLabel *badge() const { return m_badge; }

private:
    QLabel *m_text = nullptr;
    QLabel *m_badge = nullptr;
};

} // namespace orvanta
